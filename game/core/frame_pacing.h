// Frame pacing: the main loop's frames are held to the frame cap (the registry value
// "FrameCap", frames a second, 60 when unset, 0 for no cap) by sleeping out what is
// left of each frame, so an idle game does not keep a processor busy. A frame that was
// presented with vertical sync has waited already and is not slept out again. Runs with a
// fixed frame time (TARVEX_FRAME_MS) are scripted and run as fast as they can.
#pragma once

#include <chrono>
#include <cstdint>

inline constexpr std::uint32_t kDefaultFrameCap = 60;

// The frames a second the loop is held to; 0 when it is not paced.
std::uint32_t FrameCap();

// Sleeps until the next frame is due (nothing when unpaced or already late).
void PaceFrame();

// Forgets the cached settings (tests).
void ResetFramePacing();

// The schedule behind PaceFrame, on a clock it is handed: frames are due one period
// apart, counted from the last due time, so short frames do not drift; a late frame
// (or the first one) starts the schedule again from its end instead of rushing to
// catch up, and a frame that waited for the vertical blank is not held again.
class FrameSchedule {
 public:
  using Clock = std::chrono::steady_clock;
  // When the next frame may start, for a frame that ends at `now`; `now` itself when
  // it may start at once.
  Clock::time_point NextStart(Clock::time_point now, std::uint32_t cap, bool synced);
  void Reset() { due_ = {}; }

 private:
  Clock::time_point due_{};
};
