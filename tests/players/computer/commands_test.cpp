// The console's computer-player commands against a recording screen module: the
// construction without a view, the small view of "cpcam" with its backdrop and its
// chase camera, the on/off rules, its size, the attack condition and the removal.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/core/console/console_commands.h"
#include "game/app/game_commands.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/cameras/chase_camera.h"
#include "tests/players/computer/computer_fixture.h"
#include "tests/support/program/console_capture.h"

namespace cptest {
namespace {

// The screen calls, one text each; views are numbered from 1 in creation order.
std::vector<std::string> g_screen;
int g_views[16];
int g_viewCount = 0;

int Number(View* v) {
  for (int i = 0; i < g_viewCount; ++i)
    if (reinterpret_cast<View*>(&g_views[i]) == v) return i + 1;
  return 0;
}
std::string Text(const char* format, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
  char line[96];
  std::snprintf(line, sizeof line, format, a, b, c, d, e);
  return line;
}

class CommandsTest : public ComputerTest {
 protected:
  void SetUp() override {
    savedApi_ = g_screenApi;
    g_screen.clear();
    g_viewCount = 0;
    g_screenApi.ViewCreate = [](int x, int y, int w, int h, int z) {
      g_screen.push_back(Text("create %d %d %d %d %d", x, y, w, h, z));
      return g_viewCount < 16 ? reinterpret_cast<View*>(&g_views[g_viewCount++]) : nullptr;
    };
    g_screenApi.ViewOn = [](View* v, int on) {
      g_screen.push_back(Text("on %d %d", Number(v), on));
      return v;
    };
    g_screenApi.ViewRelease = [](View* v) { g_screen.push_back(Text("release %d", Number(v))); };
    g_screenApi.ViewSetBackdrop = [](View* v, const char* name, int w, int h, int isStatic) {
      g_screen.push_back("backdrop " + std::to_string(Number(v)) + " " + name + Text(" %d %d %d", w, h, isStatic));
      return kResultOk;
    };
    g_screenApi.ViewSetData = [](View* v, const char* command, void*) {
      g_screen.push_back("data " + std::to_string(Number(v)) + " " + command);
      return kResultOk;
    };
    g_screenApi.ViewSetRect = [](View* v, const int r[4]) {
      g_screen.push_back(Text("rect %d: %d %d %d %d", Number(v), r[0], r[1], r[2], r[3]));
    };
    ComputerTest::SetUp();
    g_viewCount = 0;  // the fixture's computer player made and released view 1
    FreeCommandRegistry();
    ASSERT_EQ(RegisterGameCommands(), kResultOk);
  }
  void TearDown() override {
    ComputerTest::TearDown();
    FreeCommandRegistry();
    g_screenApi = savedApi_;
  }
  // Runs the line; the screen calls it made.
  std::vector<std::string> Run(const char* line) {
    g_screen.clear();
    testsupport::ClearConsoleLines();
    ExecuteCommandLine(line);
    return g_screen;
  }
  ScreenApi savedApi_;
};

using Calls = std::vector<std::string>;

TEST_F(CommandsTest, TheComputerPlayerPlaysWithoutAViewUntilCpcamShowsOne) {
  // The fixture's computer player: its local-player view was made and released at once.
  EXPECT_EQ(cp_->view, nullptr);
  EXPECT_STREQ(cp_->name, "FOE");
  EXPECT_EQ(cp_->localSlot, kComputerPlayerSlot);
  EXPECT_EQ(cp_->attackCondition, 3);
  EXPECT_EQ(cp_->viewSize, 0.237f);
  EXPECT_EQ(g_computerPlayer, cp_);

  EXPECT_EQ(Run("cpuplayer off"), Calls{});
  EXPECT_TRUE(testsupport::ConsoleSaid("Computer player off."));
  EXPECT_EQ(g_computerPlayer, nullptr);
  // The local-player part is laid out in the split screen before its view goes.
  EXPECT_EQ(Run("cpuplayer on"), (Calls{"create 0 0 640 480 0", "on 1 1", "rect 1: 0 0 640 480", "release 1"}));
  EXPECT_TRUE(testsupport::ConsoleSaid("Computer player on"));
  cp_ = g_computerPlayer;
  ASSERT_NE(cp_, nullptr);
  ASSERT_NE(cp_->participant, nullptr);
  EXPECT_EQ(cp_->participant->player, cp_);
  EXPECT_EQ(cp_->view, nullptr);
  me_ = cp_->participant;

  struct Step {
    const char* line;
    Calls screen;
    std::int32_t shown;
    const char* said = nullptr;
  } steps[] = {
      // 0.237 of 640 x 480 is 151 x 113, 16 from the right and from the top.
      {"cpcam on", {"create 473 16 151 113 1010", "on 2 1", "backdrop 2 DWaterD1 64 64 0"}, 1},
      {"cpcam on", {}, 1},
      {"cpcam off", {"release 2"}, 0},
      {"cpcam off", {}, 0},
      {"cpcamsize 0.5", {}, 0},
      {"cpcam", {"create 304 16 320 240 1010", "on 3 1", "backdrop 3 DWaterD1 64 64 0"}, 1},
      // At most 0.93: the view's rectangle {640 - 640 s - 16, 16, 624, 16 + 480 s}.
      {"cpcamsize 0.95", {"rect 3: 28 16 624 462"}, 1},
      {"cpcamsize 2", {}, 1, "usage: cpcamsize 0 - 1"},
      {"cpcam", {"release 3"}, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Run(s.line), s.screen) << s.line;
    EXPECT_EQ(cp_->viewShown, s.shown) << s.line;
    if (s.said) EXPECT_TRUE(testsupport::ConsoleSaid(s.said)) << s.line;
  }
  EXPECT_FLOAT_EQ(cp_->viewSize, 0.93f);
  EXPECT_EQ(Run("cpmode 2"), Calls{});
  EXPECT_EQ(cp_->attackCondition, 2);
  EXPECT_EQ(g_worldSettings.cp_ctrl.def_mode, 2);
}

TEST_F(CommandsTest, EveryVehicleGetsAFreshChaseCameraInTheShownView) {
  vehicletest::TestGroundVehicle* tank = Drive(kObjectTank, CellCentre(1, 1));
  // With a vehicle out, the view's chase camera follows it at once.
  const Calls shown = Run("cpcam");
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown[2], "backdrop 1 DWaterD1 64 64 0");
  EXPECT_EQ(shown.back(), "data 1 *B2");
  auto* first = dynamic_cast<ChaseCamera*>(cp_->camera);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->vehicle, tank->handle);
  EXPECT_EQ(cp_->state, kLocalDriving);
  // The next vehicle: the old camera goes, the backdrop comes back, a new camera.
  vehicletest::TestGroundVehicle* jeep = Make(kObjectJeep, me_);
  g_screen.clear();
  cp_->OnEnterVehicle(jeep->handle, kObjectJeep);
  auto* second = dynamic_cast<ChaseCamera*>(cp_->camera);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->vehicle, jeep->handle);
  EXPECT_EQ(cp_->vehicle, jeep->handle);
  EXPECT_EQ(cp_->vehicleType, int(kObjectJeep));
  ASSERT_FALSE(g_screen.empty());
  EXPECT_EQ(g_screen.front(), "backdrop 1 DWaterD1 64 64 0");
  EXPECT_EQ(g_screen.back(), "data 1 *B2");
  // The computer player's removal puts the backdrop on its view before it goes.
  const Calls removed = Run("cpuplayer off");
  EXPECT_EQ(removed, (Calls{"backdrop 1 DWaterD1 64 64 0", "release 1"}));
  EXPECT_EQ(g_computerPlayer, nullptr);
  cp_ = nullptr;
}

}  // namespace
}  // namespace cptest
