// The millisecond clock: monotonic, counted from an arbitrary start, wrapping at 2^32
// like the system timer the game's timers were written for. Compare two readings by
// their unsigned difference.
//
// For scripted runs the clock can be switched to fixed steps: it then stands still
// and moves only by StepFixedClock (once per frame of the main loop) and by SleepMs,
// which advances it instead of sleeping. Every reader of TimeMs (the game's frame
// clock, window timers, message times) sees the same program time, so a run is
// repeatable and takes only as long as the machine needs to compute it.
#pragma once

#include <cstdint>

namespace plat {

std::uint32_t TimeMs();
void SleepMs(std::uint32_t ms);

// The milliseconds part of the local wall-clock time (0..999).
std::uint32_t LocalTimeMillis();

// Switches the clock to fixed steps of `stepMs` (1..1000), starting at `startMs`;
// 0 switches back to the real clock, continuing from the current reading.
void SetFixedClock(std::uint32_t stepMs, std::uint32_t startMs = 0);
// The step of the fixed clock, 0 while the clock is real.
std::uint32_t FixedClockStep();
// Advances a fixed clock by its step; nothing for the real clock.
void StepFixedClock();

// Told the milliseconds of every move of a fixed clock (its steps and the sleeps it
// stands in for), on the thread that moved it, after the move: what must keep pace
// with program time (the sound mix of a scripted run) follows it. One listener at a
// time; setting null removes it. ClearFixedClockListener removes it only if it is
// still the one of `context`.
using FixedClockListener = void (*)(void* context, std::uint32_t ms);
void SetFixedClockListener(FixedClockListener listener, void* context);
void ClearFixedClockListener(void* context);

// Real monotonic microseconds, whatever the clock above does (run summaries, pacing).
std::uint64_t RealTimeMicros();

}  // namespace plat
