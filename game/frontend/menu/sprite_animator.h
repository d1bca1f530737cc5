// A small looping animation drawn onto the menu display: a list of cells of one keyed
// bitmap shown one after another at a fixed rate; and the pulsing on/off lights of the
// host set-up screen built on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/surface.h"

struct MenuDisplay;

class SpriteAnimator {
 public:
  // Loads the bitmap (keyed on cyan) and copies the table; frame 0, not paused. The
  // countdown is the number of draws that pass before the animation starts; the two
  // caller values are kept for the caller.
  SpriteAnimator(MenuDisplay* display, const char* bitmapPath, int x, int y, const plat::SurfaceRect* frames,
                 int frameCount, std::int32_t callerValue1, int startCountdown, std::int32_t callerValue2,
                 std::uint32_t periodMs);
  virtual ~SpriteAnimator() = default;
  SpriteAnimator(const SpriteAnimator&) = delete;
  SpriteAnimator& operator=(const SpriteAnimator&) = delete;

  // Advances (unless paused) and draws the current cell at x, y of the target, or of
  // the display's back buffer when the target is null. The step counter runs through
  // the cycle (8 steps) whatever the table holds; a step with no cell in the table
  // draws nothing.
  void Draw(plat::Surface* target = nullptr);
  // A new table of the same frame count (a shorter one is refused).
  bool SetFrames(const plat::SurfaceRect* frames, int count);
  void SetPosition(int x, int y) { x_ = x, y_ = y; }
  void SetPaused(bool paused) { paused_ = paused; }

  int x() const { return x_; }
  int y() const { return y_; }
  int frame() const { return frame_; }
  int countdown() const { return countdown_; }
  bool paused() const { return paused_; }
  bool loaded() const { return source_ != nullptr; }
  std::int32_t callerValue1() const { return value1_; }
  std::int32_t callerValue2() const { return value2_; }

  static constexpr int kCycle = 8;

 private:
  MenuDisplay* display_;
  int x_, y_;
  std::unique_ptr<plat::Surface> source_;
  std::vector<plat::SurfaceRect> frames_;
  int width_ = 0, height_ = 0;
  int frame_ = 0;
  std::uint32_t period_;
  std::uint32_t lastStep_ = 0;
  bool timed_ = false;  // the first step has noted the time
  int steps_ = 0;
  int countdown_;
  bool paused_ = false;
  std::int32_t value1_, value2_;
};

// A 14 x 14 light that pulses while lit and shows a dark cell while not.
class IndicatorLight {
 public:
  IndicatorLight(MenuDisplay* display, const char* bitmapPath, int x, int y, std::int32_t callerValue1,
                 int startCountdown, std::int32_t callerValue2);
  virtual ~IndicatorLight() = default;

  void SetLit();
  void SetDark();
  void SetPaused(bool paused) { animator_.SetPaused(paused); }
  void Draw() { animator_.Draw(nullptr); }
  bool IsLit() const { return lit_; }
  const SpriteAnimator& animator() const { return animator_; }

  static constexpr std::uint32_t kPeriodMs = 80;
  static const plat::SurfaceRect kLitFrames[8];
  static const plat::SurfaceRect kDarkFrames[8];

 private:
  SpriteAnimator animator_;
  bool lit_ = true;
};
