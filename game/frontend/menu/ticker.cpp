/*
 * Turns elapsed clock time into a wrapping step count, and lays out one cell rectangle per step
 * when a frame is given.
 */
#include "game/frontend/menu/ticker.h"

#include "platform/system/clock.h"

Result TickerInit(Ticker& ticker, std::uint32_t target, std::uint32_t period, const plat::SurfaceRect* frame,
                  int direction) {
  ticker.count = 0;
  ticker.lastTime = 0;
  ticker.target = target ? target : 1;
  ticker.period = period ? period : 1;
  if (frame) {
    ticker.frames.assign(ticker.target, *frame);
    for (std::uint32_t i = 0; i < ticker.target; ++i) {
      plat::SurfaceRect& r = ticker.frames[i];
      // In direction 0, a frame 14 wide at left 280 has its cell 2 at 280 + 2 * 14 = 308.
      const int dx = direction == 0 ? int(i) * frame->width() : 0;
      const int dy = direction == 0 ? 0 : int(i) * frame->height();
      r = {frame->left + dx, frame->top + dy, frame->right + dx, frame->bottom + dy};
    }
  }
  return kResultOk;
}

void TickerAdvance(Ticker& ticker, std::uint32_t now) {
  if (ticker.lastTime == 0) {
    ticker.lastTime = now;
  } else if (const std::uint32_t passed = now - ticker.lastTime; passed >= ticker.period) {
    const std::uint32_t steps = passed / ticker.period;
    ticker.count += steps;
    // With a period of 33 and 100 ms passed, 3 steps are added and lastTime is set 1 ms before
    // now.
    ticker.lastTime = now - (passed - steps * ticker.period);
  }
  // The overshoot is dropped: with target 8, a count of 10 becomes 0, not 2.
  if (ticker.count >= ticker.target) ticker.count = 0;
}

void TickerAdvance(Ticker& ticker) { TickerAdvance(ticker, plat::TimeMs()); }
