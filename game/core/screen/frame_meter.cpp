/*
 * Averages recent frame times in a ring of slots and, while automatic detail is on, turns that
 * average into detail levels in the menus' record.
 */
#include "game/core/screen/frame_meter.h"


#include "game/core/data/ui_record.h"

FrameMeter g_frameMeter;

void FrameMeterReset(FrameMeter* meter) {
  meter->count = 0;
  meter->next = 0;
  meter->average = 0;
  meter->autoDetail = 0;
}

// Maps 6..15 frames per second linearly onto 0..100: 100 ms is 10 fps and gives 44, while an
// average of 0 gives level 0.
int AutoDetailLevel(std::uint32_t averageMs) {
  double fps = averageMs ? 1000.0 / double(averageMs) : 0.0;
  if (fps < 6.0) fps = 6.0;
  if (fps > 15.0) fps = 15.0;
  return int((fps - 6.0) / 9.0 * 100.0);
}

void FrameMeterAdd(FrameMeter* meter, std::uint32_t ms) {
  meter->slots[meter->next % kFrameMeterSlots] = ms;
  if (meter->count < kFrameMeterSlots) ++meter->count;
  meter->next = (meter->next + 1) % kFrameMeterSlots;
  // Until the ring is full, only the first count slots hold samples; 64 bits keep the sum from
  // overflowing.
  std::uint64_t sum = 0;
  for (int i = 0; i < meter->count; ++i) sum += meter->slots[i];
  meter->average = std::uint32_t(sum / std::uint64_t(meter->count));
  if (meter->autoDetail && g_pUiData) {
    const std::int32_t level = AutoDetailLevel(meter->average);
    g_pUiData->terrainDetail = level;
    g_pUiData->objectDetail = level;
    g_pUiData->pyroDetail = level;
    g_pUiData->fogDetail = level;
  }
}

double FrameMeterFps(const FrameMeter* meter) {
  return meter->average ? 1000.0 / double(meter->average) : 0.0;
}
