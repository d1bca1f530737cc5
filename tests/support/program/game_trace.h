// The tick trace of a scripted game run, read back: one entry per simulated tick,
// "<tick> <game ms> <hash>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

struct TraceTick {
  std::uint32_t tick = 0;
  std::uint32_t gameMs = 0;
  std::string hash;
};

// The parsed lines; a line that is not a trace line ends the list.
inline std::vector<TraceTick> ParseTrace(const std::vector<std::string>& lines) {
  std::vector<TraceTick> ticks;
  for (const std::string& line : lines) {
    TraceTick t;
    char hash[64] = {};
    unsigned tick = 0, ms = 0;
    if (std::sscanf(line.c_str(), "%u %u %63s", &tick, &ms, hash) != 3) break;
    t.tick = tick;
    t.gameMs = ms;
    t.hash = hash;
    ticks.push_back(t);
  }
  return ticks;
}

// The index of the first tick whose world differs between two traces (the shorter
// one's length when it runs alike to its end).
inline std::size_t FirstDifferentTick(const std::vector<TraceTick>& a, const std::vector<TraceTick>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i].hash == b[i].hash) ++i;
  return i;
}

}  // namespace testsupport
