// Geometry of model instances: the bounding radius over the parts of an instance.
#pragma once

#include "interface/model.h"

// The bounding radius over the parts the instance's layout names: for the root part
// ("*") its model's radius, for every other part its model's radius plus the lengths
// of the offsets on its path from the first level down to the part; the largest wins.
float ModelInstanceRadius(const ModelInstance* instance);
