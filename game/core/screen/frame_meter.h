// The frame-rate meter: the average of the last 30 frame times, which feeds the
// frames-per-second word of WorldSettings and, while automatic detail is on, sets the
// terrain, object, pyrotechnic and fog detail of the menus' record from the frame rate.
#pragma once

#include <cstdint>

inline constexpr int kFrameMeterSlots = 30;

struct FrameMeter {
  std::uint32_t average = 0;  // ms
  std::uint32_t slots[kFrameMeterSlots] = {};
  std::int32_t count = 0;  // at most 30
  std::uint32_t next = 0;
  std::uint32_t autoDetail = 0;
};

extern FrameMeter g_frameMeter;

// Clears the samples, the average and the automatic-detail flag.
void FrameMeterReset(FrameMeter* meter);
// Records one frame time; with automatic detail, sets the terrain, object,
// pyrotechnic and fog detail of UiData (shadow and line of sight are left alone).
void FrameMeterAdd(FrameMeter* meter, std::uint32_t ms);
// 1000 / average, 0.0 while the average is 0.
double FrameMeterFps(const FrameMeter* meter);
// The detail level 0..100 automatic detail gives for an average frame time.
int AutoDetailLevel(std::uint32_t averageMs);
