#include "game/core/frame_pacing.h"

#include <chrono>
#include <thread>

#include "common/registry.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

using Clock = std::chrono::steady_clock;

bool s_read = false;
std::uint32_t s_cap = 0;
Clock::time_point s_due{};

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

void PaceFrame() {
  const std::uint32_t cap = FrameCap();
  // A frame whose present waited for the display's vertical blank is paced already.
  const bool synced = plat::TakeSyncedPresent();
  if (cap == 0) return;
  if (synced) {
    s_due = {};
    return;
  }
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
  const Clock::time_point now = Clock::now();
  // The next frame is due one period after the last one was; a frame that ran late
  // (or the first one) starts the schedule again from now instead of rushing to catch up.
  if (s_due == Clock::time_point{} || now > s_due + period) {
    s_due = now + period;
    return;
  }
  if (now < s_due) std::this_thread::sleep_until(s_due);
  s_due += period;
}

void ResetFramePacing() {
  s_read = false;
  s_cap = 0;
  s_due = {};
}
