// Geometry of model instances: the bounding radius over the parts of an instance and
// the world box of a map object's parts.
#pragma once

#include "common/math/math_types.h"
#include "interface/map_object.h"
#include "interface/model.h"

// The bounding radius over the parts the instance's layout names: for the root part
// ("*") its model's radius, for every other part its model's radius plus the lengths
// of the offsets on its path from the first level down to the part; the largest wins.
// Models count by the radius the screen module reports (none bound: points).
float ModelInstanceRadius(ModelInstance* instance);

// The world box of the map object's parts: the root part's position, widened by the
// world box of every part model under the part's combined matrix. Fills and answers
// the box given, or an internal one for null.
ModelBox* MapObjectWorldBox(MapObject* object, ModelBox* box);

// The world box of one part of the map object: the index counts the parts its layout
// visits after the top part, from 0. False when the layout has no such part or its
// model gives no box.
bool MapObjectPartWorldBox(MapObject* object, int index, ModelBox* box);
