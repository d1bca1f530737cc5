// The computer player's helicopter step: where it may sink into its carrier's landing
// box on the way home.
#pragma once

#include "common/math/math_types.h"

class GameObject;

// Whether the point lies over the landing box of the carrier (its x and z in the
// carrier's frame within the box's) and the helicopter's rotor, centred there, stays
// off the island's footprint: only there does the docking helicopter sink into the
// box. False without a carrier.
bool HeliOverClearLandingBox(const Vec3& at, GameObject* carrier);
