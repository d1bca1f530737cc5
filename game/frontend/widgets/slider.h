// A horizontal value control of the options pages: a white thumb the player drags
// along a track. The value follows the point: min + truncate(((x - track left) + half a
// step) x (max - min) / track width), clamped to the range; the thumb is centred at
// track left + (value - min) x track width / (max - min) and runs from 2 left of its
// centre to 4 right of it, the track's full height.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "platform/display/surface.h"
#include "platform/display/window.h"

struct MenuDisplay;

inline constexpr int kSliderThumbWidth = 4, kSliderThumbHeight = 14;

struct Slider {
  std::int32_t user1 = 0, user2 = 0;  // the caller's own values
  int thumbWidth = kSliderThumbWidth, thumbHeight = kSliderThumbHeight;
  plat::SurfaceRect track;  // at least the thumb's height high
  int trackWidth = 0;
  std::int32_t minimum = 0, maximum = 0;
  float halfStep = 0;  // half a value step in pixels
  std::int32_t value = 0;
  plat::SurfaceRect thumb;
  std::int32_t dragging = 0;
  MenuDisplay* display = nullptr;  // borrowed: where a null target draws
};

// The value clamped to the range (a range given upside down is turned round) and the
// thumb placed.
Slider SliderCreate(std::int32_t user1, std::int32_t user2, const plat::SurfaceRect& track, std::int32_t value,
                    std::int32_t minimum, std::int32_t maximum, MenuDisplay* display = nullptr);
// Mouse messages (lParam: x | y << 16). A press within the track, widened by half a
// thumb on either side, starts dragging; while dragging the value follows the point,
// and a release ends it. 1 when the value follows the point, else 0.
int SliderPress(Slider& s, plat::WParam wParam, plat::LParam lParam);
int SliderDrag(Slider& s, plat::WParam wParam, plat::LParam lParam);
int SliderRelease(Slider& s, plat::WParam wParam, plat::LParam lParam);
inline std::int32_t SliderValue(const Slider& s) { return s.value; }
void SliderSetValue(Slider& s, std::int32_t value);
// Fills the thumb white on the target (null: the display's back buffer).
Result SliderDraw(Slider& s, plat::Surface* target);
