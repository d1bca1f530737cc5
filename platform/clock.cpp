/*
 * Reads the standard steady and system clocks in milliseconds and puts the calling thread to
 * sleep.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace plat {

std::uint32_t TimeMs() {
  using namespace std::chrono;
  return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::uint32_t LocalTimeMillis() {
  using namespace std::chrono;
  // Time zones differ by whole seconds, so this remainder needs no conversion to local time.
  return std::uint32_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000);
}

}  // namespace plat
