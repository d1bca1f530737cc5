// The chase camera in a game on the sample map Sun, drawn by gfx_opengl: a tank of
// the roster (the sample tank's model) is followed on the lift of its bunker (the
// start shot), driving out (the chase), from high above (sky), from inside, and while
// it dies and is gone (the watch-exploded shot with the skull); a screenshot of each.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/math/random.h"
#include "common/terrain.h"
#include "common/math/view_camera.h"
#include "game/app/app.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/ui_data.h"
#include "game/players/cameras/chase_camera.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/vehicles/vehicle_services.h"
#include "game/players/scene.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/map/map_load.h"
#include "interface/model.h"
#include "interface/vehicle.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/sample_tank.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/program/screenshot_pixels.h"

namespace {

const std::string kDllFolder = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/";

using testsupport::ChangedShare;

// A roster tank with the sample tank's model that drives along its heading at the
// speed the test gives it, and tells the camera its gun pitch.
class ChaseTank : public Vehicle, public ChaseCameraSubject {
 public:
  explicit ChaseTank(Participant* owner) : Vehicle(owner) {
    type = kObjectTank;
    hitPoints = 50;
  }
  ModelInstance* GetInstance() override { return tank.instance(); }
  void TickUpdate() override {
    const float dt = float(g_worldSettings.tickMs) * 0.001f;
    Mat34& m = *GetMatrix();
    velocity = m.Row(2) * speed;
    Vec3 p = m.Translation() + velocity * dt;
    p.y = TerrainHeight(TerrainBoundMap(), p.x, p.z);
    m.SetTranslation(p);
  }
  void ReadForChaseCamera(ChaseReadings* out) override { out->gunPitch = 0.08f; }
  testsupport::SampleTank tank;
};

// The bunker's lift as something the tank can sit on.
class LiftStandIn : public Vehicle {
 public:
  LiftStandIn() { record.layout = "*"; }
  ModelInstance* GetInstance() override { return record.instance(); }
  ModelInstanceOf<1> record{};
};

class GlChaseCameraTest : public testsupport::ScreenModuleTest {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    ASSERT_EQ(StartScreenModule((kDllFolder + "gfx_opengl.so").c_str()), kResultOk);
    ASSERT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
    // The settings database with the camera sections, and the skull's models.
    ASSERT_EQ(DbInit(), kResultOk);
    ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
    ASSERT_TRUE(LoadBoundResources());
    // The skull scene an earlier test loaded holds that module's model handles.
    PyroListFree();
    if (g_skullScene) {
      SceneDestroy(g_skullScene);
      delete g_skullScene;
      g_skullScene = nullptr;
    }
    g_pUiData->pyroDetail = 100;
    g_appState = 24;
    RandomSeed(4711);
  }
  void TearDown() override {
    camera_.reset();
    GameSessionDelete();
    DeleteAllPlayers();
    MapUnload(&g_map);
    PyroListFree();
    DbFreeAll();
    ScreenModuleTest::TearDown();
  }
  static int Frames(int n, int ms = 50) {
    int state = 0;
    for (int i = 0; i < n; ++i) {
      // The frame clock too: the skull grows on it.
      g_worldSettings.frameMs = std::uint32_t(ms);
      g_worldSettings.frameTimeSumMs += std::uint32_t(ms);
      state = g_currentGame->GameSessionFrame();
    }
    return state;
  }
  std::vector<std::uint32_t> Picture(const std::string& name) {
    return DrawnShot(name, TARVEX_TEST_OUTPUT_DIR);
  }
  std::unique_ptr<ChaseCamera> camera_;
};

TEST_F(GlChaseCameraTest, FollowsARosterTankFromTheLiftThroughItsDeath) {
  auto* game = new GameSession;
  ASSERT_EQ(game->GameSessionStart("Sun", 2, 'z', 0, 0, 0, 0), kResultOk) << testsupport::ConsoleText();
  auto* player = new LocalPlayer(0);
  g_localPlayers[0] = player;
  player->memberByte = 0;
  player->requestedTeam = 0;
  player->requestedColourEntry = 25;
  std::snprintf(player->name, sizeof player->name, "PL1");
  player->JoinGame();
  ASSERT_NE(player->participant, nullptr);
  Participant* side = player->participant;
  ASSERT_NE(side->bunker, nullptr);
  const Mat34 bunker = *side->bunker->GetMatrix();

  // The tank stands on its bunker's lift, facing the compound's open side.
  auto* tank = new ChaseTank(side);
  int model = 0;
  ASSERT_EQ(g_screenApi.RModelAdd("tank", &model), kResultOk);
  const Vec3 liftAt = bunker.Translation();
  const float heading = liftAt.z < 1024.0f ? 0.0f : kPi;
  tank->tank.Build(model, side->colour, heading, liftAt, 0.0f);
  ASSERT_NE(g_roster.AddObject(tank), nullptr);
  side->vehicles[kObjectTank - kObjectHeli] = tank;
  auto* lift = new LiftStandIn;
  for (int i = 0; i < 9; ++i) lift->record.parts[0].rot[i] = bunker[i];
  for (int i = 0; i < 3; ++i) lift->record.parts[0].pos[i] = liftAt[i];
  ASSERT_NE(g_roster.AddObject(lift), nullptr);
  Frames(1, 0);
  ASSERT_EQ(game->GameSessionRequestVehicle(side, kObjectTank), 1);
  game->GameSessionLaunchVehicle(side);
  Frames(3);
  ASSERT_EQ(side->currentVehicle, tank);
  tank->sitsOn = lift->handle;

  View* view = g_screenApi.ViewCreate(0, 0, 640, 480, 10);
  g_screenApi.ViewOn(view, 1);
  player->view = view;
  camera_ = std::make_unique<ChaseCamera>(view, tank->handle, kChaseChase);
  ASSERT_EQ(camera_->state, 1);
  Frames(4);
  EXPECT_EQ(camera_->mode, kChaseStart);
  const auto start = Picture("chase_start");

  // Off the lift: the chase behind the tank as it drives out.
  tank->Detach();
  tank->speed = 8.0f;
  Frames(120);
  EXPECT_EQ(camera_->mode, kChaseChase);
  const auto chase = Picture("chase_chase");
  const Vec3 at = tank->GetMatrix()->Translation();
  const Vec3 eye = g_screenApi.ViewGetMVView(view)->frame.matrix.Translation();
  EXPECT_GT(Vec3Length(eye - at), 10.0f);
  EXPECT_LT(Vec3Length(eye - at), 40.0f);

  camera_->RequestMode(kChaseSky);
  Frames(30);
  EXPECT_EQ(camera_->mode, kChaseSky);
  const auto sky = Picture("chase_sky");

  camera_->RequestMode(kChaseInside);
  Frames(2);
  EXPECT_EQ(camera_->mode, kChaseInside);
  const auto inside = Picture("chase_inside");

  // Dying: the high chase until the watch time, then the place held with the skull.
  camera_->RequestMode(kChaseChase);
  Frames(2);
  tank->speed = 0.0f;
  tank->deathTime = std::int32_t(g_worldSettings.gameTimeMs);
  Frames(20);
  EXPECT_EQ(camera_->mode, kChaseSky);
  const auto dying = Picture("chase_dying");
  tank->RemoveFromPlay();
  Frames(1);
  EXPECT_EQ(camera_->mode, kChaseWatchExploded);
  const auto goneAtOnce = Picture("chase_gone_at_once");
  // The skull grows in front of the held picture.
  Frames(25);
  EXPECT_EQ(camera_->state, 1);
  const auto gone = Picture("chase_gone");
  EXPECT_GT(testsupport::ChangedPixels(goneAtOnce, gone, 200, 440), 10000) << "the skull";
  Frames(100);
  EXPECT_EQ(camera_->state, 2);

  // Every view shows a different picture.
  const std::vector<const std::vector<std::uint32_t>*> shots = {&start, &chase, &sky, &inside, &dying, &goneAtOnce};
  for (std::size_t i = 0; i + 1 < shots.size(); ++i)
    EXPECT_GT(ChangedShare(*shots[i], *shots[i + 1], 24), 0.05) << i;
  EXPECT_FALSE(testsupport::ConsoleSaid("ERROR")) << testsupport::ConsoleText();
}

}  // namespace
