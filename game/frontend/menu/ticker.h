// A small step counter driven by the real time, with an optional table of animation
// cells: the timing of the menus' texts, carets and cursors.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/surface.h"

struct Ticker {
  std::uint32_t target = 1;     // steps after which the count wraps to 0
  std::uint32_t period = 33;    // milliseconds per step
  std::uint32_t lastTime = 0;   // clock reading of the last step; 0 before the first use
  std::uint32_t count = 0;      // the current step
  std::vector<plat::SurfaceRect> frames;  // target cells, or none
};

// Count and last time 0, target and period as given (0 taken as 1). With a frame
// rectangle, the frame table becomes `target` rectangles: direction 0 lays them side
// by side to the right, 1 one below the other. 0.
Result TickerInit(Ticker& ticker, std::uint32_t target, std::uint32_t period, const plat::SurfaceRect* frame,
                  int direction);
// Adds the whole periods passed since the last step (the remainder carries over),
// then wraps the count at the target. The first call only notes the time.
void TickerAdvance(Ticker& ticker, std::uint32_t now);
void TickerAdvance(Ticker& ticker);  // at the clock's time
