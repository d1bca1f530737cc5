/*
 * Holds the main loop to a frame rate by working out when the next frame may start and sleeping
 * until then. PaceFrame reads the cap, which FrameCap caches on its first call, and then either
 * waits for the next idle step or sleeps to the time NextStart gives.
 */
#include "game/app/frame_pacing.h"

#include <thread>

#include "common/registry.h"
#include "platform/system/clock.h"
#include "platform/system/system.h"
#include "platform/display/window.h"

namespace {

bool s_read = false;
std::uint32_t s_cap = 0;
FrameSchedule s_schedule;

}  // namespace

std::uint32_t FrameCap() {
  if (!s_read) {
    s_read = true;
    if (plat::GetEnv("TARVEX_FRAME_MS")) {
      s_cap = 0;
    } else {
      s_cap = RegGetDword("FrameCap", kDefaultFrameCap);
      if (s_cap > 1000) s_cap = 1000;
    }
  }
  return s_cap;
}

FrameSchedule::Clock::time_point FrameSchedule::NextStart(Clock::time_point now, std::uint32_t cap, bool synced) {
  if (cap == 0 || synced) {
    due_ = {};
    return now;
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
  // With cap 100 the period is 10 ms. If the next start is due at 20, a frame ending at 14 waits
  // until 20, one ending at 27 starts at once and keeps 30 as due, and one ending at 31 restarts
  // the schedule with 41.
  if (due_ == Clock::time_point{} || now > due_ + period) {
    due_ = now + period;
    return now;
  }
  const Clock::time_point start = now < due_ ? due_ : now;
  due_ += period;
  return start;
}

std::uint32_t IdleWaitMs(std::uint32_t nowMs) { return kIdleStepMs - nowMs % kIdleStepMs; }

void PaceFrame(bool idle) {
  const std::uint32_t cap = FrameCap();
  // A frame whose present waited for the display's vertical blank is paced already.
  const bool synced = plat::TakeSyncedPresent();
  if (idle && cap != 0) {
    // The next busy frame starts a fresh schedule.
    s_schedule.Reset();
    plat::WaitWindowMessage(IdleWaitMs(plat::TimeMs()));
    return;
  }
  const auto now = FrameSchedule::Clock::now();
  const auto start = s_schedule.NextStart(now, cap, synced);
  if (start > now) std::this_thread::sleep_until(start);
}

void ResetFramePacing() {
  s_read = false;
  s_cap = 0;
  s_schedule.Reset();
}
