// Smoke: the drifting puff, blown by the world wind, rising, spinning, growing to five
// times its size and fading over the last eighth of its life, in one shade of one of
// two colour ramps (or moving from one shade to another).
#pragma once

#include <cstdint>

#include "game/world/effects/pyro.h"

// The layout string ("!N*") of a smoke shade 0..255 on ramp 0 (colours 15 down to 0)
// or ramp 1 (colours 24 down to 17); out-of-range shades and ramps are held to the ends.
const char* SmokeLayout(unsigned shade, unsigned ramp);

class PyroSmoke : public ModelPyro<1> {
 public:
  PyroSmoke(const Vec3& point, float scale, int duration, std::uint16_t shadeStart, std::uint16_t shadeEnd,
            std::uint16_t ramp, float rise, GameObject* object);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  float endScale = 0;
  float heading = 0;     // of the drift, radians
  float rise = 0;        // units a second
  float spinAngle = 0;
  float spinRate = 0;    // radians a second
  std::uint8_t spinDirection = 0;
  std::int32_t fadeStart = 0;
  std::uint16_t shadeStart = 0, shadeEnd = 0, ramp = 0;
};
