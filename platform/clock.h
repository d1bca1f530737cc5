// The millisecond clock: monotonic, counted from an arbitrary start, wrapping at 2^32
// like the system timer the game's timers were written for. Compare two readings by
// their unsigned difference.
#pragma once

#include <cstdint>

namespace plat {

std::uint32_t TimeMs();
void SleepMs(std::uint32_t ms);

// The milliseconds part of the local wall-clock time (0..999).
std::uint32_t LocalTimeMillis();

}  // namespace plat
