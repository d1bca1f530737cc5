/*
 * Serves program time from the steady clock plus an offset, or from a counter that steps and
 * sleeps advance. A nonzero s_fixedStep selects the counter. Its advances reach the listener, but
 * the jump to a new start in SetFixedClock does not.
 */
#include "platform/system/clock.h"

#include <chrono>
#include <thread>

namespace plat {
namespace {

std::uint32_t s_fixedStep = 0;
std::uint32_t s_fixedNow = 0;
// Added to the real clock after a fixed run hands back, so that it never steps back.
std::uint32_t s_realOffset = 0;
FixedClockListener s_listener = nullptr;
void* s_listenerContext = nullptr;

void Moved(std::uint32_t ms) {
  if (s_listener && ms) s_listener(s_listenerContext, ms);
}

std::uint32_t RealMs() {
  using namespace std::chrono;
  return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::uint32_t TimeMs() { return s_fixedStep ? s_fixedNow : RealMs() + s_realOffset; }

void SleepMs(std::uint32_t ms) {
  if (s_fixedStep) {
    s_fixedNow += ms;
    Moved(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint32_t LocalTimeMillis() {
  using namespace std::chrono;
  return std::uint32_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000);
}

void SetFixedClock(std::uint32_t stepMs, std::uint32_t startMs) {
  if (stepMs == 0) {
    // Unsigned wrap lets the offset run backwards: fixed 5000 against real 7000 stores 2^32 -
    // 2000, so TimeMs continues at 5000. Tested before the step is cleared, so a repeated 0 keeps
    // the offset.
    if (s_fixedStep) s_realOffset = s_fixedNow - RealMs();
    s_fixedStep = 0;
    return;
  }
  s_fixedStep = stepMs > 1000 ? 1000 : stepMs;
  s_fixedNow = startMs;
}

std::uint32_t FixedClockStep() { return s_fixedStep; }

void StepFixedClock() {
  // On the real clock the step is 0, so nothing moves and Moved stays silent.
  s_fixedNow += s_fixedStep;
  Moved(s_fixedStep);
}

void SetFixedClockListener(FixedClockListener listener, void* context) {
  s_listener = listener;
  s_listenerContext = listener ? context : nullptr;
}

void ClearFixedClockListener(void* context) {
  // A former owner's late call leaves its successor's listener in place, provided their contexts
  // differ.
  if (s_listenerContext == context) SetFixedClockListener(nullptr, nullptr);
}

std::uint64_t RealTimeMicros() {
  using namespace std::chrono;
  return std::uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace plat
