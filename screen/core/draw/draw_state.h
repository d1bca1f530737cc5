// Drawing state of the screen-module core that the back ends read while they draw:
// the palette index of the current colour and the per-frame detail distance scale.
// Only what the software back end's rasteriser needs so far; the core's frame
// update writes them.
#pragma once

#include <cstdint>

// Palette index of the colour being drawn (object owner, 2D colour); read by the
// flat filler, by lines and for texel value 254. The palette tables reset it to 0.
inline std::uint8_t CurrentColorIndex = 0;

// 0.5 + detail option x 0.005 (0.5..1.0), recomputed every frame, and its inverse.
inline float DetailDistanceScale = 1.0f;
inline float DetailDistanceScaleInverse = 1.0f;

inline void SetDetailDistanceScale(float scale) {
  DetailDistanceScale = scale;
  DetailDistanceScaleInverse = 1.0f / scale;
}
