// The jeep on a flat field with deep water to the east: construction and its boxes,
// the engine start, the drive on its springs (full throttle, full lock, jumps: the body
// must stay upright), floating on swollen wheels, the gun's record byte, the flag bits
// of its record, the FUBAR bomb jeep, gauges and rearming, the dying timeline, the two
// barrels, a replay pair with flag, horn and shots, and bad records.
#include "game/vehicles/jeep/jeep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "game/app/app.h"
#include "game/app/game_commands.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/players/session/session.h"
#include "game/world/bases/flag.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/hulk.h"
#include "game/world/objects/object_table.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/field_fixture.h"

namespace vehicletest {
namespace {

constexpr ModelHandle kBody = 1, kGun = 2, kWheel = 3, kMarker = 4, kBomb = 5, kFlagModel = 6;
constexpr ModelHandle kWreck = kBody | (1 << 16);
// The shore slopes down from x 360 (3 levels a cell) to deep water (ground at -5)
// from x 410 on.
constexpr float kWaterX = 400.0f;

const WorldSection_obj_jeep& K() { return g_worldSettings.obj_jeep; }

class JeepTest : public VehicleFieldTest<Jeep> {
 protected:
  void SetUp() override {
    VehicleFieldTest::SetUp();
    builder_.SetLevelRamp(36, 0, 40, 64, 110, -3);
    builder_.SetLevelRamp(41, 0, 64, 64, 95);
    ASSERT_NO_FATAL_FAILURE(BuildField());
    // The sample data's boxes: the body (intact and wreck), the twin gun, the wheel
    // 1.0 high, 0.4 wide and 1.0 long.
    models_.Set(kBody, {{-1.0f, -0.4f, -2.2f}, {1.0f, 1.2f, 2.2f}});
    models_.Set(kWreck, {{-1.0f, -0.4f, -2.2f}, {1.0f, 0.8f, 2.2f}});
    models_.Set(kGun, {{-0.2f, -0.1f, -0.2f}, {0.2f, 0.2f, 1.0f}});
    models_.Set(kWheel, {{-0.2f, -0.5f, -0.5f}, {0.2f, 0.5f, 0.5f}});
    models_.Set(kMarker, {{-0.25f, -0.15f, -0.25f}, {0.25f, 0.15f, 0.25f}});
    models_.Set(kBomb, {{-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f}});
    for (std::uint32_t f = 0; f < 3; ++f) models_.Set(ModelHandle(kFlagModel | f << 16), {{-0.1f, 0, -0.1f}, {0.1f, 3, 1.5f}});
    WorldSection_obj_jeep& k = g_worldSettings.obj_jeep;
    k.model_body = kBody, k.model_gun = kGun, k.model_wheel = kWheel, k.model_marker = kMarker;
    g_worldSettings.obj_mortar.bomb_model = kBomb;
    g_worldSettings.obj_flag.model = kFlagModel;
    player_ = Control(0);
    g_fubarJeep = 0;
  }
  void TearDown() override {
    g_fubarJeep = 0;
    FreeAllObjects();
    VehicleFieldTest::TearDown();
  }

  // A jeep of the participant standing at rest on the ground at (x, z), heading +z.
  Jeep* Standing(int colour = 0, float x = 50.0f, float z = 60.0f, float ground = kFieldHeight) {
    Jeep* j = InPlay(colour, x, z, ground);
    j->bodyMatrix->SetTranslation({x, ground + 0.5f + K().wheel_rest_spring + j->wheelOffset, z});
    for (float& h : j->body.contactHeights) h = ground + 0.5f;
    return j;
  }
  // The engine started: ticks at throttle 0 until the jeep runs (state 2).
  static void Started(Jeep* j) {
    const ParticipantInput keep = j->participant->input;
    j->participant->input = ParticipantInput{};
    for (int i = 0; i < 20 && j->state != 2; ++i) Tick(j);
    j->participant->input = keep;
  }
  static float UpY(Jeep* j) { return (*j->bodyMatrix)[4]; }
};

TEST_F(JeepTest, ConstructionLayoutsBoxesAndTheRestHeight) {
  Jeep* j = Add(new Jeep(&P(0), 0));
  EXPECT_EQ(j->type, kObjectJeep);
  EXPECT_STREQ(j->GetInstance()->layout, "*ttttt^>t");
  EXPECT_STREQ(g_jeepClass.liftLayout, "@1*ttttt^>t");
  EXPECT_EQ(j->instance.marker, &g_jeepClass.markerPart);
  EXPECT_EQ(j->instance.head.flags & ~1, 0x16);
  EXPECT_EQ(j->wheelDiameter, 1.0f);
  EXPECT_FLOAT_EQ(j->body.halfWidth, 0.2f);
  // 0.5 + 0.655 + 0.35 + 0.125
  EXPECT_FLOAT_EQ(j->WheelRest(), 1.63f);
  EXPECT_FLOAT_EQ(j->VehicleMass(), 17782.0f * 0.10204082f);
  // The collision box takes in the front wheels' lowest corners (x -0.9 - 0.2 = -1.1,
  // y -0.655 - 0.5, z 1.3 - 0.5) and the rear wheels' highest (x 0.9 + 0.2 = 1.1, z
  // -1.2 + 0.5): the body box reaches further in z, so only x and y grow.
  EXPECT_FLOAT_EQ(j->bodyBox.min.x, -1.1f);
  EXPECT_FLOAT_EQ(j->bodyBox.min.y, -1.155f);
  EXPECT_FLOAT_EQ(j->bodyBox.max.x, 1.1f);
  EXPECT_EQ(j->bodyBox.max.y, 1.2f);
  EXPECT_EQ(j->bodyBox.min.z, -2.2f);
  EXPECT_EQ(j->modelBox.min.x, -1.0f);

  game_->info.mode |= kGameNoTeams;
  Jeep* plain = Add(new Jeep(&P(1), 1));
  EXPECT_STREQ(plain->GetInstance()->layout, "*ttttt");
  EXPECT_STREQ(g_jeepClass.liftLayout, "@1*ttttt");
}

TEST_F(JeepTest, ActivationRefusesBeforeTheLiftAndALaunchStartsANewLife) {
  Jeep* first = Standing();
  Jeep* second = Add(new Jeep(&P(0), 1));
  EXPECT_EQ(second->Activate(), nullptr);
  EXPECT_FALSE(second->activeLink.linked());
  EXPECT_EQ(P(0).currentVehicle, first);

  first->hitPoints = 3, first->bullets = 7, first->state = 21, first->deathTime = 100;
  first->body.compression[2] = 0.0f;
  first->wheelOffset = 0.5f;
  first->SelectBodyPart(kJeepWreckPart);
  first->RemoveFromPlay();
  ASSERT_EQ(first->Launch(nullptr), first);
  EXPECT_EQ(first->hitPoints, 20);
  EXPECT_EQ(first->prevHitPoints, 20);
  EXPECT_EQ(first->bullets, 800);
  EXPECT_EQ(first->state, 0);
  EXPECT_EQ(first->deathTime, -1);
  EXPECT_EQ(first->barrelSide, 1);
  EXPECT_EQ(first->BodyPart(), kJeepIntactPart);
  EXPECT_FLOAT_EQ(first->wheelOffset, 0.655f);
  for (int i = 0; i < kWheels; ++i) {
    EXPECT_EQ(first->body.compression[i], 0.125f);
    EXPECT_FLOAT_EQ(first->instance.head.parts[kJeepWheelLF + i].pos[1], -0.78f);
  }
}

// The drive and the wheel physics through the jeep's own tick, one frame per tick of
// 125 ms. rpm_ramp 0.5: the first running tick at full throttle gives 0.5 x 0.125.
TEST_F(JeepTest, PhysicsTable) {
  // The start: two or more ticks at throttle 0 (the start takes 900 ms of game time),
  // the engine reaching state 2 drives in that same tick.
  {
    Jeep* j = Standing();
    P(0).input.throttle = 1.0f;
    Tick(j);
    EXPECT_EQ(j->state, 1);
    const std::int32_t started = Now();
    EXPECT_EQ(j->engineStartTime, started);
    while (Now() - started < kJeepEngineStartMs - 125) {
      Tick(j);
      ASSERT_EQ(j->state, 1);
      EXPECT_EQ(j->engineRpm, 0.0f);
    }
    Tick(j);
    EXPECT_EQ(j->state, 2);
    EXPECT_FLOAT_EQ(j->engineRpm, 0.0625f);
    j->RemoveFromPlay();
  }
  struct Row {
    const char* what;
    float throttle, steer;
    float drop;  // above its rest height at the start
    int ticks;
    float minDistance;
  };
  const Row rows[] = {
      {"full throttle from rest", 1.0f, 0.0f, 0.0f, 48, 60.0f},
      {"full lock at full throttle", 1.0f, 1.0f, 0.0f, 48, 10.0f},
      {"full lock in reverse", -1.0f, -1.0f, 0.0f, 48, 5.0f},
      {"a jump from 2 units", 0.0f, 0.0f, 2.0f, 32, 0.0f},
      {"a jump from 5 units", 0.0f, 0.0f, 5.0f, 32, 0.0f},
      {"a jump from 5 units at speed", 1.0f, 0.0f, 5.0f, 40, 30.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Jeep* j = Standing(0, 150.0f, 150.0f);
    Started(j);
    Vec3 p = j->bodyMatrix->Translation();
    const Vec3 start = p;
    p.y += row.drop;
    j->bodyMatrix->SetTranslation(p);
    if (row.drop > 0.0f) j->contactFraction = 0.0f;
    P(0).input.throttle = row.throttle;
    P(0).input.x = row.steer;
    float lowestUp = 1.0f;
    for (int i = 0; i < row.ticks; ++i) {
      Tick(j);
      lowestUp = std::min(lowestUp, UpY(j));
      for (int w = 0; w < kWheels; ++w) {
        ASSERT_GE(j->body.compression[w], 0.0f);
        ASSERT_LE(j->body.compression[w], K().wheel_max_bounce);
      }
    }
    // The body stays on its wheels: it never tips past 25 degrees and ends level.
    EXPECT_GT(lowestUp, std::cos(25.0f * kPi / 180.0f));
    EXPECT_GT(UpY(j), 0.99f);
    EXPECT_LT(j->state, 10);
    EXPECT_EQ(j->contactFraction, 1.0f);
    const Vec3 end = j->bodyMatrix->Translation();
    EXPECT_GE(std::hypot(end.x - start.x, end.z - start.z), row.minDistance);
    // On its springs at about the rest height above the ground.
    EXPECT_NEAR(end.y - kFieldHeight, 0.5f + j->wheelOffset + K().wheel_rest_spring, 0.35f);
    P(0).input = ParticipantInput{};
    j->RemoveFromPlay();
  }
}

// Driving east into deep water: the jeep floats, its wheels swell to 1.3, the water
// limits its speed, and it never sinks.
TEST_F(JeepTest, IntoDeepWaterItFloatsOnSwollenWheels) {
  Jeep* j = Standing(0, kWaterX - 60.0f, 300.0f);
  // Heading east (+x).
  j->bodyMatrix->SetRow(0, {0, 0, -1});
  j->bodyMatrix->SetRow(2, {1, 0, 0});
  Started(j);
  P(0).input.throttle = 1.0f;
  float fastest = 0.0f;
  bool floated = false;
  for (int i = 0; i < 200; ++i) {
    Tick(j);
    if (j->body.floating) {
      floated = true;
      if (i > 0 && j->bodyMatrix->Translation().x > kWaterX + 80.0f)
        fastest = std::max(fastest, Vec3Dot(j->trueVelocity, j->bodyMatrix->Row(2)));
    }
  }
  ASSERT_TRUE(floated);
  EXPECT_TRUE(j->body.floating);
  EXPECT_GT(j->bodyMatrix->Translation().x, kWaterX + 100.0f);
  EXPECT_FLOAT_EQ(j->body.scale, K().max_inflate_scale);
  // The wheels drawn swollen: rows scaled by 1.5 x 1.3 (width) and 1.3.
  const float* r = j->instance.head.parts[kJeepWheelLF].rot;
  EXPECT_NEAR(std::sqrt(r[3] * r[3] + r[4] * r[4] + r[5] * r[5]), 1.3f, 1e-4f);
  EXPECT_NEAR(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 1.5f * 1.3f, 1e-4f);
  // The limit holds the speed the tick starts from; one tick of the drive comes on
  // top (far below the 35 units a second of the land).
  EXPECT_LE(fastest, K().water_speed_max + 1.5f);
  EXPECT_GT(fastest, K().water_speed_max);
  EXPECT_LT(j->state, 10);
}

TEST_F(JeepTest, TheGunYawByteAndItsReading) {
  struct Row {
    float yaw;
    int byte;
  };
  const Row rows[] = {{3.0f, 121}, {-3.0f, -121}, {kPi, 127}, {-kPi, -127}, {0.0f, 0},
                      {2.0f * kPi, 0}, {3.0f + 2.0f * kPi, 121}, {NAN, 0}};
  for (const Row& row : rows) EXPECT_EQ(int(JeepGunYawByte(row.yaw)), row.byte) << row.yaw;
}

// Packs the jeep's record into a tick message and answers the state bytes.
std::vector<std::uint8_t> Record(Jeep* j) {
  NetBufferBegin(&g_GameBuffer, 14);
  TickRecordsBegin();
  j->WriteState(&g_GameBuffer);
  const std::uint8_t* bytes = g_GameBuffer.begin;
  return std::vector<std::uint8_t>(bytes + 4, bytes + NetBufferLength(&g_GameBuffer));
}

// A remote jeep of participant 2 (no controller) in play, a local one of participant
// 0, and the two teams' flags.
class JeepRecordTest : public JeepTest {
 protected:
  void SetUp() override {
    JeepTest::SetUp();
    for (int t = 0; t < 2; ++t) ASSERT_NE(TeamListInit(game_, t), nullptr);
    ASSERT_EQ(BuildFlags(), kResultOk);
    ASSERT_EQ(g_flags.count, 2);
    remote_ = Standing(2, 100.0f, 60.0f);
    source_ = Standing(0, 100.0f, 60.0f);
  }
  bool Send(std::uint8_t s) {
    source_->state = s;
    std::vector<std::uint8_t> bytes = Record(source_);
    NetMessageBuffer in;
    NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
    remote_->ReadState(&in, Now());
    return !NetBufferFailed(&in);
  }
  Jeep* remote_ = nullptr;
  Jeep* source_ = nullptr;
};

TEST_F(JeepRecordTest, TheRecordHoldsStateFlagsGunAndPose) {
  source_->targetGunYaw = 3.0f;
  source_->gunAimSpeed = 0.0f;
  source_->SetGunYaw(3.0f);
  source_->pendingBits = kJeepShotPending;
  P(0).input.fireBits = kJeepInputHorn;
  source_->AttachFlag(FlagOfTeam(1));
  std::vector<std::uint8_t> bytes = Record(source_);
  ASSERT_EQ(bytes.size(), kJeepStateBytesAtRest);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], kJeepShotPending | kJeepHorn | kJeepFlagAboard | 1);
  EXPECT_EQ(std::int8_t(bytes[2]), 121);
  source_->velocity = {0, 0, 10};
  EXPECT_EQ(Record(source_).size(), kJeepStateBytesMoving);
}

TEST_F(JeepRecordTest, TheFlagBitsDropAndAttachByTeam) {
  Flag* f0 = FlagOfTeam(0);
  Flag* f1 = FlagOfTeam(1);
  ASSERT_TRUE(f0 && f1);
  struct Row {
    const char* what;
    Flag* aboardAtSource;
    Flag* aboardBefore;
    Flag* aboardAfter;
  };
  const Row rows[] = {
      {"a flag taken aboard", f1, nullptr, f1},
      {"the same flag stays", f1, f1, f1},
      {"another team's: the old one dropped first", f0, f1, f0},
      {"no 0x20: dropped", nullptr, f0, nullptr},
      {"none either side", nullptr, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (source_->carriedFlag) source_->DropFlag();
    source_->carriedFlag = row.aboardAtSource;
    if (remote_->carriedFlag != row.aboardBefore) {
      remote_->DropFlag();
      if (row.aboardBefore) ASSERT_EQ(remote_->AttachFlag(row.aboardBefore), 1);
    }
    ASSERT_TRUE(Send(0));
    EXPECT_EQ(remote_->carriedFlag, row.aboardAfter);
    if (row.aboardAfter) EXPECT_EQ(row.aboardAfter->carrier, remote_);
    source_->carriedFlag = nullptr;
  }
  // Team bits that name no flag (team 9) attach nothing.
  remote_->DropFlag();
  std::vector<std::uint8_t> bytes = Record(source_);
  bytes[1] = kJeepFlagAboard | 9;
  NetMessageBuffer in;
  NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
  remote_->ReadState(&in, Now());
  EXPECT_FALSE(NetBufferFailed(&in));
  EXPECT_EQ(remote_->carriedFlag, nullptr);
  // A second flag is refused while one is aboard.
  ASSERT_EQ(remote_->AttachFlag(f0), 1);
  EXPECT_EQ(remote_->AttachFlag(f1), 0);
  EXPECT_EQ(remote_->carriedFlag, f0);
  EXPECT_EQ(f0->carrierColour, remote_->instance.head.colour);
}

TEST_F(JeepRecordTest, TheStateByDecadeAndTheSnapBeyondTheNetDistance) {
  struct Row {
    std::uint8_t local, received, after;
  };
  for (const Row& row : {Row{0, 2, 2}, Row{2, 20, 20}, Row{21, 20, 21}, Row{21, 31, 31}}) {
    remote_->state = row.local;
    ASSERT_TRUE(Send(row.received));
    EXPECT_EQ(remote_->state, row.after) << int(row.local) << " " << int(row.received);
  }
  remote_->state = 0;
  for (float dx : {48.0f, 48.00390625f}) {
    remote_->bodyMatrix->SetTranslation({100.0f, 11.28f, 60.0f});
    source_->bodyMatrix->SetTranslation({100.0f + dx, 11.28f, 60.0f});
    ASSERT_TRUE(Send(0));
    EXPECT_EQ(remote_->GetMatrix()->Translation().x, dx > 48.0f ? 100.0f + dx : 100.0f);
  }
}

TEST_F(JeepRecordTest, ABadRecordChangesNothing) {
  source_->velocity = {0, 0, 10};
  source_->carriedFlag = FlagOfTeam(1);
  std::vector<std::uint8_t> bytes = Record(source_);
  source_->carriedFlag = nullptr;
  const Vec3 before = remote_->recvPosition;
  for (std::size_t cut : {std::size_t(0), std::size_t(2), bytes.size() - 1}) {
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    NetMessageBuffer in;
    NetBufferAttach(&in, part.data(), std::uint32_t(part.size()));
    remote_->ReadState(&in, Now());
    EXPECT_TRUE(NetBufferFailed(&in)) << cut;
  }
  bytes[0] = 5;  // no jeep state
  NetMessageBuffer in;
  NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
  remote_->ReadState(&in, Now());
  EXPECT_EQ(remote_->state, 0);
  EXPECT_EQ(remote_->carriedFlag, nullptr);
  EXPECT_EQ(remote_->recvPosition.x, before.x);
  EXPECT_NE(testsupport::ConsoleText().find("ERROR: Net: a bad state record of vehicle"), std::string::npos);
}

TEST_F(JeepTest, AFubarHumansJeepIsABombTheComputersKeepsItsGun) {
  g_fubarJeep = 1;
  Control(1, false);
  ASSERT_EQ(BuildMortarShellPool(nullptr), kResultOk);
  Jeep* human = Standing(0, 50.0f, 60.0f);
  Jeep* computer = Standing(1, 150.0f, 60.0f);
  EXPECT_EQ(human->hitPoints, 1);
  EXPECT_EQ(human->instance.head.parts[kJeepGun].model, kBomb);
  EXPECT_FLOAT_EQ(human->instance.head.parts[kJeepGun].pos[1], K().loc_bomb_pt[1]);
  EXPECT_EQ(computer->hitPoints, K().strength);
  EXPECT_EQ(computer->instance.head.parts[kJeepGun].model, kGun);
  // The fire button blows the bomb jeep up: exactly one bomb, and FUBAR ends.
  const std::uint32_t shells = g_mortarShellManager->active.Count();
  human->pendingBits = kJeepShotPending;
  Tick(human);
  EXPECT_EQ(g_mortarShellManager->active.Count(), shells + 1);
  EXPECT_EQ(g_fubarJeep, 0);
  EXPECT_EQ(human->BodyPart(), kJeepWreckPart);
  EXPECT_LE(human->hitPoints, 0);
  Ticks(human, 4);
  EXPECT_EQ(g_mortarShellManager->active.Count(), shells + 1);
  EXPECT_GE(human->state, 20);
}

TEST_F(JeepTest, GaugesRearmAndTheReserveLook) {
  Jeep* j = Standing();
  EXPECT_EQ(j->GaugeValue(0), kNoGauge);
  EXPECT_EQ(j->GaugeValue(1), 0.0f);
  EXPECT_EQ(j->GaugeValue(14), 1.0f);
  EXPECT_EQ(j->GaugeValue(10), 1.0f);
  j->bullets = 600;
  EXPECT_FLOAT_EQ(j->GaugeValue(10), 0.75f);
  for (const auto& [rpm, value] : {std::pair{-0.4f, 0.4f}, std::pair{-1.5f, 1.0f}, std::pair{0.7f, 0.7f}}) {
    j->engineRpm = rpm;
    EXPECT_FLOAT_EQ(j->GaugeValue(13), value) << rpm;
  }
  j->hitPoints = 5;
  EXPECT_FLOAT_EQ(j->GaugeValue(4), 0.25f);
  // rearm_speed 100: 0.5 s adds 50; 790 fills to 800; full answers 0.
  j->bullets = 100;
  EXPECT_EQ(j->Rearm(0.5f, 0), 1);
  EXPECT_EQ(j->bullets, 150);
  j->bullets = 790;
  EXPECT_EQ(j->Rearm(0.5f, 0), 1);
  EXPECT_EQ(j->bullets, 800);
  EXPECT_EQ(j->Rearm(0.5f, 0), 0);
  j->bullets = 799;
  EXPECT_EQ(j->Rearm(0.001f, 0), 1);  // n = 0, still short
  EXPECT_EQ(j->bullets, 799);

  j->RemoveFromPlay();
  P(0).vehiclesLeft[kCountJeep] = 0;
  j->RefreshReserveLook();
  EXPECT_EQ(j->BodyPart(), kJeepWreckPart);
  EXPECT_STREQ(j->GetInstance()->layout, "*");
  P(0).vehiclesLeft[kCountJeep] = 1;
  j->RefreshReserveLook();
  EXPECT_EQ(j->BodyPart(), kJeepIntactPart);
  EXPECT_STREQ(j->GetInstance()->layout, "*ttttt^>t");
  EXPECT_FLOAT_EQ(j->instance.head.parts[kJeepWheelRB].pos[1], -0.78f);
}

// watch_dead_time 4000: a jeep killed by a minor blow (state 20 then 21) that stands
// still blows apart at 2000 ms, not before, and leaves its wreck at 4000 ms.
TEST_F(JeepTest, TheDyingTimeline) {
  Jeep* j = Standing();
  Started(j);
  j->hitPoints = 15;
  Tick(j);
  // A last blow of exactly major_explosion_points (15).
  j->hitPoints = 0;
  Tick(j);
  EXPECT_EQ(j->state, 21);
  const std::int32_t died = j->deathTime;
  EXPECT_EQ(died, Now());
  EXPECT_EQ(j->body.compression[0], 0.0f);
  while (Now() - died < 2000 - 125) {
    Tick(j);
    ASSERT_EQ(j->state, 21);
    ASSERT_EQ(j->BodyPart(), kJeepIntactPart);
  }
  const float axle = j->wheelOffset;
  Tick(j);
  EXPECT_EQ(j->state, 23);
  EXPECT_EQ(j->BodyPart(), kJeepWreckPart);
  EXPECT_STREQ(j->GetInstance()->layout, "*");
  EXPECT_FLOAT_EQ(j->wheelOffset, axle - 0.075f);
  EXPECT_EQ(j->bodyBox.max.y, 0.8f);
  while (Now() - died < 4000 - 125) Tick(j);
  EXPECT_TRUE(j->activeLink.linked());
  Tick(j);
  EXPECT_FALSE(j->activeLink.linked());
  EXPECT_EQ(P(0).currentVehicle, nullptr);
  ASSERT_EQ(g_hulks.active.Count(), 1u);
  EXPECT_EQ(g_hulks.active.FirstOwner<Hulk>()->strength, K().hulk_strength);
  g_hulks.active.FirstOwner<Hulk>()->RemoveFromPlay();

  // One point more: state 30, blown apart at once.
  Jeep* k = Standing(0, 150.0f, 60.0f);
  Started(k);
  k->hitPoints = 16;
  Tick(k);
  k->hitPoints = 0;
  Tick(k);
  EXPECT_EQ(k->state, 31);
  EXPECT_EQ(k->BodyPart(), kJeepWreckPart);
}

// Two shots in a row leave from the two barrels in turn and each uses one bullet; the
// empty gun cannot fire.
TEST_F(JeepTest, ShotsLeaveFromAlternateBarrels) {
  Jeep* j = Standing();
  Started(j);
  P(0).input.fireBits = kJeepInputFire;
  std::vector<float> xs;
  for (int i = 0; i < 6 && xs.size() < 2; ++i) {
    const std::uint16_t before = j->bullets;
    Tick(j);
    if (j->bullets != before) xs.push_back(j->gun.startPoint.x);
  }
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_FLOAT_EQ(xs[0], -K().gun_barrel_offset);
  EXPECT_FLOAT_EQ(xs[1], K().gun_barrel_offset);
  EXPECT_EQ(j->bullets, 798);
  j->bullets = 0;
  Tick(j);
  Tick(j);
  EXPECT_EQ(j->bullets, 0);
  EXPECT_EQ(j->fireThisTick, 0);
}

TEST_F(JeepTest, TheFrontWheelsSteerByHalfTheAngleAndTheGunSwingsBack) {
  Jeep* j = Standing();
  j->steerRate = 0.6f;
  j->steerAccel = 0.0f;
  j->FrameUpdate();
  // The front wheels turned by 0.3 (before their roll about x, 0 at rest).
  const float* lf = j->instance.head.parts[kJeepWheelLF].rot;
  EXPECT_NEAR(std::atan2(lf[6], lf[8]), 0.3f, 1e-5f);
  const float* rb = j->instance.head.parts[kJeepWheelRB].rot;
  EXPECT_NEAR(std::atan2(rb[6], rb[8]), 0.0f, 1e-6f);
  // No enemy: the gun turns back to 0 at gun_aim_speed (pi a second).
  Started(j);
  j->SetGunYaw(1.0f);
  Tick(j);
  EXPECT_EQ(j->targetGunYaw, 0.0f);
  EXPECT_NEAR(j->GunYaw(), 1.0f - kPi * 0.125f, 1e-4f);
}

// The gun turns toward the nearest enemy vehicle within gun_max_dist (100), taken in
// the frame the body will have at the end of the tick; a friend or an enemy farther
// away leaves it straight ahead.
TEST_F(JeepTest, TheGunAimsAtTheNearestEnemyInThePredictedFrame) {
  Jeep* j = Standing(0, 100.0f, 100.0f);
  Started(j);
  struct Row {
    const char* what;
    int colour;  // team colour % 2
    Vec3 at;
    float yaw;
  };
  const Row rows[] = {
      {"an enemy ahead to the right", 1, {130.0f, 0.0f, 130.0f}, 0.25f * kPi},
      {"an enemy behind to the left", 1, {70.0f, 0.0f, 70.0f}, -0.75f * kPi},
      {"a friend", 2, {130.0f, 0.0f, 130.0f}, 0.0f},
      {"an enemy out of range", 1, {100.0f, 0.0f, 210.0f}, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Jeep* other = Standing(row.colour, row.at.x, row.at.z);
    Tick(j);
    EXPECT_NEAR(j->targetGunYaw, row.yaw, 1e-3f);
    EXPECT_EQ(j->gunAimSpeed, K().gun_aim_speed);
    other->RemoveFromPlay();
    j->SetGunYaw(0.0f);
  }
}

// The flag button drops a carried flag where the jeep stands; the horn alone does not.
TEST_F(JeepTest, TheFlagButtonDropsTheFlag) {
  for (int t = 0; t < 2; ++t) ASSERT_NE(TeamListInit(game_, t), nullptr);
  ASSERT_EQ(BuildFlags(), kResultOk);
  Jeep* j = Standing();
  Started(j);
  ASSERT_EQ(j->AttachFlag(FlagOfTeam(1)), 1);
  P(0).input.fireBits = kJeepInputHorn;
  Tick(j);
  EXPECT_EQ(j->carriedFlag, FlagOfTeam(1));
  P(0).input.fireBits = 0x40;
  Tick(j);
  EXPECT_EQ(j->carriedFlag, nullptr);
  EXPECT_EQ(FlagOfTeam(1)->carrier, nullptr);
}

// A minute of driving in a network game with a flag aboard, the horn and shots: the
// remote copy follows within a unit without a snap and fires the same shots.
TEST_F(JeepRecordTest, TheReplayPairFollowsADriveWithFlagHornAndShots) {
  g_netGame = reinterpret_cast<NetGameSession*>(game_);  // only tested for null
  Jeep* local = source_;
  local->bodyMatrix->SetTranslation({200.0f, 11.28f, 200.0f});
  remote_->bodyMatrix->SetTranslation({200.0f, 11.28f, 200.0f});
  ASSERT_EQ(local->AttachFlag(FlagOfTeam(1)), 1);
  ReplayPair<Jeep> pair(local, remote_);
  int snaps = 0, shotsLocal = 0, shotsRemote = 0;
  float worst = 0.0f;
  for (int tick = 0; tick < 240; ++tick) {
    const int second = tick / 8;
    ParticipantInput& in = P(0).input;
    in.throttle = second % 10 < 7 ? 1.0f : -0.5f;
    in.x = second % 6 < 2 ? 0.0f : (second % 6 < 4 ? 0.5f : -0.6f);
    in.fireBits = (tick % 8 < 3 ? kJeepInputFire : 0u) | (tick % 40 == 5 ? kJeepInputHorn : 0u);
    g_worldSettings.gameTimeMs += 125;
    const int lb = local->bullets, rb = remote_->bullets;
    const Vec3 held = remote_->GetMatrix()->Translation();
    const ReplayStep step = pair.Step(Now());
    ASSERT_FALSE(step.failed);
    ASSERT_EQ(step.read, step.written);
    const Vec3 now = remote_->GetMatrix()->Translation();
    // ApplyState moves nothing itself; a snap happens in ReadState.
    snaps += Vec3Length(now - held) > 5.0f;
    shotsLocal += local->bullets != lb, shotsRemote += remote_->bullets != rb;
    local->FrameUpdate();
    remote_->FrameUpdate();
    worst = std::max(worst, Vec3Length(local->GetMatrix()->Translation() - remote_->GetMatrix()->Translation()));
    ASSERT_EQ(remote_->carriedFlag, FlagOfTeam(1)) << tick;
  }
  EXPECT_EQ(snaps, 0);
  EXPECT_LT(worst, 1.5f);
  EXPECT_GT(shotsLocal, 20);
  EXPECT_EQ(shotsLocal, shotsRemote);
  EXPECT_LT(local->state, 10);
  EXPECT_GT(Vec3Length(local->GetMatrix()->Translation() - Vec3{200.0f, 11.28f, 200.0f}), 50.0f);
  g_netGame = nullptr;
}

}  // namespace
}  // namespace vehicletest
