/*
 * Keeps a slider's value inside its range and its thumb at the matching place on a horizontal
 * track. SliderCreate puts the bounds in order and derives the half step; SliderPress starts a
 * drag, and SliderDrag and SliderRelease act only while one is on. A pointer position is first
 * turned into a value and the thumb is then placed from that value, so it snaps to whole steps.
 */
#include "game/frontend/widgets/slider.h"

#include <algorithm>
#include <cmath>

#include "game/frontend/menu/menu_display.h"

namespace {

int PointX(plat::LParam l) { return int(std::int16_t(l & 0xFFFF)); }
int PointY(plat::LParam l) { return int(std::int16_t((l >> 16) & 0xFFFF)); }

std::int64_t Range(const Slider& s) { return std::int64_t(s.maximum) - s.minimum; }

void PlaceThumb(Slider& s) {
  const std::int64_t range = Range(s);
  std::int64_t centre = s.track.left;
  // Maps the value linearly: 3 in 0 to 10 on a track 200 wide lies 60 from the left. A zero range
  // keeps the thumb at the left end and avoids dividing by zero.
  if (range > 0) centre += (std::int64_t(s.value) - s.minimum) * s.trackWidth / range;
  centre = std::clamp<std::int64_t>(centre, s.track.left, s.track.right);
  s.thumb = {int(centre) - s.thumbWidth / 2, s.track.top, int(centre) + s.thumbWidth, s.track.bottom};
}

void Follow(Slider& s, int x) {
  const std::int64_t range = Range(s);
  double v = s.minimum;
  // Adding half a step before truncating rounds to the nearest value: with 0 to 10 over 200 the
  // half step is 10, so offset 49 gives 2 and 50 gives 3.
  if (range > 0 && s.trackWidth > 0)
    v += std::trunc((double(x - s.track.left) + double(s.halfStep)) * double(range) / double(s.trackWidth));
  s.value = std::int32_t(std::clamp<double>(v, s.minimum, s.maximum));
  PlaceThumb(s);
}

}  // namespace

Slider SliderCreate(std::int32_t user1, std::int32_t user2, const plat::SurfaceRect& track, std::int32_t value,
                    std::int32_t minimum, std::int32_t maximum, MenuDisplay* display) {
  Slider s;
  s.user1 = user1, s.user2 = user2;
  s.display = display;
  s.track = track;
  if (s.track.right < s.track.left) std::swap(s.track.left, s.track.right);
  if (s.track.bottom - s.track.top < s.thumbHeight) s.track.bottom = s.track.top + s.thumbHeight;
  s.trackWidth = s.track.right - s.track.left;
  s.minimum = std::min(minimum, maximum);
  s.maximum = std::max(minimum, maximum);
  const std::int64_t range = Range(s);
  s.halfStep = range > 0 ? float(double(s.trackWidth) / double(range) * 0.5) : 0.0f;
  SliderSetValue(s, value);
  return s;
}

void SliderSetValue(Slider& s, std::int32_t value) {
  s.value = std::clamp(value, s.minimum, s.maximum);
  PlaceThumb(s);
}

int SliderPress(Slider& s, plat::WParam, plat::LParam lParam) {
  const int x = PointX(lParam), y = PointY(lParam), half = s.thumbWidth / 2;
  // Half a thumb is allowed beyond each end, so the thumb can still be grabbed at the limits.
  if (x < s.track.left - half || x >= s.track.right + half || y < s.track.top || y >= s.track.bottom) return 0;
  s.dragging = 1;
  Follow(s, x);
  return 1;
}

int SliderDrag(Slider& s, plat::WParam, plat::LParam lParam) {
  if (!s.dragging) return 0;
  Follow(s, PointX(lParam));
  return 1;
}

int SliderRelease(Slider& s, plat::WParam, plat::LParam lParam) {
  if (!s.dragging) return 0;
  Follow(s, PointX(lParam));
  s.dragging = 0;
  return 1;
}

Result SliderDraw(Slider& s, plat::Surface* target) {
  plat::Surface* to = target ? target : (s.display ? s.display->backBuffer : nullptr);
  if (!to) return kResultFail;
  return SurfaceFill(to, 0xFFFFFF, &s.thumb, plat::kBltWait);
}
