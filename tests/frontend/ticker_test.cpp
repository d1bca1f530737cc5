#include "game/frontend/menu/ticker.h"

#include <gtest/gtest.h>

namespace {

// The first advance only notes the time; whole periods count, the remainder carries
// over to the next step, and the count wraps at the target.
TEST(Ticker, CountsWholePeriodsCarriesTheRemainderAndWraps) {
  Ticker t;
  ASSERT_EQ(TickerInit(t, 4, 75, nullptr, 0), kResultOk);
  struct Step {
    std::uint32_t now, count;
  };
  const Step steps[] = {{1000, 0}, {1074, 0}, {1080, 1}, {1149, 1}, {1155, 2}, {1310, 0}, {1400, 1}};
  for (const Step& s : steps) {
    TickerAdvance(t, s.now);
    EXPECT_EQ(t.count, s.count) << s.now;
  }
  EXPECT_EQ(t.lastTime, 1375u);  // 1400 less the 25 ms carried over
  // Target and period 0 are taken as 1; frames side by side or one below the other.
  const plat::SurfaceRect first = {10, 20, 18, 28};
  TickerInit(t, 0, 0, &first, 0);
  EXPECT_EQ(t.target, 1u);
  EXPECT_EQ(t.period, 1u);
  TickerInit(t, 3, 75, &first, 0);
  ASSERT_EQ(t.frames.size(), 3u);
  EXPECT_EQ(t.frames[2].left, 26);
  EXPECT_EQ(t.frames[2].top, 20);
  TickerInit(t, 3, 75, &first, 1);
  EXPECT_EQ(t.frames[2].left, 10);
  EXPECT_EQ(t.frames[2].bottom, 44);
}

}  // namespace
