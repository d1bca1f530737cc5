/*
 * Steps through the cells of a keyed bitmap by clock time and blits the current one. The
 * constructor loads the bitmap and copies the cell table; after that Draw alone moves the
 * animation, so nothing advances between draws. IndicatorLight wraps one animator and changes
 * between its lit and dark look by swapping the cell table, which leaves the step and its timing
 * alone.
 */
#include "game/frontend/menu/sprite_animator.h"

#include "game/frontend/menu/menu_display.h"
#include "platform/system/clock.h"

SpriteAnimator::SpriteAnimator(MenuDisplay* display, const char* bitmapPath, int x, int y,
                               const plat::SurfaceRect* frames, int frameCount, std::int32_t callerValue1,
                               int startCountdown, std::int32_t callerValue2, std::uint32_t periodMs)
    : display_(display),
      x_(x),
      y_(y),
      period_(periodMs ? periodMs : 1),
      countdown_(startCountdown),
      value1_(callerValue1),
      value2_(callerValue2) {
  if (display && display->directDraw) {
    source_ = LoadUiBitmap(display->directDraw.get(), bitmapPath, 0, 0);
    if (source_) SetColorKeyRGB(source_.get(), kMenuKeyColor);
  }
  if (frames && frameCount > 0) {
    frames_.assign(frames, frames + frameCount);
    width_ = frames[0].width();
    height_ = frames[0].height();
  }
}

bool SpriteAnimator::SetFrames(const plat::SurfaceRect* frames, int count) {
  if (!frames || count < int(frames_.size())) return false;
  std::copy_n(frames, frames_.size(), frames_.begin());
  return true;
}

void SpriteAnimator::Draw(plat::Surface* target) {
  if (!paused_) {
    if (countdown_ > 0) {
      // Draws used up here do not start the clock; frame 0 stays in place until the count runs
      // out.
      --countdown_;
    } else {
      const std::uint32_t now = plat::TimeMs();
      if (!timed_) {
        timed_ = true;
        lastStep_ = now;
      } else if (const std::uint32_t passed = now - lastStep_; passed >= period_) {
        // Whole periods are counted, so a late draw skips the frames it missed; the
        // remainder carries over. A count past the cycle restarts it at 0 however far
        // past it is (kept below overflow).
        const std::uint32_t periods = passed / period_;
        // With a period of 80 and 250 ms passed, 3 periods are counted and lastStep_ moves on by
        // 240, leaving 10 ms for the next draw; from step 6 the count reaches 9 and restarts at 0.
        steps_ = periods >= std::uint32_t(kCycle) ? kCycle : steps_ + int(periods);
        lastStep_ += periods * period_;
      }
      if (steps_ >= kCycle) steps_ = 0;
      frame_ = steps_;
    }
  }
  if (!target && display_) target = display_->backBuffer;
  if (!target || !source_ || frame_ >= int(frames_.size())) return;
  SurfaceBltFast(target, x_, y_, source_.get(), &frames_[std::size_t(frame_)]);
}

// The cells run from x 280 to 336 and back without repeating either end, so the 8 steps join up;
// at 80 ms each, a pulse takes 640 ms.
const plat::SurfaceRect IndicatorLight::kLitFrames[8] = {
    {280, 1, 294, 15}, {294, 1, 308, 15}, {308, 1, 322, 15}, {322, 1, 336, 15},
    {336, 1, 350, 15}, {322, 1, 336, 15}, {308, 1, 322, 15}, {294, 1, 308, 15}};
// One cell eight times keeps the light still while the step count goes on.
const plat::SurfaceRect IndicatorLight::kDarkFrames[8] = {
    {336, 15, 350, 29}, {336, 15, 350, 29}, {336, 15, 350, 29}, {336, 15, 350, 29},
    {336, 15, 350, 29}, {336, 15, 350, 29}, {336, 15, 350, 29}, {336, 15, 350, 29}};

IndicatorLight::IndicatorLight(MenuDisplay* display, const char* bitmapPath, int x, int y, std::int32_t callerValue1,
                               int startCountdown, std::int32_t callerValue2)
    : animator_(display, bitmapPath, x, y, kLitFrames, 8, callerValue1, startCountdown, callerValue2, kPeriodMs) {}

void IndicatorLight::SetLit() {
  animator_.SetFrames(kLitFrames, 8);
  lit_ = true;
}

void IndicatorLight::SetDark() {
  animator_.SetFrames(kDarkFrames, 8);
  lit_ = false;
}
