// Least version of the terrain's line-of-sight answer: no terrain is drawn yet, so
// nothing is hidden. The terrain drawing replaces this file.
#include "screen/core/terrain_visibility.h"

int TerrainHidesPoint(const Vec3&) { return 0; }
