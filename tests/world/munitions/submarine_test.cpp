// The submarine: its heights and lurk circle, who it hunts, surfacing ahead of the
// target across its way, the times and points of its missiles and their network
// records and replays, the ram, giving up by flat distance and the dive.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/math/vector_ops.h"
#include "game/core/sound/music.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"
#include "game/net/net_session.h"
#include "game/net/object_records.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/defences/submarine.h"
#include "game/world/effects/water/water_pyros.h"
#include "interface/map_data.h"
#include "interface/player.h"
#include "tests/world/munitions/munitions_test_support.h"

namespace munitiontest {
namespace {

constexpr ModelHandle kHull = 5;  // box y -1 .. 6.5, radius 20
constexpr float kPi = 3.14159265f;
int s_networkSession = 0;  // g_netGame is only tested for null

class Driver : public LocalPlayer {
 public:
  explicit Driver(bool isHuman) : human(isHuman) {}
  int IsHuman() const override { return human ? 1 : 0; }
  bool human;
};

class SubmarineTest : public MunitionTest {
 protected:
  void SetUp() override {
    MunitionTest::SetUp();
    models_.Set(kHull, {{-3, -1, -20}, {3, 6.5f, 20}}, 20.0f);
    g_worldSettings.obj_sub.model = kHull;
    ASSERT_EQ(BuildSubmarine(nullptr), kResultOk);
    sub_ = g_submarines.submarine;
    ASSERT_NE(sub_, nullptr);
    ASSERT_EQ(NetMessageBuffersInit(), kResultOk);
    human_.participant = &side_;
    side_.player = &human_;
    computer_.participant = &computerSide_;
    computerSide_.player = &computer_;
  }
  void TearDown() override {
    g_netGame = nullptr;
    map_->buoys = nullptr;
    map_->buoyCount = 0;
    NetMessageBuffersFree();
    MunitionTest::TearDown();
  }

  // A vehicle of this machine's human, `beyond` units outside the lurk circle on +x.
  StubVehicle* Stray(float beyond, float z = 0.0f) {
    StubVehicle* v = AddVehicle({sub_->lurkCentre.x + sub_->lurkRadius + beyond, 0.0f, sub_->lurkCentre.z + z});
    v->participant = &side_;
    return v;
  }
  // Steps until the submarine surfaces at its target.
  void UntilSurfaced() {
    for (int i = 0; i < 80 && sub_->state != kSubAttacking; ++i) Step();
    ASSERT_EQ(sub_->state, kSubAttacking);
  }
  static void BeginTickMessage() {
    NetBufferBegin(&g_GameBuffer, 14);
    TickRecordsBegin();
  }
  static std::vector<Missile*> Missiles() {
    std::vector<Missile*> out;
    for (ListNode* n = g_missileManager->active.first(); n->next; n = n->next) out.push_back(n->Owner<Missile>());
    return out;
  }

  Submarine* sub_ = nullptr;
  Participant side_, computerSide_;
  Driver human_{true}, computer_{false};
};

TEST_F(SubmarineTest, ItsHeightsRiseTimeAndLurkCircleComeFromItsModelTheMapAndTheBuoys) {
  EXPECT_FLOAT_EQ(sub_->hiddenY, -7.5f);
  EXPECT_FLOAT_EQ(sub_->surfacedY, -1.0f);
  EXPECT_FLOAT_EQ(sub_->riseTime, 3.75f);
  EXPECT_FLOAT_EQ(sub_->Matrix()[10], -7.5f);
  EXPECT_FALSE(sub_->activeLink.linked());  // not drawn until it surfaces
  EXPECT_TRUE(sub_->managerLink.linked());
  EXPECT_EQ(sub_->awake, 1);
  const Buoy buoys[] = {{3000, 160, 0, 255, 255, 0}, {100, -2000, 0, 255, 255, 0}};
  struct Case {
    int buoyCount;
    Vec3 centre;
    float radius;
  };
  const Case cases[] = {
      // The 256-cell square around the middle of a 32-cell map of 10-unit cells.
      {0, {160, 0, 160}, 1280.0f * std::sqrt(2.0f) + 800.0f},
      {1, {940, 0, 160}, 0.5f * std::hypot(4120.0f, 2560.0f) + 800.0f},
      {2, {940, 0, -280}, 0.5f * std::hypot(4120.0f, 3440.0f) + 800.0f},
  };
  for (const Case& c : cases) {
    map_->buoys = buoys;
    map_->buoyCount = c.buoyCount;
    sub_->ComputeLurkCircle();
    EXPECT_FLOAT_EQ(sub_->lurkCentre.x, c.centre.x) << c.buoyCount;
    EXPECT_FLOAT_EQ(sub_->lurkCentre.z, c.centre.z) << c.buoyCount;
    EXPECT_NEAR(sub_->lurkRadius, c.radius, 0.01f) << c.buoyCount;
  }
}

TEST_F(SubmarineTest, ItHuntsOnlyAHumansVehicleSimulatedHereAndOutsideTheCircle) {
  struct Case {
    const char* title;
    float beyond;
    int local;
    int driver;  // 0 none, 1 human, 2 computer
    bool hunted;
  };
  const Case cases[] = {
      {"a human's vehicle outside", 1.0f, 1, 1, true},
      {"inside the circle", -1.0f, 1, 1, false},
      {"simulated on another machine", 1.0f, 0, 1, false},
      {"the computer's", 1.0f, 1, 2, false},
      {"nobody's", 1.0f, 1, 0, false},
  };
  for (const Case& c : cases) {
    StubVehicle* v = Stray(c.beyond);
    v->local = c.local;
    v->participant = c.driver == 1 ? &side_ : c.driver == 2 ? &computerSide_ : nullptr;
    Tick();
    EXPECT_EQ(sub_->state == kSubWaiting, c.hunted) << c.title;
    EXPECT_EQ(sub_->target, c.hunted ? v->handle : 0u) << c.title;
    sub_->state = kSubLurking;
    sub_->target = 0;
    world_->vehicles.objects.clear();
  }
  // The first in the roster's order, not the nearest.
  Stray(400.0f);
  StubVehicle* near = Stray(10.0f);
  Tick();
  EXPECT_NE(sub_->target, near->handle);
  // A target lost while it waits sends it back to lurking.
  world_->vehicles.objects.clear();
  sub_->target = 0;
  Tick();
  EXPECT_EQ(sub_->state, kSubLurking);
}

TEST_F(SubmarineTest, ItSurfacesAheadOfTheTargetAcrossItsWayWithAWhirlpoolOfItsRiseTime) {
  StubVehicle* v = Stray(100.0f);
  v->velocity = {0, 0, 10};
  const Vec3 p = v->GetMatrix()->Translation();
  Tick();
  ASSERT_EQ(sub_->state, kSubWaiting);
  const int chosen = int(g_worldSettings.gameTimeMs);
  PyroListClear();
  int surfacedAt = 0;
  for (int i = 0; i < 40 && sub_->state != kSubAttacking; ++i) {
    Frame(125);
    MusicResetCues();
    Tick();
    EXPECT_EQ(g_music.cueSub, 1);  // the sub music from the choice on
    surfacedAt = int(g_worldSettings.gameTimeMs);
  }
  EXPECT_EQ(surfacedAt - chosen, 3000);
  // Where the target will be when it is up, 100 further on, under water.
  const Vec3 s = sub_->Position();
  EXPECT_NEAR(s.x, p.x, 1e-3f);
  EXPECT_NEAR(s.z, p.z + 10.0f * 3.75f + 100.0f, 1e-3f);
  EXPECT_NEAR(s.y, -7.5f, 1e-5f);
  // Across the line to the target: its forward row is square to it.
  const Mat34& M = sub_->Matrix();
  EXPECT_NEAR(M[6] * (p.x - s.x) + M[8] * (p.z - s.z), 0.0f, 1e-2f);
  EXPECT_NEAR(M[7], 0.0f, 1e-6f);
  EXPECT_TRUE(sub_->activeLink.linked());
  const auto water = Pyros<PyroWater>();
  ASSERT_EQ(water.size(), 1u);
  EXPECT_EQ(water[0]->endTime - water[0]->startTime, 3750);
  // It rises at 2 a second to its surfaced height.
  Frame(1000);
  EXPECT_NEAR(sub_->Matrix()[10], -5.5f, 1e-5f);
  Frame(4000);
  EXPECT_NEAR(sub_->Matrix()[10], -1.0f, 1e-5f);
}

TEST_F(SubmarineTest, MissilesFollowFirstFireThenFireSpeedFromRandomPointsAheadAndAreSentAndReplayed) {
  StubVehicle* v = Stray(100.0f);
  UntilSurfaced();
  const int surfaced = int(g_worldSettings.gameTimeMs);
  g_netGame = reinterpret_cast<NetGameSession*>(&s_networkSession);
  std::vector<int> times;
  std::vector<std::vector<std::uint8_t>> records;
  for (int i = 0; i < 24; ++i) {
    BeginTickMessage();
    Step();
    if (NetBufferLength(&g_GameBuffer) == 1) continue;
    times.push_back(int(g_worldSettings.gameTimeMs) - surfaced);
    records.emplace_back(g_GameBuffer.begin + 1, g_GameBuffer.begin + NetBufferLength(&g_GameBuffer));
    // Just launched, not yet moved: 0..9 whole units to the right and 50..59 ahead, at
    // 0.2, pitched up 80 degrees toward the target.
    Missile* m = Missiles().back();
    EXPECT_EQ(m->kind, kMissileSub);
    EXPECT_EQ(m->target, v->handle);
    const Vec3 p = m->Position();
    EXPECT_FLOAT_EQ(p.y, 0.2f);
    Vec3 local;
    const Vec3 s = sub_->Position();
    InverseRotateVector(sub_->Matrix(), &local, Vec3{p.x - s.x, 0.0f, p.z - s.z});
    EXPECT_GE(local.x, -0.01f);
    EXPECT_LE(local.x, 9.01f);
    EXPECT_NEAR(local.x, std::round(local.x), 0.01f);
    EXPECT_GE(local.z, 49.99f);
    EXPECT_LE(local.z, 59.01f);
    EXPECT_NEAR(local.z, std::round(local.z), 0.01f);
    const Vec3 f = m->Matrix().Row(2);
    EXPECT_NEAR(f.y, std::sin(80.0f * kPi / 180.0f), 1e-4f);
    const Vec3 t = v->GetMatrix()->Translation();
    EXPECT_GT(f.x * (t.x - p.x) + f.z * (t.z - p.z), 0.0f);
  }
  EXPECT_EQ(times, (std::vector<int>{1000, 1500, 2000, 2500, 3000}));
  for (const auto& r : records) {
    ASSERT_EQ(r.size(), 9u);  // type, count, reference, x and z
    EXPECT_EQ(r[0], kObjectSubmarine);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[2], v->poolIndex);
  }
  // The replay on another machine: the coded point at 0.5, straight up without the
  // target there (this test's roster is not the game's).
  std::vector<std::uint8_t> bytes(records[0].begin() + 1, records[0].end());
  NetMessageBuffer in;
  NetBufferAttach(&in, bytes.data() + 2, 6);
  Vec3 sent{};
  UnpackPositionXZ(&in, &sent);
  NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
  const std::size_t before = Missiles().size();
  g_submarines.ReadRecords(&in, 0);
  EXPECT_FALSE(NetBufferFailed(&in));
  ASSERT_EQ(Missiles().size(), before + 1);
  Missile* replay = Missiles().back();
  EXPECT_FLOAT_EQ(replay->Position().x, sent.x);
  EXPECT_FLOAT_EQ(replay->Position().z, sent.z);
  EXPECT_FLOAT_EQ(replay->Position().y, 0.5f);
  EXPECT_NEAR(replay->Matrix().Row(2).y, 1.0f, 1e-5f);
  // Records cut short, or counting more launches than they hold, fail and launch
  // nothing more.
  for (std::uint32_t length : {0u, 1u, 4u}) {
    NetBufferAttach(&in, bytes.data(), length);
    g_submarines.ReadRecords(&in, 0);
    EXPECT_TRUE(NetBufferFailed(&in)) << length;
  }
  bytes[0] = 2;
  NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
  g_submarines.ReadRecords(&in, 0);
  EXPECT_TRUE(NetBufferFailed(&in));
  EXPECT_EQ(Missiles().size(), before + 2);
}

// In a tick message a launch counts only from the machine that simulates the vehicle
// it is fired at (the submarine rises against a machine's own vehicles).
TEST_F(SubmarineTest, ALaunchCountsOnlyFromTheMachineThatSimulatesItsTarget) {
  constexpr std::uint32_t kRed = 0x77, kOther = 0x88;
  // A vehicle of colour 3, the roster's pool index 0, simulated by kRed.
  g_roster.ClearAll();
  g_roster.firstSlot = g_objectTable.nextSlot;
  auto* target = new StubVehicle(kObjectTank, {100.0f, 0.0f, 100.0f});
  ASSERT_NE(g_roster.AddObject(target), nullptr);
  target->poolIndex = 0;
  target->awake = 1;
  target->record.colour = 3;
  g_colourMachineTable[3] = kRed;
  auto launch = [](std::uint8_t reference) {
    NetMessageBuffer out;
    EXPECT_EQ(NetBufferInit(&out, 64), kResultOk);
    NetWriteU8(&out, 1);
    NetWriteU8(&out, reference);
    PackPositionXZ(&out, Vec3{80.0f, 0.0f, 90.0f});
    std::vector<std::uint8_t> bytes(out.begin, out.cursor);
    NetBufferFree(&out);
    return bytes;
  };
  struct Case {
    const char* title;
    std::uint32_t sender;
    std::uint8_t reference;
    bool accepted;
  };
  const Case cases[] = {
      {"from the target's machine", kRed, 0, true},
      {"from another machine", kOther, 0, false},
      {"naming no vehicle", kRed, kNoObjectRef, false},
      {"naming a pool index the roster does not have", kRed, 9, false},
      {"read outside a tick message", 0, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = launch(c.reference);
    NetMessageBuffer in;
    NetBufferAttach(&in, bytes.data(), std::uint32_t(bytes.size()));
    const std::size_t before = Missiles().size();
    g_tickRecordSender = c.sender;
    g_submarines.ReadRecords(&in, 0);
    g_tickRecordSender = 0;
    EXPECT_EQ(NetBufferFailed(&in), !c.accepted) << c.title;
    EXPECT_EQ(Missiles().size(), before + (c.accepted ? 1u : 0u)) << c.title;
  }
  g_colourMachineTable[3] = 0;
  g_roster.ClearAll();
}

TEST_F(SubmarineTest, ARamDestroysTheTargetAndTheSameTicksMissileIsStillSentForItThenItDives) {
  StubVehicle* v = Stray(100.0f);
  UntilSurfaced();
  for (int i = 0; i < 7; ++i) Step();
  EXPECT_TRUE(Missiles().empty());
  const Vec3 s = sub_->Position();
  v->Place({s.x + 3.0f, 0.0f, s.z});
  g_netGame = reinterpret_cast<NetGameSession*>(&s_networkSession);
  BeginTickMessage();
  Step();
  EXPECT_EQ(v->damage, std::vector<int>{kSubmarineRamDamage});
  EXPECT_EQ(sub_->target, 0u);
  ASSERT_EQ(Missiles().size(), 1u);
  EXPECT_EQ(g_GameBuffer.begin[1], kObjectSubmarine);
  EXPECT_EQ(g_GameBuffer.begin[3], v->poolIndex);  // the vehicle, not "no object"
  EXPECT_EQ(Missiles()[0]->target, v->handle);
  // The dive: a whirlpool in every tick until it is under again, then out of sight.
  PyroListClear();
  int ticks = 0;
  while (sub_->state != kSubLurking && ticks < 100) {
    Step();
    ++ticks;
  }
  EXPECT_EQ(sub_->state, kSubLurking);
  EXPECT_EQ(int(Pyros<PyroWater>().size()), ticks);
  EXPECT_FALSE(sub_->activeLink.linked());
}

TEST_F(SubmarineTest, ItGivesUpOnATargetFartherThanItsRangeMeasuredFlat) {
  struct Case {
    float dx, dy;
    bool givesUp;
  };
  const Case cases[] = {{499, 0, false}, {499, 400, false}, {501, 0, true}};
  for (const Case& c : cases) {
    StubVehicle* v = Stray(100.0f);
    UntilSurfaced();
    Frame(500);  // on its way up
    const Vec3 s = sub_->Position();
    v->Place({s.x + c.dx, c.dy, s.z});
    Tick();
    EXPECT_EQ(sub_->target == 0, c.givesUp) << c.dx << " " << c.dy;
    Tick();
    EXPECT_EQ(sub_->state, c.givesUp ? kSubDiving : kSubAttacking);
    world_->vehicles.objects.clear();
    sub_->target = 0;
    for (int i = 0; i < 100 && sub_->state != kSubLurking; ++i) Step();
    ASSERT_EQ(sub_->state, kSubLurking);
  }
}

}  // namespace
}  // namespace munitiontest
