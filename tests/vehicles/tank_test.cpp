// The tank on a small flat map with a gentle slope: its drive and tracked physics
// through its own tick, its network record byte for byte, the reader's rules (new
// life, decades, the shot left from the last record, the snap distance), a replay
// pair that follows half a minute of driving and shooting, the gun's three modes, the
// shots and their ammunition, the track animation and the dying sequence.
#include "game/vehicles/tank/tank.h"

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
#include "game/vehicles/core/vehicle_settings.h"
#include "game/world/bases/bunker.h"
#include "game/world/objects/hulk.h"
#include "tests/support/fakes/bunker_site.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/field_fixture.h"

namespace vehicletest {
namespace {

constexpr float kFlat = 10.0f;  // level 110 stands at height 10
// A slope rising 2 per 10 along x from corner 12 to 16.
constexpr float kSlopeFrom = 120.0f;

// Model handles of the fake models.
constexpr ModelHandle kBody = 1, kTurret = 2, kGun = 3, kMarker = 4, kWheel = 5;
constexpr ModelHandle kWreck = kBody | (1 << 16);

constexpr float kDeg = 3.14159265f / 180.0f;

class TankTest : public VehicleFieldTest<Tank> {
 protected:
  void SetUp() override {
    VehicleFieldTest::SetUp();
    builder_.SetLevelRamp(12, 0, 16, 64, 110, 2);
    builder_.SetLevelRamp(17, 0, 20, 64, 118);
    ASSERT_NO_FATAL_FAILURE(BuildField());
    // The sample data's boxes: the body on the contact rectangle, 1.151 below the
    // origin; the wheel exactly 1 high.
    models_.Set(kBody, {{-2.1204f, -1.151f, -1.97f}, {2.1204f, 0.8f, 2.17f}});
    models_.Set(kWreck, {{-2.1204f, -1.151f, -1.97f}, {2.1204f, 1.0f, 2.17f}});
    models_.Set(kTurret, {{-1.25f, -0.3f, -1.3f}, {1.25f, 0.8f, 1.1f}});
    models_.Set(kGun, {{-1.3f, -0.2f, 0.0f}, {1.3f, 0.2f, 3.0f}});
    models_.Set(kMarker, {{-0.25f, -0.3f, -0.25f}, {0.25f, 0.15f, 0.25f}});
    models_.Set(kWheel, {{-0.2f, -0.5f, -0.5f}, {0.2f, 0.5f, 0.5f}});
    WorldSection_obj_tank& k = g_worldSettings.obj_tank;
    k.model_body = kBody, k.model_turret = kTurret, k.model_gun = kGun, k.model_marker = kMarker;
    g_worldSettings.obj_jeep.model_wheel = kWheel;
    k.gun_pitch_min = -15.0f * kDeg;
    k.gun_pitch_max = 15.0f * kDeg;
    player_ = Control(0);
  }
};

TEST_F(TankTest, ConstructionTakesTheContactPointsAndTheJeepsWheel) {
  Tank* t = Add(new Tank(&P(0), 0));
  const WorldSection_obj_tank& k = g_worldSettings.obj_tank;
  // Left front, middle, rear, then right rear, middle, front.
  const Vec3 points[6] = {{k.base_min_x, -1.151f, k.base_max_z}, {k.base_min_x, -1.151f, 0},
                          {k.base_min_x, -1.151f, k.base_min_z}, {k.base_max_x, -1.151f, k.base_min_z},
                          {k.base_max_x, -1.151f, 0},           {k.base_max_x, -1.151f, k.base_max_z}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(t->body.contactPoints[i].x, points[i].x) << i;
    EXPECT_EQ(t->body.contactPoints[i].y, points[i].y) << i;
    EXPECT_EQ(t->body.contactPoints[i].z, points[i].z) << i;
  }
  EXPECT_EQ(t->wheelDiameter, 1.0f);
  // The body box grown by the turret box 1.1 up: its top 1.1 + 0.8.
  EXPECT_FLOAT_EQ(t->box.max.y, 1.9f);
  EXPECT_EQ(t->box.min.y, -1.151f);
  EXPECT_STREQ(t->GetInstance()->layout, "*t(t)^>t");
  EXPECT_EQ(t->instance.marker, &g_tankClass.markerPart);
  EXPECT_FLOAT_EQ(g_tankClass.gunMidpoint.z, 2.9f);
  EXPECT_EQ(g_tankClass.gunMidpoint.x, 0.0f);
  // 177820 / 9.8
  EXPECT_FLOAT_EQ(t->VehicleMass(), 18144.898f);
  // The body's lowest point 1.151 below the origin, plus the adjustment 0.35.
  EXPECT_FLOAT_EQ(t->BottomOffset(), 1.501f);

  // In the no-teams mode there is no marker.
  game_->info.mode |= kGameNoTeams;
  Tank* plain = Add(new Tank(&P(1), 1));
  EXPECT_STREQ(plain->GetInstance()->layout, "*t(t)");
  EXPECT_STREQ(g_tankClass.liftLayout, "@1*t(t)");
}

TEST_F(TankTest, TheWheelDiameterComesFromTheJeepsWheelModel) {
  struct Row {
    const char* what;
    ModelBox wheel;
    float diameter;
    bool error;
  };
  const Row rows[] = {
      {"two high", {{-0.2f, -1.0f, -1.0f}, {0.2f, 1.0f, 1.0f}}, 2.0f, false},
      {"flat: the built-in", {{-0.2f, 0.0f, -0.5f}, {0.2f, 0.0f, 0.5f}}, 1.0f, true},
      // A module that knows no boxes answers all zero: nothing to say.
      {"not known: the built-in", {{0, 0, 0}, {0, 0, 0}}, 1.0f, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testsupport::ClearConsoleLines();
    models_.Set(kWheel, row.wheel);
    Tank* t = Add(new Tank(&P(0), g_roster.count));
    EXPECT_EQ(t->wheelDiameter, row.diameter);
    EXPECT_EQ(t->wheelDiameterInv, 1.0f / row.diameter);
    EXPECT_EQ(testsupport::ConsoleText().find("ERROR: The wheel of obj_jeep.model_wheel") != std::string::npos,
              row.error);
  }
}

TEST_F(TankTest, AnEqualGunPitchRangeIsRefusedForTheBuiltInOne) {
  g_worldSettings.obj_tank.gun_pitch_min = g_worldSettings.obj_tank.gun_pitch_max = 15.0f * kDeg;
  Add(new Tank(&P(0), 0));
  EXPECT_LT(g_worldSettings.obj_tank.gun_pitch_min, g_worldSettings.obj_tank.gun_pitch_max);
  EXPECT_FLOAT_EQ(g_worldSettings.obj_tank.gun_pitch_min, -15.0f * kDeg);
  EXPECT_NE(testsupport::ConsoleText().find("ERROR: The settings obj_tank.gun_pitch_min"), std::string::npos);
}

TEST_F(TankTest, ActivationRefusesADriverBeforeAskingTheLift) {
  Tank* first = InPlay();
  Tank* second = Add(new Tank(&P(0), 1));
  EXPECT_EQ(second->Activate(), nullptr);
  EXPECT_EQ(second->Launch(nullptr), nullptr);
  EXPECT_FALSE(second->activeLink.linked());
  EXPECT_EQ(P(0).currentVehicle, first);
  // A lift that is busy (none here) keeps the tank out of play.
  EXPECT_EQ(Add(new Tank(&P(1), 2))->Activate(), nullptr);
  EXPECT_EQ(P(1).currentVehicle, nullptr);
}

// A real bunker at (30, 10, 30): the tank stands on its lift, follows its height and
// shows the lift layout until the rise lets it go.
TEST_F(TankTest, ActivationRidesTheBunkersLift) {
  testsupport::BunkerSite site(0, {30.0f, kFlat, 30.0f});
  testsupport::BunkerSite other(2, {30.0f, kFlat, 90.0f});
  P(0).bunker = P(1).bunker = site.bunker;
  P(2).bunker = other.bunker;
  Tank* t = Add(new Tank(&P(0), 0));
  ASSERT_EQ(t->Activate(), t);
  EXPECT_EQ(site.bunker->liftState, kLiftRaiseRequested);
  EXPECT_EQ(site.bunker->liftVehicle, t->handle);
  EXPECT_EQ(t->sitsOn, site.bunker->handle);
  EXPECT_STREQ(t->GetInstance()->layout, "@1*t(t)^>t");
  const float onLift = BunkerLiftHeight(site.bunker, t->BottomOffset());
  EXPECT_EQ(t->GetMatrix()->Translation().y, onLift);
  EXPECT_EQ(t->GetMatrix()->Translation().x, 30.0f);
  // The lift is busy: the next tank (another participant's) stays out.
  Tank* refused = Add(new Tank(&P(1), 1));
  EXPECT_EQ(refused->Activate(), nullptr);
  EXPECT_EQ(P(1).currentVehicle, nullptr);
  // A participant that drives already is refused before its idle lift is asked.
  InPlay(2, 50.0f, 90.0f);
  EXPECT_EQ(Add(new Tank(&P(2), 3))->Activate(), nullptr);
  EXPECT_EQ(other.bunker->liftState, kLiftIdle);

  // On the lift nothing drives it: it keeps its place (and the lift's height).
  P(0).input.throttle = 1.0f;
  site.bunker->SetLift(0.5f);
  Tick(t);
  EXPECT_EQ(t->GetMatrix()->Translation().z, 30.0f);
  EXPECT_EQ(t->GetMatrix()->Translation().y, BunkerLiftHeight(site.bunker, t->BottomOffset()));
  EXPECT_EQ(t->engineRpm, 0.0f);
  // Let go at the top: the normal layout, and it drives.
  t->Detach();
  Ticks(t, 2);
  EXPECT_STREQ(t->GetInstance()->layout, "*t(t)^>t");
  EXPECT_GT(t->engineRpm, 0.0f);
}

TEST_F(TankTest, ALaunchStartsANewLife) {
  Tank* t = InPlay();
  t->hitPoints = 3, t->shells = 7, t->gunPitch = 0.2f, t->state = 21, t->deathTime = 100, t->pendingBits = 1;
  t->fuel = 0.2f;
  t->SelectBodyPart(kTankWreckPart);
  t->RemoveFromPlay();
  ASSERT_EQ(t->Launch(nullptr), t);
  EXPECT_EQ(t->hitPoints, 20);
  EXPECT_EQ(t->prevHitPoints, 0);
  EXPECT_EQ(t->shells, 255);
  EXPECT_EQ(t->gunPitch, 0.0f);
  EXPECT_EQ(t->state, 0);
  EXPECT_EQ(t->deathTime, -1);
  EXPECT_EQ(t->pendingBits, 0);
  EXPECT_EQ(t->fuel, 1.0f);
  EXPECT_EQ(t->BodyPart(), kTankIntactPart);
  EXPECT_EQ(t->lastAimTime, Now());
  EXPECT_EQ(t->contactFraction, 1.0f);
  EXPECT_EQ(P(0).currentVehicle, t);
}

// The drive and the tracked physics through the tank's own tick, from rest on flat
// ground just off the lift (full contact and grip, level), with one frame per tick of
// 125 ms. rpm_ramp 0.8, torque 15, speed_max 20.12, wheel diameter 1, friction_rolling
// 0.08, the jeep's friction_gravity -9.81.
TEST_F(TankTest, PhysicsTable) {
  // Throttle 1: the engine ramps by (1 - r) x 0.8 x 0.125, so r = 1 - 0.9^n: 0.1 after
  // one tick, 1 - 0.9^8 = 0.569533 after eight. The first spin: (0.1 + 0.5)^2 x 15 =
  // 5.4 of torque, less the rolling friction 0.08 x 9.81 = 0.7848, over 0.125 s:
  // 4.6152 x 0.125 = 0.5769.
  {
    Tank* t = InPlay();
    P(0).input.throttle = 1.0f;
    Tick(t);
    EXPECT_FLOAT_EQ(t->engineRpm, 0.1f);
    EXPECT_NEAR(t->spin, 0.5769f, 1e-4f);
    Ticks(t, 7);
    EXPECT_NEAR(t->engineRpm, 0.569533f, 1e-6f);
    EXPECT_EQ(t->state, 0);
    EXPECT_GT(t->speed, 0.0f);
    EXPECT_GT(t->GetMatrix()->Translation().z, 60.0f);
    t->RemoveFromPlay();
  }
  // Turning at x = 1 at rest: the spin stays 0, so the drive leaves no yaw, and the yaw
  // rate approaches turn_max (45 degrees) at turn_accel 270 degrees a second: 33.75
  // degrees a second after every tick; each frame turns the body by it x 0.125 s, so
  // four ticks turn it 4 x 33.75 x 0.125 = 16.875 degrees to the right (+x).
  {
    Tank* t = InPlay(0, 80.0f, 60.0f);
    P(0).input.throttle = 0.0f;
    P(0).input.x = 1.0f;
    Ticks(t, 4);
    EXPECT_NEAR(t->yawRate, 33.75f * kDeg, 1e-5f);
    const Vec3 forward = t->GetMatrix()->Row(2);
    EXPECT_NEAR(std::atan2(forward.x, forward.z), 16.875f * kDeg, 1e-4f);
    EXPECT_EQ(t->spin, 0.0f);
    P(0).input.x = 0.0f;
    t->RemoveFromPlay();
  }
  // Braking to rest: two seconds at full throttle, then the throttle back to 0. The
  // throttle's spin is then 0, so brake_friction 40 (at most 1 x 40 a second) and the
  // rolling friction take the spin down to exactly 0 and hold it there; the tracks no
  // longer drive and the ground friction stops the body.
  {
    Tank* t = InPlay(0, 50.0f, 20.0f);
    P(0).input.throttle = 1.0f;
    Ticks(t, 16);
    EXPECT_GT(t->spin, 5.0f);
    P(0).input.throttle = 0.0f;
    Ticks(t, 40);
    EXPECT_EQ(t->spin, 0.0f);
    EXPECT_EQ(t->engineRpm, 0.0f);
    EXPECT_LT(Vec3Length(t->velocity), 0.05f);
    const float z = t->GetMatrix()->Translation().z;
    Ticks(t, 8);
    EXPECT_NEAR(t->GetMatrix()->Translation().z, z, 0.02f);
    t->RemoveFromPlay();
  }
  // A slope rising 2 per 10 along +x: the six points find its normal (-2, 10, 0) / |.|
  // = (-0.19612, 0.98058, 0) (divided by the contact share 1.002 x 6), and the tank
  // standing across it slides down toward -x.
  {
    const float x = kSlopeFrom + 20.0f;  // 4 above the flat
    Tank* t = InPlay(0, x, 60.0f, kFlat + 4.0f);
    Tick(t);
    EXPECT_NEAR(t->groundNormal.x / t->groundNormal.y, -0.2f, 1e-4f);
    Ticks(t, 8);
    EXPECT_LT(t->GetMatrix()->Translation().x, x);
    EXPECT_EQ(t->state, 0);
    t->RemoveFromPlay();
  }
  // A landing on the roof, slowly: the contact pass takes twice the strength and sets
  // state 10; the same tick's dying step starts the burning (state 11) at this time.
  {
    Tank* t = InPlay(0, 50.0f, 90.0f);
    Mat34 m = kMat34Identity;
    m[0] = m[4] = -1.0f;
    m.SetTranslation({50.0f, kFlat + 1.0f - t->wheelOffset, 90.0f});
    *t->bodyMatrix = m;
    t->contactFraction = 0.0f;
    t->trueVelocity = t->velocity = {0.0f, -8.0f, 0.0f};
    Tick(t);
    EXPECT_EQ(t->state, 11);
    EXPECT_EQ(t->deathTime, Now());
    EXPECT_LE(t->hitPoints, 0);
  }
}

// Packs the tank's record into a tick message and answers the state bytes.
std::vector<std::uint8_t> Record(Tank* t) {
  NetBufferBegin(&g_GameBuffer, 14);
  TickRecordsBegin();
  t->WriteState(&g_GameBuffer);
  const std::uint8_t* bytes = g_GameBuffer.begin;
  const std::uint32_t length = NetBufferLength(&g_GameBuffer);
  return std::vector<std::uint8_t>(bytes + 4, bytes + length);
}

TEST_F(TankTest, TheRecordHoldsTheseBytes) {
  const float turnMax = g_worldSettings.obj_tank.turn_max;
  struct Row {
    const char* what;
    Vec3 velocity;
    float yawRate, gunPitch;
    bool fire;
    std::vector<std::uint8_t> bytes;
  };
  const Row rows[] = {
      // State 0; x 100.5, y 20.25, z -30.125 in 16.8 (0x006480, 0x001440, 0xFFE1E0);
      // the identity as w 127; yaw 0 gives trunc(127.5); no velocity (a zero length);
      // no shot; pitch 0 the middle of -15..15 degrees, trunc(127.5).
      {"at rest",
       {0, 0, 0},
       0.0f,
       0.0f,
       false,
       {0x00, 0x80, 0x64, 0x00, 0x40, 0x14, 0x00, 0xE0, 0xE1, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x7F, 0x00, 0x00, 0x00,
        0x7F}},
      // 10 along +z: length trunc(10 x 127.998) = 1279 (0x04FF), pitch and heading 0;
      // a yaw rate twice turn_max held to 255 (it used to wrap to 0xFE); the shot;
      // a pitch above the range sent as its top.
      {"moving and firing",
       {0, 0, 10},
       2.0f * turnMax,
       1.0f,
       true,
       {0x00, 0x80, 0x64, 0x00, 0x40, 0x14, 0x00, 0xE0, 0xE1, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x04, 0x00,
        0x00, 0x00, 0x01, 0xFF}},
      // Twice -turn_max held to 0 (it used to wrap to 0x81); below the range: 0.
      {"turning back hard", {0, 0, 0}, -2.0f * turnMax, -1.0f, false,
       {0x00, 0x80, 0x64, 0x00, 0x40, 0x14, 0x00, 0xE0, 0xE1, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00}},
  };
  Tank* t = InPlay();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    *t->bodyMatrix = kMat34Identity;
    t->bodyMatrix->SetTranslation({100.5f, 20.25f, -30.125f});
    t->velocity = row.velocity;
    t->yawRate = row.yawRate;
    t->gunPitch = row.gunPitch;
    t->gunPitchRate = 0.0f;
    t->pendingBits = row.fire ? kTankFirePending : 0;
    const std::vector<std::uint8_t> bytes = Record(t);
    EXPECT_EQ(bytes, row.bytes);
    EXPECT_EQ(bytes.size(), row.velocity.z == 0.0f ? kTankStateBytesAtRest : kTankStateBytesMoving);
  }
}

// A remote tank of participant 2 (same team, no controller) in play, and a record
// built from a local tank's fields.
class TankRecordTest : public TankTest {
 protected:
  void SetUp() override {
    TankTest::SetUp();
    remote_ = InPlay(2, 100.0f, 60.0f);
    source_ = InPlay(0, 100.0f, 60.0f);
  }
  // The source's record with the state byte s, read by the remote at this time.
  void Send(std::uint8_t s) {
    source_->state = s;
    std::vector<std::uint8_t> bytes = Record(source_);
    NetMessageBuffer in;
    NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
    remote_->ReadState(&in, Now());
  }
  Tank* remote_ = nullptr;
  Tank* source_ = nullptr;
};

TEST_F(TankRecordTest, TheStateFollowsTheSenderByDecade) {
  struct Row {
    std::uint8_t local, received, after;
  };
  const Row rows[] = {
      {0, 0, 0},    {0, 10, 10},  {0, 31, 31},  // alive: the sender's state
      {11, 10, 11}, {12, 11, 12}, {21, 20, 21},  // same decade: the own step
      {11, 20, 20}, {21, 31, 31}, {13, 23, 23},  // another decade: the sender's
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.local) + " receiving " + std::to_string(row.received));
    remote_->state = row.local;
    Send(row.received);
    EXPECT_EQ(remote_->state, row.after);
  }
}

TEST_F(TankRecordTest, ANewLifeOnTheSenderTakesTheDyingTankOutAndAdvancesItsHandle) {
  // A dying tank: out of play, its handle advanced (by its removal and once more).
  remote_->state = 13;
  const ObjectHandle before = remote_->handle;
  Send(0);
  EXPECT_EQ(remote_->handle, before + 2 * 0x800);
  EXPECT_EQ(P(2).currentVehicle, nullptr);
  // The lift (none here) refuses the new life, so the tank stays out.
  EXPECT_FALSE(remote_->activeLink.linked());
  // Out of play at the last generation: it wraps to 1.
  remote_->handle = (remote_->handle & kObjectHandleSlotMask) | kObjectHandleGenerationMask;
  Send(0);
  EXPECT_EQ(remote_->handle >> 11, 1u);
}

TEST_F(TankRecordTest, TheRemoteSnapsOnlyBeyondTheNetDistance) {
  struct Row {
    float dx;
    bool snaps;
  };
  // 48 exactly stays; 48 + 1/256 (the next 16.8 step) snaps.
  for (const Row& row : {Row{48.0f, false}, Row{48.00390625f, true}}) {
    SCOPED_TRACE(row.dx);
    remote_->bodyMatrix->SetTranslation({100.0f, 11.151f, 60.0f});
    source_->bodyMatrix->SetTranslation({100.0f + row.dx, 11.151f, 60.0f});
    source_->velocity = Vec3{};
    Send(0);
    EXPECT_EQ(remote_->GetMatrix()->Translation().x, row.snaps ? 100.0f + row.dx : 100.0f);
    EXPECT_EQ(remote_->recvPosition.x, 100.0f + row.dx);
  }
}

TEST_F(TankRecordTest, AShotLeftFromTheLastRecordFiresFirstFromItsPitch) {
  source_->gunPitch = 0.1f;
  source_->pendingBits = kTankFirePending;
  Send(0);
  const float firstPitch = remote_->recvGunPitch;
  EXPECT_NE(remote_->pendingBits & kTankFirePending, 0);
  EXPECT_EQ(remote_->shells, 255);
  source_->gunPitch = -0.2f;
  source_->pendingBits = 0;
  Send(0);
  EXPECT_EQ(remote_->shells, 253);
  EXPECT_EQ(remote_->gunPitch, firstPitch);
  EXPECT_EQ(remote_->pendingBits & kTankFirePending, 0);
  EXPECT_NE(remote_->recvGunPitch, firstPitch);
}

TEST_F(TankRecordTest, ABadRecordChangesNothing) {
  source_->velocity = {0, 0, 10};
  std::vector<std::uint8_t> bytes = Record(source_);
  remote_->state = 0;
  const Vec3 before = remote_->recvPosition;
  for (std::size_t cut : {std::size_t(0), std::size_t(5), bytes.size() - 1}) {
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    NetMessageBuffer in;
    NetBufferAttach(&in, part.data(), std::uint32_t(part.size()));
    remote_->ReadState(&in, Now());
    EXPECT_TRUE(NetBufferFailed(&in)) << cut;
  }
  bytes[0] = 5;  // no tank state
  NetMessageBuffer in;
  NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
  remote_->ReadState(&in, Now());
  EXPECT_TRUE(NetBufferFailed(&in));
  EXPECT_EQ(remote_->state, 0);
  EXPECT_EQ(remote_->recvPosition.x, before.x);
  EXPECT_NE(testsupport::ConsoleText().find("ERROR: Net: a bad state record of vehicle"), std::string::npos);
}

// Half a minute of driving in a network game: throttle, steering and the gun change
// every few seconds and the driver fires every second. The remote copy replays the
// records and must stay within net_dist of the local tank without ever being snapped,
// and fire the same shots in the same ticks from the same pitch.
TEST_F(TankTest, TheReplayPairFollowsHalfAMinuteOfDriving) {
  g_netGame = reinterpret_cast<NetGameSession*>(game_);  // only tested for null
  Tank* local = InPlay(0, 400.0f, 320.0f);
  Tank* remote = InPlay(2, 400.0f, 320.0f);
  P(0).gunMode = 1;
  int shotsLocal = 0, shotsRemote = 0, snaps = 0;
  float worst = 0.0f;
  for (int tick = 0; tick < 240; ++tick) {
    const int second = tick / 8;
    ParticipantInput& in = P(0).input;
    in.throttle = second % 10 < 7 ? 1.0f : -0.5f;
    in.x = second % 6 < 2 ? 0.0f : (second % 6 < 4 ? 0.6f : -0.8f);
    in.y = second % 5 < 2 ? 0.7f : -0.5f;
    in.fireBits = tick % 8 == 0 ? 3u : 0u;
    g_worldSettings.gameTimeMs += 125;
    const int localBefore = local->shells, remoteBefore = remote->shells;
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
    const bool localFired = local->shells != localBefore, remoteFired = remote->shells != remoteBefore;
    EXPECT_EQ(localFired, remoteFired) << "tick " << tick;
    if (localFired && remoteFired) EXPECT_NEAR(local->gunPitch, remote->gunPitch, 1e-6f) << "tick " << tick;
    shotsLocal += localFired, shotsRemote += remoteFired;
    local->FrameUpdate();
    remote->FrameUpdate();
    worst = std::max(worst, Vec3Length(local->GetMatrix()->Translation() - remote->GetMatrix()->Translation()));
  }
  EXPECT_EQ(snaps, 0);
  // Well within net_dist (48): the replay follows to a fraction of a unit.
  EXPECT_LT(worst, 1.0f);
  EXPECT_EQ(shotsLocal, 30);
  EXPECT_EQ(shotsRemote, 30);
  EXPECT_EQ(local->state, 0);
  // The tank went somewhere.
  EXPECT_GT(Vec3Length(local->GetMatrix()->Translation() - Vec3{400.0f, 11.151f, 320.0f}), 50.0f);
  g_netGame = nullptr;
}

TEST_F(TankTest, TheGunAimsInItsThreeModes) {
  const float speed = 45.0f * kDeg, max = 15.0f * kDeg;
  Tank* t = InPlay();
  // Position mode: the target pitch from the stick, reached at 45 degrees a second.
  P(0).gunMode = 0;
  P(0).input.y = 1.0f;
  t->GunControl();
  EXPECT_FLOAT_EQ(t->gunPitchRate, speed);
  t->gunPitch = max - 0.01f;
  t->GunControl();
  EXPECT_NEAR(t->gunPitchRate, 0.01f * 8.0f, 1e-6f);
  P(0).input.y = -0.5f;
  t->gunPitch = -7.5f * kDeg + 0.001f;
  t->GunControl();
  EXPECT_NEAR(t->gunPitchRate, -0.008f, 1e-5f);
  // Rate mode: (y - 0.1) x 45 / 0.9 degrees a second, held to the range.
  P(0).gunMode = 1;
  P(0).input.y = 0.55f;
  t->gunPitch = 0.0f;
  t->GunControl();
  EXPECT_FLOAT_EQ(t->gunPitchRate, 0.5f * speed);
  EXPECT_EQ(t->lastAimTime, Now());
  t->gunPitch = 0.2f;
  P(0).input.y = 1.0f;
  t->GunControl();
  EXPECT_FLOAT_EQ(t->gunPitchRate, (max - 0.2f) * 8.0f);
  // The computer player's gun moves itself.
  ComputerPlayer cp(3);
  cp.participant = &P(0);
  g_computerPlayer = &cp;
  t->gunPitch = 0.0f;
  t->GunControl();
  EXPECT_FLOAT_EQ(t->gunPitch, speed * 0.125f);
  EXPECT_EQ(t->gunPitchRate, 0.0f);
  g_computerPlayer = nullptr;
}

TEST_F(TankTest, TheGunRecentresOnlyWhileDrivingWithTheStickLeftAlone) {
  struct Row {
    const char* what;
    float throttle;
    float after;
  };
  // 12.5 s without aiming: at 12.625 s the pitch moves 45 x 0.125 = 5.625 degrees
  // toward level (0.2 - 0.0982); standing with the throttle in the band never does.
  for (const Row& row : {Row{"driving", 1.0f, 0.2f - 5.625f * kDeg}, Row{"standing", 0.05f, 0.2f}}) {
    SCOPED_TRACE(row.what);
    Tank* t = InPlay();
    P(0).gunMode = 1;
    P(0).input.y = 0.05f;
    P(0).input.throttle = row.throttle;
    t->gunPitch = 0.2f;
    t->lastAimTime = Now();
    const std::int32_t start = Now();
    for (int i = 0; i < 100; ++i) {
      g_worldSettings.gameTimeMs += 125;
      t->GunControl();
    }
    EXPECT_EQ(Now() - start, 12500);
    EXPECT_EQ(t->gunPitch, 0.2f);
    g_worldSettings.gameTimeMs += 125;
    t->GunControl();
    EXPECT_NEAR(t->gunPitch, row.after, 1e-6f);
    t->RemoveFromPlay();
  }
}

TEST_F(TankTest, ShotsUseTwoShellsKickTheVelocityAndWaitTheFireSpeed) {
  struct Row {
    const char* what;
    std::int16_t shells;
    bool unlimited;
    std::int16_t after;
    bool fires;
  };
  const Row rows[] = {
      {"a full tank", 255, false, 253, true},
      {"the last shell still fires both", 1, false, 0, true},
      {"unlimited ammunition", 3, true, 3, true},
      {"unlimited, the last shell", 1, true, 0, true},
      {"none left: a click", 0, false, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Tank* t = InPlay();
    Tank* twin = InPlay(2, 50.0f, 90.0f);
    game_->unlimitedAmmo = row.unlimited ? 1 : 0;
    t->shells = row.shells;
    P(0).input.fireBits = 1;
    g_worldSettings.gameTimeMs += 125;
    t->TickUpdate();
    twin->TickUpdate();
    EXPECT_EQ(t->shells, row.after);
    EXPECT_EQ(t->pendingBits & kTankFirePending, 0);
    // Fired in the same tick, without a network game; the next shot waits 500 ms, a
    // click 1000 ms.
    EXPECT_EQ(t->nextFireTime, Now() + (row.fires ? 500 : 1000));
    // The recoil: 1.5 back along the level barrel, on the mean velocity only.
    EXPECT_NEAR(t->velocity.z - twin->velocity.z, row.fires ? -1.5f : 0.0f, 1e-5f);
    EXPECT_NEAR(t->trueVelocity.z - twin->trueVelocity.z, 0.0f, 1e-6f);
    t->RemoveFromPlay();
    twin->RemoveFromPlay();
  }
  game_->unlimitedAmmo = 0;
}

TEST_F(TankTest, TheFiringSoundFollowsTheMuzzlesMidpoint) {
  Tank* t = InPlay();
  float at[3] = {};
  EXPECT_EQ(TankGunSoundPosition(at, reinterpret_cast<void*>(std::uintptr_t(t->handle))), 1);
  EXPECT_FLOAT_EQ(at[0], 50.0f);
  EXPECT_FLOAT_EQ(at[2], 62.9f);
  t->RemoveFromPlay();  // a stale handle
  EXPECT_EQ(TankGunSoundPosition(at, reinterpret_cast<void*>(std::uintptr_t(t->handle - 0x800))), 0);
}

TEST_F(TankTest, RearmAndGauges) {
  Tank* t = InPlay();
  t->shells = 100;
  // 1 s at shell_speed 10.
  EXPECT_EQ(t->Rearm(1.0f, 0), 1);
  EXPECT_EQ(t->shells, 110);
  EXPECT_EQ(t->Rearm(100.0f, 0), 1);
  EXPECT_EQ(t->shells, 255);
  EXPECT_EQ(t->Rearm(1.0f, 0), 0);
  EXPECT_EQ(t->shells, 255);
  t->hitPoints = 5;
  EXPECT_FLOAT_EQ(t->GaugeValue(4), 0.25f);
  t->shells = 51;
  EXPECT_FLOAT_EQ(t->GaugeValue(6), 0.2f);
  EXPECT_EQ(t->GaugeValue(0), 1.0f);
}

// The tracks: f = (2.1204 - -2.1204) x yaw rate; left (-spin - f) x 10, right
// (f - spin) x 10 units a second over the 125 ms frame; the frame number masked by 11,
// the blur bit 8 beyond +-12.
TEST_F(TankTest, TheTracksRunAndBlurBySpinAndTurn) {
  struct Row {
    const char* what;
    float spin, yawRate;
    std::uint8_t byte;
  };
  const Row rows[] = {
      {"at rest", 0.0f, 0.0f, 0x00},
      // -10 a second: phase -1.25, frame -1 AND 11 = 11 on both.
      {"rolling slowly", 1.0f, 0.0f, 0xBB},
      // -20: phase -2.5, frame -2 AND 11 = 10, blurred (8 is in 10 already).
      {"rolling fast", 2.0f, 0.0f, 0xAA},
      // f = 4.2408 x 0.5 = 2.1204: left -21.204 (phase -2.65, frame 10, blur), right
      // +21.204 (phase 2.65, frame 2, blur 8: 10).
      {"turning on the spot", 0.0f, 0.5f, 0xAA},
      // f = 4.2408 x 0.1: left -4.24 (phase -0.53, frame 0), right 4.24 (0.53, 0).
      {"turning slowly", 0.0f, 0.1f, 0x00},
      // Reverse at 0.5: +5 a second, phase 0.625: frame 0.
      {"backing", -0.5f, 0.0f, 0x00},
      // Reverse at 1.6: +16, phase 2, blurred: 2 OR 8.
      {"backing fast", -1.6f, 0.0f, 0xAA},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Tank* t = InPlay();
    t->spin = row.spin;
    t->yawRate = row.yawRate;
    t->FrameUpdate();
    EXPECT_EQ(t->TreadByte(), row.byte);
    EXPECT_EQ(t->BodyPart(), kTankIntactPart);
    t->RemoveFromPlay();
  }
}

// The dying sequence by how the tank lost its hit points in a tick: up to 30 a minor
// explosion that burns, settles and blows apart at half the watch time; more a major
// one that blows apart at once. Both leave play at the watch time, at rest leaving a
// wreck that lies still.
TEST_F(TankTest, DyingBurnsOutBlowsApartAndLeavesPlayAtTheWatchTime) {
  struct Row {
    const char* what;
    int damage;
    std::uint8_t first, settled;
  };
  for (const Row& row : {Row{"minor", 20, 21, 23}, Row{"major", 60, 31, 31}}) {
    SCOPED_TRACE(row.what);
    ExpectTrackedDying(row.damage, row.first, row.settled, 1.0f, kCountTank);
  }
}

// The wreck by how the tank ends at the watch time: in the air it tumbles on with its
// motion, still rolling on the ground it leaves none.
TEST_F(TankTest, TheWreckDependsOnTheMotionAtTheEnd) {
  struct Row {
    const char* what;
    Vec3 lift, velocity;
    bool wreck;
  };
  const Row rows[] = {
      {"in the air", {0, 20, 0}, {3, 0, 5}, true},
      {"rolling on", {0, 0, 0}, {0, 0, 15}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Tank* t = InPlay();
    t->hitPoints = -100;
    Tick(t);
    ASSERT_EQ(t->state, 31);
    while (Now() - t->deathTime < 4000 - 125) Tick(t);
    t->bodyMatrix->SetTranslation(t->GetMatrix()->Translation() + row.lift);
    t->velocity = t->trueVelocity = row.velocity;
    t->spin = row.velocity.z;
    Tick(t);
    EXPECT_FALSE(t->activeLink.linked());
    ASSERT_EQ(g_hulks.active.Count(), row.wreck ? 1u : 0u);
    if (row.wreck) {
      const Hulk* wreck = g_hulks.active.FirstOwner<Hulk>();
      EXPECT_EQ(wreck->mode, kHulkTumbling);
      EXPECT_GT(wreck->velocity.z, 0.0f);
      g_hulks.active.FirstOwner<Hulk>()->RemoveFromPlay();
    }
  }
}

TEST_F(TankTest, TheReserveLookShowsAWreckWhenNoTankIsLeft) {
  Tank* t = Add(new Tank(&P(0), 0));
  P(0).vehiclesLeft[kCountTank] = 0;
  t->RefreshReserveLook();
  EXPECT_EQ(t->BodyPart(), kTankWreckPart);
  EXPECT_STREQ(t->GetInstance()->layout, "*");
  P(0).vehiclesLeft[kCountTank] = 1;
  t->RefreshReserveLook();
  EXPECT_EQ(t->BodyPart(), kTankIntactPart);
  EXPECT_STREQ(t->GetInstance()->layout, "*t(t)^>t");
}

TEST_F(TankTest, RunningDryDestroysItByItsOwnDoing) {
  Tank* v = InPlay();
  v->fuel = 1e-7f;
  Tick(v);
  vehicletest::ExpectRanDryByItsOwnDoing(*v);
}

}  // namespace
}  // namespace vehicletest
