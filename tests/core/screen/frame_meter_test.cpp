// The frame meter's window of 30 frames and the automatic detail it drives.
#include <gtest/gtest.h>

#include "game/core/screen/frame_meter.h"
#include "game/frontend/ui_data.h"

namespace {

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
  const Case cases[] = {{100, 44}, {50, 100}, {250, 0}, {0, 0}, {1, 100}, {80, 72}};
  for (const Case& c : cases) EXPECT_EQ(AutoDetailLevel(c.ms), c.level) << c.ms;

  UiData& ui = *g_pUiData;
  const UiData saved = ui;
  ui = UiData{};
  ui.shadowDetail = 77;
  ui.lineOfSightDetail = 66;
  FrameMeter m;
  FrameMeterAdd(&m, 100);  // off: nothing changes
  EXPECT_EQ(ui.terrainDetail, 0);
  m.autoDetail = 1;
  FrameMeterAdd(&m, 100);
  EXPECT_EQ(ui.terrainDetail, 44);
  EXPECT_EQ(ui.objectDetail, 44);
  EXPECT_EQ(ui.pyroDetail, 44);
  EXPECT_EQ(ui.fogDetail, 44);
  EXPECT_EQ(ui.shadowDetail, 77);
  EXPECT_EQ(ui.lineOfSightDetail, 66);
  ui = saved;
  FrameMeterReset(&m);
  EXPECT_EQ(m.autoDetail, 0u);
}

}  // namespace
