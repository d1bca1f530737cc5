// The terrain drawing's line-of-sight answer for the object drawing: whether a world
// point lies hidden behind the terrain of the view being drawn.
#pragma once

#include "common/math_types.h"

// 1 when the point is hidden behind the terrain or outside the visibility grid; 0
// when it is visible or the line-of-sight pass is off.
int TerrainHidesPoint(const Vec3& point);
