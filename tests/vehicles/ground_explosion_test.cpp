// The effect spawners (each asks the pyro list for room before it builds anything)
// and the end of a tracked vehicle: the burst that blows it apart, its explosion and
// its sinking in a whirlpool.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "common/math/math3d.h"
#include "game/app/app.h"
#include "game/frontend/ui_data.h"
#include "game/world/effects/blasts/debris_pyro.h"
#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/vehicle/dust_trail_pyro.h"
#include "game/world/effects/vehicle/engine_flame_pyro.h"
#include "game/world/effects/vehicle/wash_pyros.h"
#include "tests/core/sound/sound_test_util.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/vehicles/vehicle_fixture.h"

// Drives the effect spawners and a tracked vehicle's end on an empty effect list, then reads the
// results back from that list and from the sounds waiting to play. The fixture builds a fresh
// list, a sound manager on a fake device and one active tank for each test. New effects go to the
// head of the list, so a test looks at the head for the latest one or reverses the list to follow
// the order of creation. Room is controlled through the list's displaced count. The exact Vec3
// comparison lets EXPECT_EQ match whole vectors of sound points.
inline bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

namespace vehicletest {
namespace {

// Debris models of the kinds a tracked vehicle throws, one each, told apart by handle.
constexpr ModelHandle kPlate = 1301, kLump = 301, kPlank = 901;

class GroundExplosionTest : public VehicleTest {
 protected:
  // The order matters: the base fixture comes first, the in-memory files and their reader must be
  // in place before SoundCreate asks for them by name, and the tank is added last, once the list,
  // models and sounds it uses exist.
  void SetUp() override {
    VehicleTest::SetUp();
    SetTickTime(125);
    g_pUiData->pyroDetail = 100;
    // A non-zero clock, so that a time stamped by the code under test, such as deathTime, can be
    // told from a field left at zero.
    g_worldSettings.gameTimeMs = 50000;
    PyroListFree();
    PyroListCreate(300);
    g_worldSettings.pyro_nasty.model1300 = kPlate;
    g_worldSettings.pyro_nasty.model0300 = kLump;
    g_worldSettings.pyro_nasty.model0900 = kPlank;
    soundtest::g_files = {{"boom", soundtest::Wave()}, {"sink", soundtest::Wave()}};
    SetSoundFileReader(soundtest::MemoryReader);
    ASSERT_EQ(sound_.SoundManagerInitDevice(nullptr, std::make_unique<soundtest::FakeDevice>()), kResultOk);
    g_worldSettings.sfx.explosion_medium2 = boom_ = sound_.SoundCreate("boom");
    g_worldSettings.sfx.vehicle_sink = sink_ = sound_.SoundCreate("sink");
    ASSERT_NE(boom_, nullptr);
    Control(0);
    tank = Add(new TestGroundVehicle(&P(0)));
    ASSERT_EQ(tank->Activate(), tank);
    tank->GroundDriveReset();
  }
  // Takes things down while what they may use still stands: effects first, then the game, then the
  // sound manager, then the file reader. Nulling game_ leaves the base TearDown no dangling
  // pointer.
  void TearDown() override {
    PyroListFree();
    delete game_;
    game_ = nullptr;
    sound_.SoundManagerFree();
    SetSoundFileReader(nullptr);
    VehicleTest::TearDown();
  }
  // Makes the list count as full without adding an effect: count stays as it was, so after a clear
  // a count of 0 proves that nothing was built.
  static void FillPyroList() { g_pyroList->displaced = g_pyroList->capacity; }
  // The one-shots of a sound waiting to play, with their points.
  std::vector<Vec3> Played(Sound* of) {
    std::vector<Vec3> at;
    // The loop stops at the node without a successor, which is the list's end marker and has no
    // Sound behind it. An empty list therefore gives an empty result.
    for (ListNode* n = sound_.waiting.first(); n->next; n = n->next) {
      const Sound* s = n->Owner<Sound>();
      // A waiting one-shot is a Sound of its own, so it is matched by the spec it shares with the
      // sound it came from, not by address.
      if (s->spec == of->spec) at.push_back({s->ownPosition[0], s->ownPosition[1], s->ownPosition[2]});
    }
    return at;
  }
  // The list from the oldest effect to the newest.
  static std::vector<Pyro*> OldestFirst() {
    std::vector<Pyro*> all;
    for (Pyro* p = g_pyroList->head; p; p = p->next) all.insert(all.begin(), p);
    return all;
  }

  SoundManager sound_;
  Sound* boom_ = nullptr;
  Sound* sink_ = nullptr;
  TestGroundVehicle* tank = nullptr;
};

TEST_F(GroundExplosionTest, EverySpawnerAsksForRoomFirst) {
  // Static because the exhaust effect keeps the address and not the value, so the float has to
  // outlive the call.
  static const float length = 0.5f;
  const Vec3 at{1.0f, 2.0f, 3.0f};
  const std::vector<std::function<void()>> spawners = {
      [&] { SpawnFireExplosionPyro(at, 1.0f, 100, tank); },
      [&] { SpawnShockPyro(at, 1.0f, 100, tank); },
      [&] { SpawnSmokePyro(at, 1.0f, 100, 128, 0, 5.0f, tank); },
      [&] { SpawnDelayedBlastPyro(at, 1.0f, 100, tank); },
      [&] { SpawnSmall2Pyro(at, 1.0f, 100, tank); },
      [&] { SpawnGlowPyro(at, 1.0f, 100, tank); },
      [&] { SpawnDebrisPyro(at, {0, 1, 0}, 1.0f, 5.0f, 13); },
      [&] { SpawnLaunchSmokePyro(at, 0.25f, 2.0f, 400, 0, 0, -1, 10.0f, tank); },
      [&] { SpawnBlastPyro(at, 1.0f, 1500); },
      [&] { SpawnSmall1Pyro(at, 1.0f, 100, tank); },
      [&] { SpawnDustPyro(at, 1.0f, 100, tank); },
      [&] { SpawnSmokeJetPyro(at, 1.0f, 2.0f, 100, 0, 1, 0, 1.0f); },
      [&] { SpawnMissileFlamePyro(at, 1.0f, tank); },
      [&] { SpawnMuzzleFlashPyro(at, 1.0f, 100, tank); },
      [&] { SpawnSmallBlastPyro(at, 1.0f, 100, tank); },
      [&] { SpawnWashPyro(at, 1.0f, 3.0f, 1, tank); },
      [&] { SpawnFollowPyro(at, 1.0f, tank); },
      [&] { SpawnExhaustPyro(at, 0.5f, tank, &length); },
      [&] { SpawnWaterPyro(at, 2.5f, 1000, 1000, tank); },
      [&] { SpawnBoatWakePyro(at, 1.0f, tank, nullptr); },
  };
  // Each spawner runs twice, first with room and then without. The first check is "at least one"
  // because a spawner may add more than one effect, as a debris piece does with its smoke puff.
  for (std::size_t i = 0; i < spawners.size(); ++i) {
    PyroListClear();
    // Undoes the FillPyroList of the previous pass; without it only the first spawner would find
    // room.
    g_pyroList->displaced = 0;
    spawners[i]();
    EXPECT_GE(g_pyroList->count, 1) << "spawner " << i;
    PyroListClear();
    FillPyroList();
    spawners[i]();
    EXPECT_EQ(g_pyroList->count, 0) << "spawner " << i << " built an effect without room";
  }
}

TEST_F(GroundExplosionTest, SpawnersPassTheirArgumentsOn) {
  const Vec3 at = tank->Position() + Vec3{0.0f, 1.0f, 2.0f};
  SpawnSmokePyro(at, 4.0f, 1500, 128, 7, 5.0f, tank);
  // The casts in these tests are unchecked: they hold only while the spawner builds exactly this
  // type and leaves it at the head.
  auto* smoke = static_cast<PyroSmoke*>(g_pyroList->head);
  EXPECT_EQ(smoke->shadeStart, 128);
  EXPECT_EQ(smoke->shadeEnd, 128) << "one shade from start to end";
  EXPECT_EQ(smoke->ramp, 7);

  SpawnMuzzleFlashPyro(at, 1.0f, 100, tank);
  auto* flash = static_cast<PyroSmall1*>(g_pyroList->head);
  EXPECT_EQ(flash->smokeDone, 1) << "a muzzle flash leaves no smoke puff";
  EXPECT_EQ(flash->attachedHandle, tank->handle);

  // Builds the same PyroSmall1 as the muzzle flash. What sets the two apart is that this one is
  // not attached to the tank and still has its smoke puff to come.
  SpawnSmallBlastPyro(at, 1.0f, 100, tank);
  auto* blast = static_cast<PyroSmall1*>(g_pyroList->head);
  EXPECT_EQ(blast->attachedHandle, 0u) << "stays where it was made";
  EXPECT_EQ(blast->smokeDone, 0);
  Vec3 p;
  ASSERT_TRUE(blast->WorldPosition(&p));
  EXPECT_FLOAT_EQ(p.z, at.z);

  SpawnWashPyro(at, 1.0f, 3.0f, kWashDeep, tank);
  auto* wash = static_cast<PyroWash*>(g_pyroList->head);
  EXPECT_EQ(wash->kind, kWashDeep);
  EXPECT_EQ(wash->owner, tank);
  EXPECT_FLOAT_EQ(wash->endSize, 3.0f);

  SpawnFollowPyro(at, 1.5f, tank);
  auto* trail = static_cast<PyroFollow*>(g_pyroList->head);
  EXPECT_EQ(trail->owner, tank);
  EXPECT_FLOAT_EQ(trail->spacing, 3.0f);

  const float exhaust = 0.25f;
  SpawnExhaustPyro(at, 0.5f, tank, &exhaust);
  auto* flame = static_cast<PyroEngineFlame*>(g_pyroList->head);
  EXPECT_EQ(flame->kind, kFlameHeliExhaust);
  // Compares addresses, not values: the flame refers to the caller's float, so a later change of
  // the length reaches the effect.
  EXPECT_EQ(flame->flameLength, &exhaust);
  EXPECT_EQ(flame->attachedHandle, tank->handle);
  EXPECT_NE(flame->flags & kPyroKeep, 0);
}

TEST_F(GroundExplosionTest, BlowApartBurnsSmokesSoundsAndThrowsSixPieces) {
  tank->SetPosition({10.0f, 2.0f, 30.0f});
  BlowApart(tank);
  // Fire, three smokes, then six pieces, each behind the smoke puff it starts with.
  const std::vector<Pyro*> all = OldestFirst();
  ASSERT_EQ(all.size(), 1u + 3u + 6u * 2u);
  auto* fire = static_cast<PyroFireExplosion*>(all[0]);
  EXPECT_FLOAT_EQ(fire->scale, 6.5f);
  EXPECT_EQ(fire->endTime - fire->startTime, 1300);
  EXPECT_EQ(fire->attachedHandle, tank->handle);
  // One unit above the vehicle and at -2, 0 and +2 along z from its position (10, 2, 30).
  const float smokeZ[] = {28.0f, 30.0f, 32.0f};
  for (int i = 0; i < 3; ++i) {
    auto* smoke = static_cast<PyroSmoke*>(all[1 + i]);
    Vec3 p;
    ASSERT_TRUE(smoke->WorldPosition(&p));
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_FLOAT_EQ(p.z, smokeZ[i]);
    EXPECT_FLOAT_EQ(smoke->rise, 5.0f);
    EXPECT_EQ(smoke->endTime - smoke->startTime, 1500);
  }
  const ModelHandle kinds[] = {kPlate, kPlate, kPlate, kPlate, kLump, kPlank};
  // Offsets of one unit from (10, 2, 30): four plates at the corners, the lump at z + 1 and the
  // plank at the centre.
  const Vec3 from[] = {{9, 2, 31}, {11, 2, 31}, {11, 2, 29}, {9, 2, 29}, {10, 2, 31}, {10, 2, 30}};
  for (int i = 0; i < 6; ++i) {
    // Skips the fire and three smokes, then takes the second of each pair: piece 0 is at index 5,
    // its puff at 4, and piece 5 is at index 15, the last of the 16.
    auto* piece = static_cast<PyroDebris*>(all[4 + 2 * i + 1]);
    EXPECT_EQ(piece->model, kinds[i]) << "piece " << i + 1;
    EXPECT_FLOAT_EQ(piece->position.x, from[i].x) << "piece " << i + 1;
    EXPECT_FLOAT_EQ(piece->position.z, from[i].z) << "piece " << i + 1;
  }
  EXPECT_EQ(Played(boom_), (std::vector<Vec3>{{10.0f, 2.0f, 30.0f}}));
}

TEST_F(GroundExplosionTest, TheLastThrowsSpeedAddsTheVehiclesVelocity) {
  // The plank's own throw is (1.6, 4, 1.6), a speed of about 4.60. With the vehicle moving at 5
  // along z that component becomes 6.6 and the speed about 7.88.
  struct Row {
    Vec3 velocity;
    float speed;
  };
  const Row rows[] = {
      {{0, 0, 0}, std::sqrt(16.0f + 2.56f + 2.56f)},
      {{0, 0, 5}, std::sqrt(16.0f + 2.56f + 6.6f * 6.6f)},
  };
  for (const Row& row : rows) {
    PyroListClear();
    tank->velocity = row.velocity;
    BlowApart(tank);
    auto* piece = static_cast<PyroDebris*>(g_pyroList->head);
    ASSERT_EQ(piece->model, kPlank);
    EXPECT_NEAR(piece->throwSpeed, row.speed, 1e-4f);
    // Along the throw, give or take the piece's own jitter of 0.2 a component.
    const Vec3 along = Vec3Normalize(Vec3{1.6f, 4.0f, 1.6f} + row.velocity);
    // The piece stores its velocity per millisecond, so 1000 / speed turns it into a direction of
    // about unit length that can be set against along.
    const Vec3 v = piece->velocity * (1000.0f / row.speed);
    EXPECT_NEAR(v.y, along.y, 0.2f);
    EXPECT_NEAR(v.z, along.z, 0.2f);
  }
}

TEST_F(GroundExplosionTest, AFullPyroListStillHearsTheBlast) {
  FillPyroList();
  tank->hitPoints = 20;
  BlowApart(tank);
  tank->Explode();
  EXPECT_EQ(g_pyroList->count, 0);
  // One blast from BlowApart and one from Explode: the sound does not depend on room in the list.
  EXPECT_EQ(Played(boom_).size(), 2u);
  EXPECT_EQ(tank->hitPoints, 20) << "the caller decides what becomes of the vehicle";
}

TEST_F(GroundExplosionTest, ExplodeThrowsTwoMorePlates) {
  tank->Explode();
  // 20 effects: the 16 of BlowApart plus two plates, each with its puff.
  ASSERT_EQ(g_pyroList->count, 1 + 3 + 8 * 2);
  auto* last = static_cast<PyroDebris*>(g_pyroList->head);
  EXPECT_EQ(last->model, kPlate);
  // The last plate's throw has components of 0.8, 2 and 0.4, a speed of about 2.19.
  EXPECT_NEAR(last->throwSpeed, std::sqrt(0.64f + 4.0f + 0.16f), 1e-5f);
  // The test never moves the tank, so this value rests on where SetUp leaves it.
  EXPECT_FLOAT_EQ(last->position.z, -1.0f);
}

TEST_F(GroundExplosionTest, ASinkingTankTakesTheAsvsWhirlpool) {
  g_worldSettings.obj_asv.whirlpool_radius = 7.5f;
  g_worldSettings.obj_asv.whirlpool_rate = 400;
  g_worldSettings.obj_asv.whirlpool_duration = 3000;
  // A decoy: if the sinking read the jeep's settings, the radius would come out as 1 and not 7.5.
  g_worldSettings.obj_jeep.whirlpool_radius = 1.0f;
  // Participant 2 is not given to Control, unlike participant 0 in SetUp, so this vehicle stands
  // for one simulated on another machine.
  auto* remote = Add(new TestGroundVehicle(&P(2)));
  ASSERT_EQ(remote->Activate(), remote);
  for (TestGroundVehicle* v : {tank, remote}) {
    PyroListClear();
    v->SetPosition({40.0f, -1.5f, 60.0f});
    v->state = 2;
    // Every vector starts non-zero, so the checks below can tell a field that was reset from one
    // that was never touched.
    v->velocity = v->trueVelocity = v->forceAccel = v->velocityKick = v->contactAccel = {1, 2, 3};
    v->SinkInWhirlpool();
    // The water effect spins its first whirlpool before it joins the list.
    auto* water = static_cast<PyroWater*>(g_pyroList->head);
    EXPECT_FLOAT_EQ(water->radius, 7.5f);
    EXPECT_EQ(water->rate, 400);
    EXPECT_EQ(water->whirlpoolLifetime, 3000);
    EXPECT_EQ(water->attachedHandle, v->handle);
    Vec3 p;
    ASSERT_TRUE(water->WorldPosition(&p));
    EXPECT_FLOAT_EQ(p.y, 0.0f) << "on the water";
    EXPECT_EQ(v->deathTime, 50000);
    EXPECT_EQ(v->state, v == tank ? 13 : 2) << "only the machine that simulates it sets the state";
    // The sinking replaces the velocity and does not add to it: y goes from 2 to -0.33 and x from
    // 1 to 0.
    EXPECT_FLOAT_EQ(v->velocity.y, -0.33f);
    EXPECT_FLOAT_EQ(v->trueVelocity.y, -0.33f);
    EXPECT_EQ(v->velocity.x, 0.0f);
    for (const Vec3* zero : {&v->forceAccel, &v->velocityKick, &v->contactAccel})
      EXPECT_EQ(Vec3LengthSq(*zero), 0.0f);
  }
  // Both vehicles are heard, the remote one too, and at the water's height of 0 although they lie
  // at -1.5. The loop clears only the effects, so both sounds are still waiting here.
  EXPECT_EQ(Played(sink_), (std::vector<Vec3>{{40.0f, 0.0f, 60.0f}, {40.0f, 0.0f, 60.0f}}));
}

}  // namespace
}  // namespace vehicletest
