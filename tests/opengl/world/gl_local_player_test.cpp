// The local player in a game on the sample map Sun, drawn by gfx_opengl: it joins and
// waits in the bunker, chooses the tank (a roster tank with the sample tank's model)
// whose lift plays in its view, drives it behind the chase camera with its HUD ("hud 1
// off" hides it; the start shot and the watch over the wreck show none), goes back to
// the bunker when the tank is lost, and shows the result at the end before its views
// are released. A screenshot of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/math/random.h"
#include "game/app/app.h"
#include "game/core/console/console_commands.h"
#include "game/core/data/db_schema.h"
#include "game/app/game_commands.h"
#include "game/core/data/preload.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/cameras/chase_camera.h"
#include "game/players/cameras/stage_camera.h"
#include "game/players/session/game_session.h"
#include "game/players/local/local_player.h"
#include "game/players/players.h"
#include "game/players/scene.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/map/map_load.h"
#include "interface/model.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/sample_tank.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/program/screenshot_pixels.h"

namespace {

const std::string kDllFolder = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/";

using Pixels = std::vector<std::uint32_t>;
using testsupport::ChangedShare;

// A roster tank with the sample tank's model that drives along its heading.
class DrivenTank : public Vehicle {
 public:
  explicit DrivenTank(Participant* owner) : Vehicle(owner) {
    type = kObjectTank;
    hitPoints = 50;
  }
  ModelInstance* GetInstance() override { return tank.instance(); }
  void TickUpdate() override {
    const float dt = float(g_worldSettings.tickMs) * 0.001f;
    Mat34& m = *GetMatrix();
    m.SetTranslation(m.Translation() + m.Row(2) * (speed * dt));
  }
  testsupport::SampleTank tank;
};

// The bunker's lift as something the tank sits on.
class LiftStandIn : public Vehicle {
 public:
  LiftStandIn() { record.layout = "*"; }
  ModelInstance* GetInstance() override { return record.instance(); }
  ModelInstanceOf<1> record{};
};

class GlLocalPlayerTest : public testsupport::ScreenModuleTest {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk);
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    ASSERT_EQ(LoadBunkerScenes(), kResultOk) << testsupport::ConsoleText();
    FreeCommandRegistry();
    ASSERT_EQ(RegisterGameCommands(), kResultOk);
    g_appState = 24;
    RandomSeed(4711);
  }
  void TearDown() override {
    GameSessionDelete();
    DeleteAllPlayers();
    FreeCommandRegistry();
    FreeBunkerScenes();
    MapUnload(&g_map);
    ScreenModuleTest::TearDown();
  }
  // Frames of the main loop: the players, then the game.
  static void Frames(int n, int ms = 50) {
    for (int i = 0; i < n; ++i) {
      g_worldSettings.frameMs = std::uint32_t(ms);
      UpdateAllPlayers();
      if (g_currentGame) g_currentGame->GameSessionFrame();
    }
  }
  Pixels Picture(const std::string& name) {
    EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    Pixels px = Shot(name);
    std::filesystem::copy_file(HomeData() / "ScreenShots" / (name + ".bmp"),
                               std::string(TARVEX_TEST_OUTPUT_DIR) + "/" + name + ".bmp",
                               std::filesystem::copy_options::overwrite_existing);
    return px;
  }
  // The same moment with and without the player's HUD: the share of pixels it changes.
  double HudShare(LocalPlayer* p, const std::string& name) {
    const Pixels with = Picture(name);
    ExecuteCommandLine("hud 1 off");
    const Pixels without = Picture(name + "_hud_off");
    ExecuteCommandLine("hud 1 on");
    EXPECT_EQ(p->hudShown, 1);
    return ChangedShare(with, without, 24);
  }
};

TEST_F(GlLocalPlayerTest, FromTheBunkerThroughTheLiftToDrivingBackToTheBunkerAndTheResult) {
  auto* game = new GameSession;
  ASSERT_EQ(game->GameSessionStart("Sun", 2, 'z', 0, 0, 0, 0), kResultOk) << testsupport::ConsoleText();
  LocalPlayer* p = LocalPlayerCreate(0, 25, 16);
  ASSERT_EQ(p->state, kLocalWaitingForGame);
  Frames(1, 0);
  ASSERT_EQ(p->state, kLocalInBunker);
  Participant* side = p->participant;
  ASSERT_NE(side, nullptr);
  ASSERT_NE(side->bunker, nullptr);
  const Pixels bunker = Picture("local_player_bunker");

  // The tank of the roster stands on its bunker's lift.
  auto* tank = new DrivenTank(side);
  int model = 0;
  ASSERT_EQ(g_screenApi.RModelAdd("tank", &model), kResultOk);
  const Mat34 lift = *side->bunker->GetMatrix();
  const float heading = lift.Translation().z < 1024.0f ? 0.0f : kPi;
  tank->tank.Build(model, side->colour, heading, lift.Translation(), 0.0f);
  ASSERT_NE(g_roster.AddObject(tank), nullptr);
  side->vehicles[kObjectTank - kObjectHeli] = tank;
  ASSERT_GT(side->vehiclesLeft[kCountTank], 0);
  auto* liftObject = new LiftStandIn;
  for (int i = 0; i < 9; ++i) liftObject->record.parts[0].rot[i] = lift[i];
  for (int i = 0; i < 3; ++i) liftObject->record.parts[0].pos[i] = lift.Translation()[i];
  ASSERT_NE(g_roster.AddObject(liftObject), nullptr);
  tank->sitsOn = liftObject->handle;

  ExecuteCommandLine("vehicle 1 tank");
  EXPECT_EQ(p->bunkerSequence, kObjectTank);
  Frames(1);
  ASSERT_EQ(p->state, kLocalLaunching);
  auto* stage = dynamic_cast<StageCamera*>(p->camera);
  ASSERT_NE(stage, nullptr);
  Frames(20);
  const Pixels liftShot = Picture("local_player_lift");
  EXPECT_GT(ChangedShare(bunker, liftShot, 24), 0.05);
  for (int i = 0; i < 200 && p->state == kLocalLaunching; ++i) Frames(1);
  ASSERT_EQ(p->state, kLocalDriving);
  EXPECT_EQ(side->currentVehicle, tank);
  EXPECT_EQ(p->vehicleType, kObjectTank);
  auto* chase = dynamic_cast<ChaseCamera*>(p->camera);
  ASSERT_NE(chase, nullptr);

  // The start shot: no HUD.
  EXPECT_EQ(chase->mode, kChaseStart);
  EXPECT_LT(HudShare(p, "local_player_start"), 0.0001);

  // Driving out: the player's camera mode (sky) with its HUD, hidden by "hud 1 off".
  tank->Detach();
  tank->speed = 8.0f;
  Frames(60);
  ASSERT_EQ(chase->mode, kChaseSky);
  EXPECT_GT(HudShare(p, "local_player_driving"), 0.01);
  ExecuteCommandLine("camera 1 inside");
  Frames(2);
  EXPECT_EQ(chase->mode, kChaseInside);
  EXPECT_GT(HudShare(p, "local_player_inside"), 0.01) << "the HUD and the tank's aiming mark";

  // Lost: the watch over the wreck shows no HUD, then the camera freezes and the
  // player is back in the bunker.
  tank->speed = 0.0f;
  tank->deathTime = std::int32_t(g_worldSettings.gameTimeMs);
  Frames(20);
  tank->RemoveFromPlay();
  Frames(12);
  ASSERT_EQ(chase->mode, kChaseWatchExploded);
  EXPECT_LT(HudShare(p, "local_player_wreck"), 0.0001);
  for (int i = 0; i < 200 && p->state == kLocalDriving; ++i) Frames(1);
  ASSERT_EQ(p->state, kLocalInBunker);
  const Pixels back = Picture("local_player_back");
  EXPECT_LT(ChangedShare(bunker, back, 24), 0.05) << "the bunker's choice again";

  // The end: the result in the middle of the view, then the views go.
  LocalPlayerShowResult(p, "You have won");
  const Pixels result = Picture("local_player_result");
  EXPECT_GT(testsupport::ChangedPixels(back, result, 272, 368, 24), 30) << "the text";
  EXPECT_EQ(testsupport::ChangedPixels(back, result, 0, 260, 24), 0) << "nothing else";
  Frames(99, 50);
  EXPECT_NE(p->view, nullptr);
  Frames(1, 50);
  EXPECT_EQ(p->view, nullptr);
  EXPECT_EQ(p->camera, nullptr);
  EXPECT_EQ(p->resultView, nullptr);
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();
}

}  // namespace
