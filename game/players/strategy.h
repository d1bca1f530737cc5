// What the world tells the computer player's strategy.
#pragma once

#include "common/math_types.h"

// A map cell changed what blocks it (a bridge fell there): the strategy's path data
// near the point is out of date.
void StrategyCellChanged(const Vec3& point);
