// The computer player's area checks that its plan and its mode choice ask: the water
// cell a PT boat heads for, and the turrets that guard a point.
#pragma once

#include <cstdint>

#include "common/math_types.h"

// The nearest deep-water cell around the point, written to cellX and cellZ; (0, 0) when
// none.
void NearestDeepWater(const Vec3& point, int* cellX, int* cellZ);
// The turrets within `range` of the point with a free line to it: with `ownTeam` set
// the computer player's own, else those of the other teams.
int CountTurretsInRange(const Vec3& point, float range, std::uint8_t ownTeam);
