// The stage camera in a view of gfx_opengl, loaded from the program folder: the
// bunker's idle sequence (the team's map and the vehicle panel), and the tank's lift half-way up and at its last frame,
// which it holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/core/data/db_schema.h"
#include "game/core/data/preload.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/cameras/stage_camera.h"
#include "game/players/players.h"
#include "game/players/scene.h"
#include "game/world/map/map_load.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/program/screenshot_pixels.h"

namespace {

const std::string kDllFolder = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/";

double Difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  return testsupport::ChangedShare(a, b, 24);
}

// Pixels that are not the stage's black clear colour.
int Lit(const std::vector<std::uint32_t>& px) {
  int n = 0;
  for (std::uint32_t p : px) n += (p & 0xFFFFFF) > 0x101010;
  return n;
}

class StageCameraScreenTest : public testsupport::ScreenModuleTest {};

TEST_F(StageCameraScreenTest, ShowsTheBunkerAndTheTanksLift) {
  ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk) << testsupport::ConsoleText();
  ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  ASSERT_EQ(LoadBunkerScenes(), kResultOk) << testsupport::ConsoleText();
  // The idle sequence shows the team's map of the game's map beside the vehicle panel.
  ASSERT_EQ(MapLoad(&g_map, "Sun", 'p'), kResultOk) << testsupport::ConsoleText();
  {
    Participant participant;
    participant.colour = 3;
    participant.team = 1;
    LocalPlayer player(0);
    player.participant = &participant;
    View* view = g_screenApi.ViewCreate(0, 0, 640, 480, 10);
    g_screenApi.ViewOn(view, 1);
    // The player of the view, as the module asks for it.
    player.view = view;
    g_localPlayers[0] = &player;
    g_worldSettings.gameTimeMs = 1000;
    StageCamera camera(&player, view);
    ASSERT_EQ(camera.view, view);

    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    const auto idle = Shot("stage_idle");

    EXPECT_EQ(StageCameraPlaySequence(&camera, 16, 0), 3633);
    g_worldSettings.gameTimeMs = 1000 + 2000;  // frame 181 of 121..240
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    const auto middle = Shot("stage_tank_lift_middle");
    g_worldSettings.gameTimeMs = 1000 + 3967;  // frame 240, the last
    EXPECT_TRUE(StageCameraSequenceDone(&camera));
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    const auto end = Shot("stage_tank_lift_end");
    g_worldSettings.gameTimeMs = 1000 + 60000;
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    const auto held = Shot("stage_tank_lift_held");

    EXPECT_GT(Lit(idle), 10000);
    EXPECT_GT(Lit(middle), 10000);
    EXPECT_GT(Difference(idle, middle), 0.05);
    EXPECT_GT(Difference(middle, end), 0.01);
    EXPECT_LT(Difference(end, held), 0.001);
    g_screenApi.ViewRelease(view);
    g_localPlayers[0] = nullptr;
  }
  MapUnload(&g_map);
  FreeBunkerScenes();
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();
}

}  // namespace
