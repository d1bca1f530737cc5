// The ASV on a small flat map with deep water at one side: its drive and tracked
// physics through its own tick, the launcher's timeline (raise, fire on release, fold
// after three), the aim, the mines and their stock, Rearm, its network record byte
// for byte and the reader's rules, a replay pair that launches the same missiles in
// the same ticks, the treads, the lift and the dying sequence.
#include "game/vehicles/asv/asv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "game/app/app.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/players/session/session.h"
#include "game/world/bases/bunker.h"
#include "game/world/munitions/mines.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/projectiles.h"
#include "game/world/objects/hulk.h"
#include "tests/support/fakes/bunker_site.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/field_fixture.h"

namespace vehicletest {
namespace {

constexpr float kFlat = 10.0f;    // level 110 stands at height 10
constexpr float kWaterX = 400.0f;  // deep water (height -5) from corner 40 on

constexpr ModelHandle kBody = 1, kLauncher = 2, kMarker = 3, kWheel = 4;
constexpr float kDeg = 3.14159265f / 180.0f;

class AsvTest : public VehicleFieldTest<Asv> {
 protected:
  void SetUp() override {
    VehicleFieldTest::SetUp();
    builder_.SetLevelRamp(40, 0, 64, 64, 95);
    ASSERT_NO_FATAL_FAILURE(BuildField());
    ASSERT_EQ(BuildMissilePool(nullptr), kResultOk);
    ASSERT_EQ(BuildMinePool(nullptr), kResultOk);
    // The sample data's boxes: the body on the contact rectangle, 1.655 below the
    // origin; the launcher with its post; the wheel 1.0 high and 1.2 long.
    models_.Set(kBody, {{-1.77f, -1.655f, -2.5f}, {1.77f, 1.7f, 2.28f}});
    models_.Set(kBody | (1 << 16), {{-1.77f, -1.655f, -2.5f}, {1.77f, 1.2f, 2.28f}});
    models_.Set(kLauncher, {{-1.1f, -1.3f, -0.2f}, {1.1f, 0.58f, 2.8f}});
    models_.Set(kMarker, {{-0.25f, -0.15f, -0.25f}, {0.25f, 0.15f, 0.25f}});
    models_.Set(kWheel, {{-0.2f, -0.5f, -0.6f}, {0.2f, 0.5f, 0.6f}});
    WorldSection_obj_asv& k = g_worldSettings.obj_asv;
    k.model_body = kBody, k.model_turret = kLauncher, k.model_marker = kMarker;
    g_worldSettings.obj_jeep.model_wheel = kWheel;
    player_ = Control(0);
  }
  static std::vector<Missile*> Missiles() {
    std::vector<Missile*> out;
    for (ListNode* n = g_missileManager->active.first(); n->next; n = n->next) out.push_back(n->Owner<Missile>());
    return out;
  }
};

TEST_F(AsvTest, ConstructionTakesTheContactPointsTheWheelsLengthAndTheLauncherBox) {
  Asv* a = Add(new Asv(&P(0), 0));
  const WorldSection_obj_asv& k = g_worldSettings.obj_asv;
  const float y = -k.wheel_offset;
  const Vec3 points[6] = {{k.base_min_x, y, k.base_max_z}, {k.base_min_x, y, 0}, {k.base_min_x, y, k.base_min_z},
                          {k.base_max_x, y, k.base_min_z}, {k.base_max_x, y, 0}, {k.base_max_x, y, k.base_max_z}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(a->body.contactPoints[i].x, points[i].x) << i;
    EXPECT_EQ(a->body.contactPoints[i].y, points[i].y) << i;
    EXPECT_EQ(a->body.contactPoints[i].z, points[i].z) << i;
  }
  // The wheel's z extent (the tank takes its height).
  EXPECT_FLOAT_EQ(a->wheelDiameter, 1.2f);
  EXPECT_EQ(a->wheelOffset, 1.655f);
  // The collision box grown by the launcher box at loc_turret (0, 1.36, -2.4): top
  // 0.58 + 1.36, back -0.2 - 2.4; the copy is the body's alone.
  EXPECT_FLOAT_EQ(a->bodyBox.max.y, 1.94f);
  EXPECT_FLOAT_EQ(a->bodyBox.min.z, -2.6f);
  EXPECT_EQ(a->bodyBox.max.z, 2.28f);
  EXPECT_EQ(a->box.max.y, 1.7f);
  // The launcher stands raised until an activation lowers it.
  EXPECT_EQ(a->LauncherHeight(), k.turret_up_y);
  EXPECT_STREQ(a->GetInstance()->layout, "*t^>t");
  EXPECT_EQ(a->instance.marker, &g_asvClass.markerPart);
  // Bit 0 is the layout walker's.
  EXPECT_EQ(a->GetInstance()->flags & ~kInstanceMarked, 0x12);
  EXPECT_FLOAT_EQ(a->VehicleMass(), 266730.0f * 0.10204082f);
  EXPECT_FLOAT_EQ(a->BottomOffset(), 1.655f + 0.35f);
  game_->info.mode |= kGameNoTeams;
  Asv* plain = Add(new Asv(&P(1), 1));
  EXPECT_STREQ(plain->GetInstance()->layout, "*t");
  EXPECT_STREQ(g_asvClass.liftLayout, "@1*t");
}

TEST_F(AsvTest, AnActivationLoadsTheLauncherAndTakesMinesFromTheStock) {
  struct Row {
    std::uint8_t stock, carried, left;
  };
  for (const Row& row : {Row{3, 3, 0}, Row{25, 10, 15}, Row{0, 0, 0}}) {
    SCOPED_TRACE(int(row.stock));
    P(0).mines = row.stock;
    Asv* a = InPlay();
    EXPECT_EQ(a->mines, row.carried);
    EXPECT_EQ(P(0).mines, row.left);
    EXPECT_EQ(a->rockets, 200);
    EXPECT_EQ(a->launcherState, kLauncherDown);
    EXPECT_EQ(a->LauncherHeight(), 1.36f);
    EXPECT_EQ(a->LauncherPitch(), 0.0f);
    EXPECT_EQ(a->hitPoints, 20);
    EXPECT_EQ(a->contactFraction, 1.0f);
    EXPECT_EQ(a->grip, 1.0f);
    EXPECT_EQ(a->groundNormal.y, 1.0f);
    EXPECT_EQ(a->GaugeValue(9), 1.0f);
    // A second ASV of a driving participant is refused before it takes any mine.
    P(0).mines = 7;
    Asv* refused = Add(new Asv(&P(0), g_roster.count));
    EXPECT_EQ(refused->Activate(), nullptr);
    EXPECT_EQ(refused->Launch(nullptr), nullptr);
    EXPECT_EQ(P(0).mines, 7);
    EXPECT_EQ(refused->mines, 0);
    // Removed before laying any, its mines go back.
    a->RemoveAndForget();
    EXPECT_EQ(P(0).mines, 7 + row.carried);
    EXPECT_EQ(a->mines, 0);
  }
}

// The drive and the tracked physics through the ASV's own tick, from rest on flat
// ground, one frame per tick of 125 ms: rpm_ramp 0.6, torque 20, friction_rolling
// 0.07, the wheel 1 long here.
TEST_F(AsvTest, PhysicsTable) {
  models_.Set(kWheel, {{-0.2f, -0.5f, -0.5f}, {0.2f, 0.5f, 0.5f}});
  // Throttle 1: rpm 0.6 x 0.125 = 0.075; spin ((0.075 + 0.5)^2 x 20 - 0.07 x 9.81) x
  // 0.125 = 0.7407.
  {
    Asv* a = InPlay();
    P(0).input.throttle = 1.0f;
    Tick(a);
    EXPECT_FLOAT_EQ(a->engineRpm, 0.075f);
    EXPECT_NEAR(a->spin, 0.7407f, 1e-4f);
    Ticks(a, 15);
    EXPECT_GT(a->speed, 0.0f);
    EXPECT_GT(a->GetMatrix()->Translation().z, 60.0f);
    EXPECT_EQ(a->state, 0);
    a->RemoveFromPlay();
  }
  // Turning on the spot at x = 1: 270 degrees a second toward 45, so 33.75 a second
  // after one tick; four ticks turn the body 4 x 33.75 x 0.125 degrees.
  {
    Asv* a = InPlay(0, 80.0f, 60.0f);
    P(0).input.throttle = 0.0f;
    P(0).input.x = 1.0f;
    Ticks(a, 4);
    EXPECT_NEAR(a->yawRate, 33.75f * kDeg, 1e-5f);
    const Vec3 forward = a->GetMatrix()->Row(2);
    EXPECT_NEAR(std::atan2(forward.x, forward.z), 16.875f * kDeg, 1e-4f);
    P(0).input.x = 0.0f;
    a->RemoveFromPlay();
  }
  // Drowning: the body below -2.75 in deep water sinks (state 13, out of fuel); at
  // the end of the watch it is not blown apart and leaves a falling wreck of the
  // intact body.
  {
    Asv* a = InPlay(0, kWaterX + 50.0f, 60.0f, -5.0f);
    a->bodyMatrix->SetTranslation({kWaterX + 50.0f, -2.8f, 60.0f});
    Tick(a);
    EXPECT_EQ(a->state, 13);
    EXPECT_EQ(a->outOfFuel, 1);
    const std::int32_t died = a->deathTime;
    while (Now() - died < 4000) Tick(a);
    EXPECT_FALSE(a->activeLink.linked());
    ASSERT_EQ(g_hulks.active.Count(), 1u);
    const Hulk* wreck = g_hulks.active.FirstOwner<Hulk>();
    EXPECT_EQ(ModelPartOf(wreck->instance.parts[0].model), 0);
    g_hulks.active.FirstOwner<Hulk>()->RemoveFromPlay();
  }
}

// The launcher: holding fire raises it and fires nothing; each release fires one
// missile, from launch points 1, 2 and 3; the third folds it down, and a fourth
// leaves only once it is down and raised again.
TEST_F(AsvTest, TheLauncherTimeline) {
  Asv* a = InPlay();
  ParticipantInput& in = P(0).input;
  in.fireBits = 1;
  Tick(a);
  EXPECT_EQ(a->launcherState, kLauncherRaising);
  // 0.87 up at 2 a second: four frames, then the tick sees it up.
  Ticks(a, 4);
  EXPECT_EQ(a->LauncherHeight(), 2.23f);
  EXPECT_EQ(a->launcherState, kLauncherPoint1);
  Ticks(a, 10);
  EXPECT_EQ(a->rockets, 200);
  EXPECT_TRUE(Missiles().empty());

  const Mat34 body = *a->GetMatrix();
  std::vector<std::int32_t> launched;
  const auto release = [&] {
    in.fireBits = 0;
    Tick(a);
    if (a->rockets != 200 - int(launched.size())) launched.push_back(Now());
  };
  release();
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(a->launcherState, kLauncherPoint2);
  EXPECT_EQ(a->nextFireTime, Now() + 1000);
  std::vector<Missile*> m = Missiles();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]->kind, kMissileAsv);
  EXPECT_EQ(m[0]->target, 0u);
  // Launch point 1 (-0.7, 0.4, 2.8) on the level launcher raised at 2.23, at
  // (0, 2.23, -2.4) on the body.
  const Vec3 at = m[0]->GetMatrix()->Translation();
  EXPECT_NEAR(at.x, body[9] - 0.7f, 0.05f);
  EXPECT_NEAR(at.y, body[10] + 2.63f, 0.05f);

  // Presses every tick: the second and third wait for the fire interval.
  for (int i = 0; i < 30 && launched.size() < 3; ++i) {
    in.fireBits = 1;
    Tick(a);
    release();
  }
  ASSERT_EQ(launched.size(), 3u);
  EXPECT_EQ(launched[1] - launched[0], 1000);
  EXPECT_EQ(launched[2] - launched[1], 1000);
  EXPECT_EQ(a->launcherState, kLauncherLowering);
  // A fourth: the launcher sinks fully, rises again, then fires on the release.
  bool wentDown = false;
  for (int i = 0; i < 30 && launched.size() < 4; ++i) {
    in.fireBits = 1;
    Tick(a);
    wentDown = wentDown || a->LauncherHeight() == 1.36f;
    release();
  }
  ASSERT_EQ(launched.size(), 4u);
  EXPECT_TRUE(wentDown);
  EXPECT_GE(launched[3] - launched[2], 2 * 500);
  EXPECT_EQ(Missiles().size(), 4u);
}

// With the button left alone the raised launcher folds after gun_wait_before_lower,
// and down it recentres after gun_wait_before_center.
TEST_F(AsvTest, AnIdleLauncherFoldsAndRecentres) {
  Asv* a = InPlay();
  a->SetLauncherHeight(2.23f);
  a->launcherState = kLauncherPoint1;
  a->gunPitch = a->targetGunPitch = 0.1f;
  a->SetLauncherPitch(0.1f);
  a->nextFireTime = Now();
  Ticks(a, 15);
  EXPECT_EQ(a->launcherState, kLauncherPoint1);
  Tick(a);  // 2000 ms
  EXPECT_EQ(a->launcherState, kLauncherLowering);
  Ticks(a, 8);
  EXPECT_EQ(a->LauncherHeight(), 1.36f);
  EXPECT_EQ(a->launcherState, kLauncherDown);
  EXPECT_EQ(a->LauncherPitch(), 0.0f);
  EXPECT_EQ(a->gunPitch, 0.1f);
  while (Now() < a->nextFireTime + 4000) Tick(a);
  EXPECT_EQ(a->gunPitch, 0.0f);
  EXPECT_EQ(a->targetGunPitch, 0.0f);
}

TEST_F(AsvTest, TheAimFromTheYAxis) {
  const float max = 8.1f * kDeg, speed = 10.0f * kDeg;
  g_worldSettings.obj_asv.gun_pitch_min = -4.0f * kDeg;
  const float min = -4.0f * kDeg;
  struct Row {
    const char* what;
    bool computer;
    float y, displayed, targetBefore, target;
  };
  const Row rows[] = {
      // The computer player: y x max up, -(y x min) down, without clamping.
      {"computer, up", true, 1.0f, 0.0f, 0.0f, max},
      {"computer, down", true, -1.0f, 0.0f, 0.0f, min},
      {"computer, half down", true, -0.5f, 0.0f, 0.0f, -2.0f * kDeg},
      // A human: y squared x speed per tick, held to the range; the band holds.
      {"human, half up", false, 0.5f, 0.0f, 0.02f, 0.02f + 0.25f * speed},
      {"human, down", false, -1.0f, 0.0f, 0.0f, min},
      {"human, past the top", false, 1.0f, 0.0f, max - 0.01f, max},
      {"human, in the band", false, 0.1f, 0.05f, 0.12f, 0.05f},
      {"human, centred", false, -0.05f, 0.07f, 0.0f, 0.07f},
  };
  Asv* a = InPlay();
  ComputerPlayer cp(3);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    cp.participant = &P(0);
    g_computerPlayer = row.computer ? &cp : nullptr;
    a->launcherState = kLauncherPoint1;
    a->SetLauncherHeight(2.23f);
    a->nextFireTime = Now();
    a->gunPitch = row.displayed;
    a->targetGunPitch = row.targetBefore;
    P(0).input.y = row.y;
    a->WeaponsStep();
    EXPECT_FLOAT_EQ(a->targetGunPitch, row.target);
  }
  g_computerPlayer = nullptr;
  // Down, the launcher takes no aim.
  a->launcherState = kLauncherDown;
  a->targetGunPitch = 0.0f;
  P(0).input.y = 1.0f;
  a->WeaponsStep();
  EXPECT_EQ(a->targetGunPitch, 0.0f);
}

// A missile homes on the enemy in the launcher's cone: 20 degrees either way, within
// obj_missile.asv_range.
TEST_F(AsvTest, TheMissileTakesTheEnemyInTheCone) {
  struct Row {
    const char* what;
    Vec3 enemyAt;
    bool targeted;
  };
  const Row rows[] = {
      {"ahead", {50.0f, 11.655f, 160.0f}, true},
      {"off to the side", {150.0f, 11.655f, 120.0f}, false},
      {"beyond the range", {50.0f, 11.655f, 2000.0f}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Asv* a = InPlay();
    Asv* enemy = InPlay(1, row.enemyAt.x, row.enemyAt.z);
    a->SetLauncherHeight(2.23f);
    a->launcherState = kLauncherPoint1;
    a->fireRequest = 1;
    a->nextFireTime = Now();
    P(0).input.fireBits = 0;
    g_worldSettings.gameTimeMs += 125;
    a->WeaponsStep();
    ASSERT_NE(a->pendingBits & kAsvLaunchPending, 0);
    EXPECT_EQ(a->targetHandle, row.targeted ? enemy->handle : 0u);
    a->CarryOutPendingLaunch();
    EXPECT_EQ(a->pendingBits, 0);
    ASSERT_FALSE(Missiles().empty());
    EXPECT_EQ(Missiles().back()->target, row.targeted ? enemy->handle : 0u);
    a->RemoveFromPlay();
    enemy->RemoveFromPlay();
  }
}

TEST_F(AsvTest, MinesDropAtTheirIntervalAndTheCountDropsEvenWithUnlimitedAmmunition) {
  P(0).mines = 3;
  Asv* a = InPlay();
  game_->unlimitedAmmo = 1;
  P(0).input.fireBits = 4;
  std::vector<std::int32_t> laid;
  for (int i = 0; i < 60; ++i) {
    const int before = a->mines;
    Tick(a);
    if (a->mines != before) laid.push_back(Now());
  }
  ASSERT_EQ(laid.size(), 3u);
  EXPECT_EQ(laid[1] - laid[0], 2000);
  EXPECT_EQ(laid[2] - laid[1], 2000);
  EXPECT_EQ(a->mines, 0);
  EXPECT_EQ(g_mines.active.Count(), 3u);
  // None left: the click holds the layer a second.
  EXPECT_GT(a->nextMineTime, Now());
  EXPECT_LE(a->nextMineTime, Now() + 1000);
  // Rockets do not drop with unlimited ammunition.
  a->launcherState = kLauncherPoint1;
  a->SetLauncherHeight(2.23f);
  a->pendingBits = kAsvLaunchPending;
  a->CarryOutPendingLaunch();
  EXPECT_EQ(a->rockets, 200);
  game_->unlimitedAmmo = 0;
  a->pendingBits = kAsvLaunchPending;
  a->CarryOutPendingLaunch();
  EXPECT_EQ(a->rockets, 199);
}

TEST_F(AsvTest, RearmTable) {
  struct Row {
    const char* what;
    std::uint8_t rockets, mines;
    float seconds;
    int refill;
    int result;
    std::uint8_t rocketsAfter, minesAfter;
  };
  const Row rows[] = {
      {"0.3 s at 10 a second", 100, 10, 0.3f, 0, 1, 103, 10},
      {"held to the top", 195, 10, 1.0f, 0, 1, 200, 10},
      {"short of rockets, nothing added", 199, 10, 0.0f, 0, 1, 199, 10},
      {"a negative share adds nothing", 150, 10, -2.0f, 0, 1, 150, 10},
      {"all full: 0", 200, 10, 0.0f, 1, 0, 200, 10},
      {"one mine", 200, 4, 0.0f, 1, 1, 200, 5},
      {"the low byte of the refill", 200, 2, 0.0f, 0x105, 1, 200, 7},
      {"a refill of 0x100 adds none", 200, 2, 0.0f, 0x100, 0, 200, 2},
      {"mines held to the top", 200, 8, 0.0f, 5, 1, 200, 10},
      {"both", 10, 0, 0.5f, 2, 1, 15, 2},
  };
  Asv* a = InPlay();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    a->rockets = row.rockets;
    a->mines = row.mines;
    EXPECT_EQ(a->Rearm(row.seconds, row.refill), row.result);
    EXPECT_EQ(a->rockets, row.rocketsAfter);
    EXPECT_EQ(a->mines, row.minesAfter);
  }
  a->rockets = 199;
  EXPECT_FLOAT_EQ(a->GaugeValue(9), 199.0f / 200.0f);
  a->mines = 5;
  EXPECT_FLOAT_EQ(a->GaugeValue(11), 0.5f);
  a->hitPoints = 5;
  EXPECT_FLOAT_EQ(a->GaugeValue(4), 0.25f);
  EXPECT_EQ(a->GaugeValue(0), 1.0f);
}

// Packs the ASV's record into a tick message and answers the state bytes.
std::vector<std::uint8_t> Record(Asv* a) {
  NetBufferBegin(&g_GameBuffer, 14);
  TickRecordsBegin();
  a->WriteState(&g_GameBuffer);
  const std::uint8_t* bytes = g_GameBuffer.begin;
  const std::uint32_t length = NetBufferLength(&g_GameBuffer);
  return std::vector<std::uint8_t>(bytes + 4, bytes + length);
}

TEST_F(AsvTest, TheRecordCarriesThePitchOnlyRaisedAndTheTargetOnlyWithALaunch) {
  const float turnMax = g_worldSettings.obj_asv.turn_max, max = 8.1f * kDeg;
  Asv* a = InPlay();
  Asv* enemy = InPlay(1, 50.0f, 200.0f);
  struct Row {
    const char* what;
    std::uint8_t launcher, pending;
    bool target;
    float pitch, targetPitch, yawRate;
    Vec3 velocity;
    std::uint8_t flags;
    int pitchByte;  // -1: none
    std::uint32_t size;
    std::uint8_t turnByte;
  };
  const Row rows[] = {
      {"down, at rest", kLauncherDown, 0, false, 0, 0, 0, {0, 0, 0}, 0x05, -1, 18, 127},
      {"lowering", kLauncherLowering, 0, false, 0, max, 0, {0, 0, 0}, 0x03, -1, 18, 127},
      {"raising", kLauncherRaising, 0, false, 0, max, 0, {0, 0, 0}, 0x04, -1, 18, 127},
      // One step of 10 degrees a second toward the top: 1.25 of 8.1 degrees.
      {"raised", kLauncherPoint1, 0, false, 0, max, 0, {0, 0, 0}, 0x00, 39, 19, 127},
      {"at the top", kLauncherPoint3, 0, false, max, max, 0, {0, 0, 0}, 0x02, 255, 19, 127},
      // A launch with a target that resolves: bit 5 and the target's pool index.
      {"launch at a target", kLauncherPoint2, kAsvLaunchPending, true, 0, 0, 0, {0, 0, 0}, 0x29, 0, 20, 127},
      // A launch at nothing: no bit 5, no target byte.
      {"launch at nothing", kLauncherPoint2, kAsvLaunchPending, false, 0, 0, 0, {0, 0, 0}, 0x09, 0, 19, 127},
      // A turn rate beyond the range held to the end of the byte (it used to wrap);
      // moving: five velocity bytes.
      {"turning hard, moving", kLauncherPoint1, kAsvLaunchPending, true, 0, 0, 2.0f * turnMax, {0, 0, 10}, 0x28, 0,
       23, 255},
      {"turning back hard", kLauncherDown, 0, false, 0, 0, -2.0f * turnMax, {0, 0, 0}, 0x05, -1, 18, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    *a->bodyMatrix = kMat34Identity;
    a->bodyMatrix->SetTranslation({100.5f, 20.25f, -30.125f});
    a->velocity = row.velocity;
    a->yawRate = row.yawRate;
    a->launcherState = row.launcher;
    a->pendingBits = row.pending;
    a->targetHandle = row.target ? enemy->handle : 0;
    a->gunPitch = row.pitch;
    a->targetGunPitch = row.targetPitch;
    const std::vector<std::uint8_t> bytes = Record(a);
    ASSERT_EQ(bytes.size(), row.size);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], row.flags);
    std::size_t at = 2;
    if (row.pitchByte >= 0) EXPECT_EQ(bytes[at++], row.pitchByte);
    if (row.flags & kAsvLaunchTargeted) EXPECT_EQ(bytes[at++], enemy->poolIndex);
    // The position 100.5, 20.25, -30.125 in 16.8.
    const std::vector<std::uint8_t> position = {0x80, 0x64, 0x00, 0x40, 0x14, 0x00, 0xE0, 0xE1, 0xFF};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 9)),
              position);
    EXPECT_EQ(bytes[at + 13], row.turnByte);
  }
  // A target handle that no longer resolves goes as none.
  a->launcherState = kLauncherPoint1;
  a->pendingBits = kAsvLaunchPending;
  a->targetHandle = enemy->handle;
  enemy->RemoveFromPlay();
  a->targetHandle = enemy->handle - 0x800;
  EXPECT_EQ(Record(a)[1], 0x08);
}

// A remote ASV of participant 2 (same team, no controller) and a local source.
class AsvRecordTest : public AsvTest {
 protected:
  void SetUp() override {
    AsvTest::SetUp();
    remote_ = InPlay(2, 100.0f, 60.0f);
    source_ = InPlay(0, 100.0f, 60.0f);
  }
  void Read(std::vector<std::uint8_t> bytes) {
    NetMessageBuffer in;
    NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
    remote_->ReadState(&in, Now());
    failed_ = NetBufferFailed(&in);
  }
  void Send() { Read(Record(source_)); }
  Asv* remote_ = nullptr;
  Asv* source_ = nullptr;
  bool failed_ = false;
};

TEST_F(AsvRecordTest, TheReaderTakesTheLauncherStateThePitchAndTheTarget) {
  const float max = 8.1f * kDeg;
  source_->launcherState = kLauncherPoint2;
  source_->gunPitch = source_->targetGunPitch = max;
  Send();
  ASSERT_FALSE(failed_);
  EXPECT_EQ(remote_->launcherState, kLauncherPoint2);
  EXPECT_FLOAT_EQ(remote_->targetGunPitch, max);
  // Down: no pitch byte, the target pitch kept.
  source_->launcherState = kLauncherDown;
  remote_->targetGunPitch = 0.05f;
  Send();
  EXPECT_EQ(remote_->launcherState, kLauncherDown);
  EXPECT_EQ(remote_->targetGunPitch, 0.05f);
  // Launcher state 7 is read as 5 (and no pitch byte follows).
  std::vector<std::uint8_t> seven = Record(source_);
  seven[1] = 0x07;
  Read(seven);
  EXPECT_FALSE(failed_);
  EXPECT_EQ(remote_->launcherState, kLauncherDown);
  // Bit 5 with the record ending there: refused, nothing changes.
  remote_->pendingBits = 0;
  Read({0x00, 0x28, 0x80});
  EXPECT_TRUE(failed_);
  EXPECT_EQ(remote_->pendingBits, 0);
  EXPECT_EQ(remote_->launcherState, kLauncherDown);
  EXPECT_NE(testsupport::ConsoleText().find("ERROR: Net: a bad state record of vehicle"), std::string::npos);
}

TEST_F(AsvRecordTest, ALaunchLeftPendingByTheLastRecordLeavesBeforeTheFlagsAreRead) {
  Asv* enemy = InPlay(1, 100.0f, 200.0f);
  source_->launcherState = kLauncherPoint1;
  source_->pendingBits = kAsvLaunchPending;
  source_->targetHandle = enemy->handle;
  source_->gunPitch = source_->targetGunPitch = 0.1f;
  Send();
  EXPECT_EQ(remote_->rockets, 200);
  EXPECT_EQ(remote_->pendingBits, 0x28);
  EXPECT_EQ(remote_->targetHandle, enemy->handle);
  // The next record holds no launch: the pending one leaves first, at the target,
  // from the sent pitch.
  source_->pendingBits = 0;
  source_->launcherState = kLauncherPoint2;
  source_->targetGunPitch = 0.0f;
  Send();
  EXPECT_EQ(remote_->rockets, 199);
  // The pending bits are the new flags: launcher state 1, no launch.
  EXPECT_EQ(remote_->pendingBits, 0x01);
  EXPECT_EQ(remote_->targetHandle, 0u);
  ASSERT_EQ(Missiles().size(), 1u);
  EXPECT_EQ(Missiles()[0]->target, enemy->handle);
}

TEST_F(AsvRecordTest, TheRemoteSnapsOnlyBeyondTheNetDistance) {
  struct Row {
    float dx;
    bool snaps;
  };
  for (const Row& row : {Row{48.0f, false}, Row{48.00390625f, true}}) {
    SCOPED_TRACE(row.dx);
    remote_->bodyMatrix->SetTranslation({100.0f, 11.655f, 60.0f});
    source_->bodyMatrix->SetTranslation({100.0f + row.dx, 11.655f, 60.0f});
    source_->velocity = Vec3{};
    Send();
    EXPECT_EQ(remote_->GetMatrix()->Translation().x, row.snaps ? 100.0f + row.dx : 100.0f);
    EXPECT_EQ(remote_->recvPosition.x, 100.0f + row.dx);
  }
}

TEST_F(AsvRecordTest, TheStateFollowsTheSenderByDecade) {
  struct Row {
    std::uint8_t local, received, after;
  };
  const Row rows[] = {{0, 0, 0}, {0, 20, 20}, {11, 10, 11}, {21, 20, 21}, {11, 20, 20}, {13, 31, 31}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.local) + " receiving " + std::to_string(row.received));
    remote_->state = row.local;
    source_->state = row.received;
    Send();
    EXPECT_EQ(remote_->state, row.after);
  }
}

// Half a minute in a network game: the driver drives, turns, aims and fires a missile
// every second and a half. The remote copy replays the records, stays close without
// a snap and launches the same missiles in the same ticks.
TEST_F(AsvTest, TheReplayPairLaunchesTheSameMissilesInTheSameTicks) {
  g_netGame = reinterpret_cast<NetGameSession*>(game_);  // only tested for null
  Asv* local = InPlay(0, 300.0f, 120.0f);
  Asv* remote = InPlay(2, 300.0f, 120.0f);
  int launchesLocal = 0, launchesRemote = 0, snaps = 0;
  float worst = 0.0f;
  for (int tick = 0; tick < 240; ++tick) {
    const int second = tick / 8;
    ParticipantInput& in = P(0).input;
    in.throttle = second % 10 < 7 ? 1.0f : -0.5f;
    in.x = second % 6 < 2 ? 0.0f : (second % 6 < 4 ? 0.6f : -0.8f);
    in.y = second % 5 < 2 ? 0.7f : -0.5f;
    in.fireBits = tick % 12 < 2 ? 1u : 0u;
    g_worldSettings.gameTimeMs += 125;
    const int localBefore = local->rockets, remoteBefore = remote->rockets;
    local->TickUpdate();
    std::vector<std::uint8_t> bytes = Record(local);
    const Vec3 held = remote->GetMatrix()->Translation();
    NetMessageBuffer message;
    NetBufferAttach(&message, bytes.data(), std::uint32_t(bytes.size()));
    remote->ReadState(&message, Now());
    ASSERT_FALSE(NetBufferFailed(&message));
    const Vec3 moved = remote->GetMatrix()->Translation();
    snaps += moved.x != held.x || moved.y != held.y || moved.z != held.z;
    remote->ApplyState();
    const bool localLaunched = local->rockets != localBefore, remoteLaunched = remote->rockets != remoteBefore;
    EXPECT_EQ(localLaunched, remoteLaunched) << "tick " << tick;
    launchesLocal += localLaunched, launchesRemote += remoteLaunched;
    local->FrameUpdate();
    remote->FrameUpdate();
    worst = std::max(worst, Vec3Length(local->GetMatrix()->Translation() - remote->GetMatrix()->Translation()));
  }
  EXPECT_EQ(snaps, 0);
  EXPECT_LT(worst, 1.0f);
  EXPECT_GE(launchesLocal, 15);
  EXPECT_EQ(launchesRemote, launchesLocal);
  EXPECT_EQ(local->state, 0);
  g_netGame = nullptr;
}

// A real bunker: on the lift the tick neither drives nor runs the weapons; the frame
// keeps the body at the lift's floor with the lift layout until the lift lets go.
TEST_F(AsvTest, OnTheLiftOnlyTheSoundTheSightingAndTheLaunchRun) {
  testsupport::BunkerSite site(0, {30.0f, kFlat, 30.0f});
  P(0).bunker = site.bunker;
  Asv* a = Add(new Asv(&P(0), 0));
  ASSERT_EQ(a->Activate(), a);
  EXPECT_EQ(a->sitsOn, site.bunker->handle);
  EXPECT_STREQ(a->GetInstance()->layout, "@1*t^>t");
  P(0).input.throttle = 1.0f;
  P(0).input.fireBits = 5;
  site.bunker->SetLift(0.5f);
  Tick(a);
  EXPECT_EQ(a->engineRpm, 0.0f);
  EXPECT_EQ(a->launcherState, kLauncherDown);
  EXPECT_EQ(a->fireRequest, 0);
  EXPECT_EQ(a->GetMatrix()->Translation().y, BunkerLiftHeight(site.bunker, a->BottomOffset()));
  // A launch left pending still leaves at the end of the tick.
  a->pendingBits = kAsvLaunchPending;
  Tick(a);
  EXPECT_EQ(a->rockets, 199);
  a->Detach();
  Ticks(a, 2);
  EXPECT_STREQ(a->GetInstance()->layout, "*t^>t");
  EXPECT_GT(a->engineRpm, 0.0f);
}

// The treads: w = 3.54 x yaw rate; left (-spin - w) x 20, right (w - spin) x 20 over
// the 125 ms frame; frames masked by 11; the left tread's blur marks both halves.
TEST_F(AsvTest, TheLeftTreadsBlurMarksBothHalves) {
  struct Row {
    const char* what;
    float spin, w;
    std::uint8_t byte;
  };
  const Row rows[] = {
      {"at rest", 0.0f, 0.0f, 0x00},
      // Left 14 (offset 1.75: frame 1, blurred), right 2 (0.25: frame 0).
      {"left fast", -0.4f, -0.3f, 0x98},
      // Left 2, right 14: no blur on either half.
      {"right fast", -0.4f, 0.3f, 0x01},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Asv* a = InPlay();
    a->spin = row.spin;
    a->yawRate = row.w / 3.54f;
    a->FrameUpdate();
    EXPECT_EQ(a->TreadByte(), row.byte);
    a->RemoveFromPlay();
  }
}

// The dying sequence by the last blow: up to major_explosion_points (30) burns,
// settles and blows apart at half the watch; more blows apart at once. Both leave a
// wreck at rest at the watch's end.
TEST_F(AsvTest, DyingByTheLastBlow) {
  struct Row {
    const char* what;
    int damage;
    std::uint8_t first, settled;
  };
  for (const Row& row : {Row{"exactly major", 30, 21, 23}, Row{"one more", 31, 31, 31}}) {
    SCOPED_TRACE(row.what);
    ExpectTrackedDying(row.damage, row.first, row.settled, 1.2f, kCountAsv);
  }
}

TEST_F(AsvTest, TheReserveLookAndPlaceAt) {
  Asv* a = Add(new Asv(&P(0), 0));
  P(0).vehiclesLeft[kCountAsv] = 0;
  a->RefreshReserveLook();
  EXPECT_EQ(a->BodyPart(), kAsvWreckPart);
  EXPECT_STREQ(a->GetInstance()->layout, "*");
  P(0).vehiclesLeft[kCountAsv] = 1;
  a->RefreshReserveLook();
  EXPECT_EQ(a->BodyPart(), kAsvIntactPart);
  EXPECT_STREQ(a->GetInstance()->layout, "*t^>t");
  a->PlaceAt(55.0f, 500.0f, 65.0f);
  EXPECT_FLOAT_EQ(a->GetMatrix()->Translation().y, kFlat + 10.0f);
}

TEST_F(AsvTest, RunningDryDestroysItByItsOwnDoing) {
  Asv* v = InPlay();
  v->fuel = 1e-7f;
  Tick(v);
  vehicletest::ExpectRanDryByItsOwnDoing(*v);
}

}  // namespace
}  // namespace vehicletest
