// Frame pacing: the main loop's frames are held to the frame cap (the registry value
// "FrameCap", frames a second, 60 when unset, 0 for no cap) by sleeping out what is
// left of each frame, so an idle game does not keep a processor busy. A frame that was
// presented with vertical sync has waited already and is not slept out again. Runs with a
// fixed frame time (TARVEX_FRAME_MS) are scripted and run as fast as they can.
// An idle loop (nothing moves on the screen but the console's edit cursor) draws a
// frame at each step of that cursor only, and any message ends its wait at once.
#pragma once

#include <chrono>
#include <cstdint>

inline constexpr std::uint32_t kDefaultFrameCap = 60;

// The frames a second the loop is held to; 0 when it is not paced.
std::uint32_t FrameCap();

// The console's edit cursor steps every kIdleStepMs of the program clock; an idle
// loop's frames are due at those steps. The loop counts as idle kIdleAfterMs after
// the last message it took.
inline constexpr std::uint32_t kIdleStepMs = 125;
inline constexpr std::uint32_t kIdleAfterMs = 1000;

// Milliseconds from the program clock's `nowMs` to its next idle step (1..kIdleStepMs).
std::uint32_t IdleWaitMs(std::uint32_t nowMs);

// Sleeps until the next frame is due (nothing when unpaced or already late). An idle
// frame waits for the next idle step or the next window message, whichever comes
// first.
void PaceFrame(bool idle = false);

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
