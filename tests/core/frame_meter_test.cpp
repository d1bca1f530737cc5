// The frame meter's window of 30 frames and the automatic detail it drives.
#include <gtest/gtest.h>

#include <cstring>

#include "game/core/frame_meter.h"
#include "game/frontend/ui_data.h"

namespace {

// Checks the frame time average and the detail levels derived from it, which the meter writes into
// the shared UI data block. This helper copies a word out by byte offset, so the offset needs no
// particular alignment.
std::int32_t UiWord(int offset) {
  std::int32_t v;
  std::memcpy(&v, g_pUiData->bytes + offset, sizeof v);
  return v;
}

TEST(FrameMeter, AveragesTheLastThirtyFrames) {
  FrameMeter m;
  FrameMeterReset(&m);
  EXPECT_EQ(FrameMeterFps(&m), 0.0);
  FrameMeterAdd(&m, 10);
  FrameMeterAdd(&m, 21);
  EXPECT_EQ(m.average, 15u);  // unsigned division
  EXPECT_DOUBLE_EQ(FrameMeterFps(&m), 1000.0 / 15.0);
  for (int i = 0; i < 30; ++i) FrameMeterAdd(&m, 40);
  EXPECT_EQ(m.count, 30);
  EXPECT_EQ(m.average, 40u);  // the early frames have left the window
  // The sum is 29 * 40 + 4294967295 = 4294968455, which in 32 bits would wrap to 1159 and give an
  // average of 38.
  FrameMeterAdd(&m, 0xFFFFFFFFu);  // a huge frame does not wrap the sum
  EXPECT_EQ(m.average, std::uint32_t((29ull * 40 + 0xFFFFFFFFull) / 30));
  FrameMeterReset(&m);
  EXPECT_EQ(m.count, 0);
  EXPECT_EQ(m.average, 0u);
  FrameMeterAdd(&m, 0);
  EXPECT_EQ(FrameMeterFps(&m), 0.0);
}

TEST(FrameMeter, AutomaticDetailFollowsTheFrameRate) {
  struct Case {
    std::uint32_t ms;
    int level;
  };
  // 100 ms is 10 frames per second and gives 44, 80 ms is 12.5 and gives 72. Levels stay within 0
  // to 100, and a time of 0 gives 0.
  const Case cases[] = {{100, 44}, {50, 100}, {250, 0}, {0, 0}, {1, 100}, {80, 72}};
  for (const Case& c : cases) EXPECT_EQ(AutoDetailLevel(c.ms), c.level) << c.ms;

  std::memset(g_pUiData->bytes, 0, sizeof g_pUiData->bytes);
  // Nonzero markers in two neighbouring settings show that automatic detail leaves them alone.
  const std::int32_t shadow = 77, lineOfSight = 66;
  std::memcpy(g_pUiData->bytes + 904, &shadow, 4);
  std::memcpy(g_pUiData->bytes + 912, &lineOfSight, 4);
  FrameMeter m;
  FrameMeterAdd(&m, 100);  // off: nothing changes
  EXPECT_EQ(UiWord(kUiTerrainDetail), 0);
  m.autoDetail = 1;
  FrameMeterAdd(&m, 100);
  for (int offset : {kUiTerrainDetail, kUiObjectDetail, kUiPyroDetail, kUiFogDetail}) EXPECT_EQ(UiWord(offset), 44);
  EXPECT_EQ(UiWord(904), 77);
  EXPECT_EQ(UiWord(912), 66);
  // Reset also switches automatic detail off, so it has to be set again afterwards.
  FrameMeterReset(&m);
  EXPECT_EQ(m.autoDetail, 0u);
}

}  // namespace
