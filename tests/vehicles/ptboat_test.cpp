// The PT boat on open water with a shore at one side: the water model through its own
// tick (drive, the drag along and across the heading, the throttle dead band, the fuel
// and the stop before the shore), the collisions in their order with their damage and
// rebound, the bob and its curve, the activation with the torpedo stock, the flag
// aboard, and the state record: its bytes, the reader's rules and a replay pair that
// carries a flag and fires the same torpedo a tick later.
#include "game/vehicles/ptboat/ptboat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/math/math3d.h"
#include "common/math/vector_ops.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/app/app.h"
#include "game/net/transport/net_buffer.h"
#include "game/players/scene.h"
#include "game/world/bases/flag.h"
#include "game/world/carriers/carrier.h"
#include "game/world/munitions/torpedoes.h"
#include "game/world/objects/hulk.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace vehicletest {
namespace {

constexpr float kCell = 10.0f;
constexpr float kShoreX = 500.0f;  // land (surface kind 0) from here on; water before
constexpr float kDeg = 3.14159265f / 180.0f;
constexpr ModelHandle kBody = 1, kGun = 2, kSamBase = 3, kSam = 4, kTorpedoModel = 5, kMarker = 6, kBlock = 7;

// The tubes slide from the deck into the water over 2000 ms.
const char kLaunchScene[] =
    "LWSC\n1\n\nFirstFrame 0\nLastFrame 60\nFramesPerSecond 30\n\n"
    "AddNullObject Deck\nObjectMotion\n9\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n\n"
    "AddNullObject Right\nObjectMotion\n9\n2\n2 1 0 0 0 0 1 1 1\n0 0 0 0 0\n2 -3 4 0 0 0 1 1 1\n60 0 0 0 0\n\n"
    "AddNullObject Left\nObjectMotion\n9\n2\n-2 1 0 0 0 0 1 1 1\n0 0 0 0 0\n-2 -3 4 0 0 0 1 1 1\n60 0 0 0 0\n\n"
    "ShowCamera\nCameraMotion\n9\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n";

class PtBoatTest : public VehicleTest {
 protected:
  PtBoatTest() : builder_(64, 64, kCell) {}

  void SetUp() override {
    VehicleTest::SetUp();
    SetTickTime(125);
    g_worldSettings.gameTimeMs = 5000;
    for (int l = 0; l < 256; ++l) builder_.altitudes[l] = float(l) - 100.0f;
    builder_.FillLevels(90);  // the sea bed at -10
    const int water = builder_.AddPlainTile(3), land = builder_.AddPlainTile(0);
    for (int x = 0; x < 64; ++x)
      for (int z = 0; z < 64; ++z) builder_.SetTile(x, z, float(x) * kCell < kShoreX ? water : land);
    builder_.AddBuilding(kBlock, builder_.AddBuildingInfo(50, 40));
    map_ = builder_.Build();
    world_ = std::make_unique<FakeWorld>(map_);
    scene_ = new Scene;
    SceneCreate(scene_, kLaunchScene);
    ASSERT_TRUE(SceneIsValid(scene_));
    g_torpedoes.launchScene = scene_;
    ASSERT_EQ(BuildTorpedoPool(nullptr), kResultOk);
    // The sample boat's boxes: the hull with its cabin, its three collision boxes.
    models_.Set(kBody, {{-2, -2.5f, -10}, {2, 2.4f, 8.6f}}, 10.0f,
                {{{-2, -2.5f, -10}, {2, 0.55f, -3}}, {{-2, -2.5f, -3}, {2, 2.4f, 5}}, {{-1.4f, -2.3f, 5}, {1.4f, 0.9f, 8.6f}}});
    models_.Set(kBody | (1 << 16), {{-2, -2.5f, -10}, {2, 1.2f, 8.6f}});
    models_.Set(kBlock, {{-5, -20, -5}, {5, 20, 5}});
    WorldSection_obj_ptboat& k = g_worldSettings.obj_ptboat;
    k.model_body = kBody, k.model_gun = kGun, k.model_sambase = kSamBase, k.model_sam = kSam;
    k.model_torpedo = kTorpedoModel, k.model_marker = kMarker;
    Control(0);
    Control(1);
  }
  void TearDown() override {
    g_flags.ClearAll();
    g_torpedoes.ClearAll();
    SceneDestroy(scene_);
    delete scene_;
    g_torpedoes.launchScene = nullptr;
    world_.reset();
    complexes_.clear();
    VehicleTest::TearDown();
  }

  // A boat of the participant in play afloat at (x, 1.54, z) heading +z (the keel at
  // the tie points 1 below the surface), as the carrier's ramp leaves it.
  PtBoat* Afloat(int colour = 0, float x = 200.0f, float z = 200.0f) {
    PtBoat* b = Add(new PtBoat(&P(colour), g_roster.count));
    EXPECT_EQ(b->Launch(nullptr), b);
    *b->hull() = kMat34Identity;
    b->hull()->SetTranslation({x, 1.5384f, z});
    return b;
  }
  // Heading h (radians from +z toward +x), level.
  static void Head(PtBoat* b, float h) {
    const Vec3 at = b->hull()->Translation();
    *b->hull() = kMat34Identity;
    MatrixRotateYaw(b->hull(), h);
    b->hull()->SetTranslation(at);
  }
  static void Tick(PtBoat* b) {
    g_worldSettings.gameTimeMs += 125;
    b->TickUpdate();
    b->FrameUpdate();
  }
  static std::int32_t Now() { return std::int32_t(g_worldSettings.gameTimeMs); }
  // A one-part complex standing in the water at (x, z), 10 wide and deep.
  FakeComplex& Block(float x, float z) {
    complexes_.push_back(std::make_unique<FakeComplex>(
        "block", Vec3{x, -10, z}, std::vector<ModelPart>{MakePart(std::uint32_t(kBlock))},
        ModelBox{{x - 12, -30, z - 12}, {x + 12, 30, z + 12}}, 0, 1, &kind_));
    world_->Add(*complexes_.back());
    return *complexes_.back();
  }
  static std::vector<Torpedo*> Torpedoes() {
    std::vector<Torpedo*> out;
    for (ListNode* n = g_torpedoes.active.first(); n->next; n = n->next) out.push_back(n->Owner<Torpedo>());
    return out;
  }

  MapBuilder builder_;
  MapData* map_ = nullptr;
  FakeModels models_;
  FakeKind kind_;
  std::unique_ptr<FakeWorld> world_;
  std::vector<std::unique_ptr<FakeComplex>> complexes_;
  Scene* scene_ = nullptr;
};

// From rest, one frame per tick of 125 ms: the drive approaches 20 x throttle at 23
// a second; the velocity gains dt x drive after the drag (along^2 / 100 ahead).
TEST_F(PtBoatTest, WaterModelTable) {
  struct Row {
    const char* what;
    Vec3 velocity;  // at the start, the boat heading +z
    float throttle;
    int ticks;
    Vec3 expected;
    float speed;  // the drive value after the ticks
  };
  const float dt = 0.125f;
  const float a1 = dt * 2.875f;                                        // 0.359375
  const float a2 = a1 - a1 * a1 / 100.0f * dt + dt * 5.75f;            // drag, then drive
  const Row rows[] = {
      {"full throttle, one tick", {}, 1.0f, 1, {0, 0, a1}, 2.875f},
      {"full throttle, two ticks", {}, 1.0f, 2, {0, 0, a2}, 5.75f},
      {"throttle 0.2 is no drive", {}, 0.2f, 2, {}, 0.0f},
      {"throttle 0.21 drives", {}, 0.21f, 1, {0, 0, dt * 2.875f}, 2.875f},
      {"full reverse", {}, -1.0f, 1, {0, 0, -a1}, -2.875f},
      // Ahead at 10: 10^2 / 100 a second; astern at 10: 10^2 / 20.
      {"drag ahead", {0, 0, 10}, 0.0f, 1, {0, 0, 10 - 1.0f * dt}, 0.0f},
      {"drag astern", {0, 0, -10}, 0.0f, 1, {0, 0, -10 + 5.0f * dt}, 0.0f},
      // Along 4 (drag 0.16 a second), across 3 (0.45 a second). The angle is taken
      // from the heading to the velocity, so the across part comes back on the other
      // side of the heading: the velocity stays close to the bow in turns.
      {"drag along and across", {3, 0, 4}, 0.0f, 1, {-(3 - 0.45f * dt), 0, 4 - 0.16f * dt}, 0.0f},
      {"the vertical part goes", {0, 2, 10}, 0.0f, 1, {0, 0, std::sqrt(104.0f) - 104.0f / 100.0f * dt}, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PtBoat* b = Afloat();
    b->velocity = row.velocity;
    P(0).input.throttle = row.throttle;
    const float fuel = b->fuel;
    for (int i = 0; i < row.ticks; ++i) Tick(b);
    EXPECT_NEAR(b->velocity.x, row.expected.x, 1e-5f);
    EXPECT_EQ(b->velocity.y, 0.0f);
    EXPECT_NEAR(b->velocity.z, row.expected.z, 1e-5f);
    EXPECT_FLOAT_EQ(b->speed, row.speed);
    // The idle rate (0.125 / 900 a tick) is above the full-throttle rate (0.125 x 20 /
    // 34756): a tank lasts 900 s whatever the throttle.
    EXPECT_NEAR(fuel - b->fuel, float(row.ticks) * 0.125f / 900.0f, 1e-7f);
    b->RemoveFromPlay();
  }
  // Eight ticks at full throttle burn eight idle rates.
  PtBoat* b = Afloat();
  P(0).input.throttle = 1.0f;
  for (int i = 0; i < 8; ++i) Tick(b);
  EXPECT_NEAR(b->fuel, 1.0f - 8.0f * 0.125f / 900.0f, 1e-6f);
  // The turn rate approaches 10 degrees a second x the stick at 10 a second.
  P(0).input.x = 1.0f;
  Tick(b);
  EXPECT_NEAR(b->turnRate, 1.25f * kDeg, 1e-6f);
}

TEST_F(PtBoatTest, TheTiePointAheadStopsTheBoatBeforeTheShore) {
  struct Row {
    const char* what;
    float x;         // of the boat
    float heading;   // +90 degrees toward the shore (+x), -90 away from it
    float velocity;  // along +x
    bool stopped;
  };
  // The front tie point lies 6.454 ahead, the back one 9.874 behind; a tick at 10 runs
  // 1.25.
  const Row rows[] = {
      {"the bow crosses the shore this tick", kShoreX - 6.454f - 1.0f, 90.0f, 10.0f, true},
      {"the bow stays over water", kShoreX - 6.454f - 1.5f, 90.0f, 10.0f, false},
      {"astern: the back tie point is what counts", kShoreX - 6.454f - 1.0f, 90.0f, -10.0f, false},
      {"astern into the shore behind", kShoreX - 9.874f - 1.0f, -90.0f, 10.0f, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PtBoat* b = Afloat(0, row.x, 200.0f);
    Head(b, row.heading * kDeg);
    b->velocity = {row.velocity, 0, 0};
    b->TickUpdate();
    if (row.stopped) {
      EXPECT_EQ(b->velocity.x, 0.0f);
      EXPECT_EQ(b->velocity.z, 0.0f);
    } else {
      EXPECT_NE(b->velocity.x, 0.0f);
    }
    b->RemoveFromPlay();
  }
}

// The collisions on the pose after this tick, the first that applies: the carrier's
// hull, a building, a wreck, an enemy vehicle.
TEST_F(PtBoatTest, CollisionTable) {
  enum Obstacle { kBuilding = 1, kWreck = 2, kEnemy = 4, kCarrier = 8, kBuildingAside = 16 };
  struct Row {
    const char* what;
    int obstacles;
    float speed;  // along +z, into the obstacles ahead
    int hitPoints;
    float velocityZ;
    int enemyHitPoints;
  };
  // A building at 30: 1 + trunc(0.25 x 30 / 20 x 20 x 0.3) = 3, rebound x -0.2. A ram
  // at 10 on a still boat (both 5000): 1 + trunc(1.5) = 2 and 1 + trunc(0.75) = 1,
  // both stop. The carrier at 10: 1 + trunc(10 / 20 x 20 x 0.3) = 4.
  const Row rows[] = {
      {"building at 30", kBuilding, 30.0f, 17, -6.0f, 20},
      {"building at 5: no damage", kBuilding, 5.0f, 20, -1.0f, 20},
      {"a building the hull's own boxes miss", kBuildingAside, 30.0f, 20, 30.0f, 20},
      {"wreck at 30", kWreck, 30.0f, 17, -6.0f, 20},
      {"ram at 10", kEnemy, 10.0f, 18, 0.0f, 19},
      {"ram at 4: no damage", kEnemy, 4.0f, 20, 0.0f, 20},
      {"carrier at 10", kCarrier, 10.0f, 16, -2.0f, 20},
      {"the building before the enemy", kBuilding | kEnemy, 30.0f, 17, -6.0f, 20},
      {"the carrier before the building", kCarrier | kBuilding, 10.0f, 16, -2.0f, 20},
  };
  float z = 40.0f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    z += 60.0f;  // each row in its own stretch of water
    FakeWorld* w = world_.get();
    PtBoat* b = Afloat(0, 200.0f, z);
    // The front of the obstacles lies ahead of the bow (8.6) by half this tick's run.
    const float ahead = z + 8.6f + 0.5f * row.speed * 0.125f;
    if (row.obstacles & kBuilding) Block(200.0f, ahead + 5.0f);
    // Within the hull's box at the bow (x up to 2.1 turned) but beside its bow box
    // (1.5 turned). Map objects stand on whole units.
    if (row.obstacles & kBuildingAside) Block(207.0f, ahead + 5.0f);
    // Wrecks are tested where the boat is now: one already at the bow.
    FakeObject wreck("*", {MakePart(kBlock, {200.0f, 0.0f, z + 8.0f + 5.0f})}, 5.0f);
    if (row.obstacles & kWreck) w->wrecks.objects.push_back(&wreck);
    PtBoat* enemy = (row.obstacles & kEnemy) ? Afloat(1, 200.0f, ahead + 10.0f) : nullptr;
    // The boat inside the long middle box of the carrier's hull (its centre 5.99 to
    // port of the ship's origin).
    FakeObject carrier("*", {MakePart(0, {200.0f + 5.9886f, 0.0f, z + 30.0f})}, 150.0f);
    carrier.type = kObjectCarrier;
    if (row.obstacles & kCarrier) w->carriers.objects.push_back(&carrier);
    b->velocity = {0, 0, row.speed};
    b->speed = row.speed;
    b->turnRate = 0.1f;
    EXPECT_EQ(b->Collide(), (row.obstacles & kCarrier) != 0);
    EXPECT_EQ(b->hitPoints, row.hitPoints);
    EXPECT_NEAR(b->velocity.z, row.velocityZ, 1e-4f);
    EXPECT_NEAR(b->turnRate, row.obstacles == kBuildingAside ? 0.1f : -0.07f, 1e-6f);
    if (enemy) EXPECT_EQ(enemy->hitPoints, row.enemyHitPoints);
    EXPECT_EQ(b->deathTime, -1);
    w->wrecks.objects.clear();
    w->carriers.objects.clear();
    if (enemy) enemy->RemoveFromPlay();
    b->RemoveFromPlay();
  }
}

// A boat killed by a collision sinks at once without the explosion; one killed by
// weapons explodes (the wreck look) and then sinks.
TEST_F(PtBoatTest, ACollisionSinksTheBoatWithoutTheExplosion) {
  struct Row {
    bool byWeapons;
  };
  for (const Row row : {Row{false}, Row{true}}) {
    SCOPED_TRACE(row.byWeapons ? "weapons" : "collision");
    const float z = row.byWeapons ? 100.0f : 300.0f;
    PtBoat* b = Afloat(0, 200.0f, z);
    if (row.byWeapons) {
      b->TakeDamage(100, 0, nullptr);
    } else {
      b->hitPoints = 3;
      Block(200.0f, z + 8.6f + 1.875f + 5.0f);
      b->velocity = {0, 0, 30};
    }
    b->TickUpdate();
    EXPECT_EQ(b->deathTime, Now());
    EXPECT_EQ(b->HullPart(), row.byWeapons ? kPtWreckPart : kPtIntactPart);
    EXPECT_STREQ(b->GetInstance()->layout, row.byWeapons ? kPtWreckLayout : "*tt(t)__^>t");
    // It sinks at a unit a second; after the watch it leaves play.
    Tick(b);
    EXPECT_EQ(b->velocity.y, -1.0f);
    g_worldSettings.gameTimeMs = std::uint32_t(b->deathTime + 4000 - 125);
    Tick(b);
    EXPECT_FALSE(b->activeLink.linked());
  }
}

TEST_F(PtBoatTest, TheBobCurveInterpolatesWrapsAndHoldsItsCount) {
  const WorldSection_obj_ptboat& k = g_worldSettings.obj_ptboat;
  const float c[kPtBobSamples] = {k.bob_curve_1, k.bob_curve_2,  k.bob_curve_3,  k.bob_curve_4, k.bob_curve_5,
                                  k.bob_curve_6, k.bob_curve_7,  k.bob_curve_8,  k.bob_curve_9, k.bob_curve_10,
                                  k.bob_curve_11, k.bob_curve_12, k.bob_curve_13};
  struct Row {
    const char* what;
    int samples;
    float phase;
    float expected;  // at amplitude 1
  };
  const float f = (0.95f - 12.0f / 13.0f) * 13.0f;  // between samples 13 and 1
  const Row rows[] = {
      {"phase 0.95: from the last sample to the first", 13, 0.95f, c[12] + (c[0] - c[12]) * f},
      {"phase 0: the first sample", 13, 0.0f, c[0]},
      {"phase exactly 1 wraps to 0", 13, 1.0f, c[0]},
      {"a phase below 0 wraps up", 13, -0.25f, c[9] + (c[10] - c[9]) * (0.75f - 9.0f / 13.0f) * 13.0f},
      {"more samples than the curve holds: 13", 40, 0.95f, c[12] + (c[0] - c[12]) * f},
      {"no samples: one", 0, 0.6f, c[0]},
      {"two samples", 2, 0.75f, c[1] + (c[0] - c[1]) * 0.5f},
      {"a phase that is not a number: 0", 13, std::nanf(""), c[0]},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_NEAR(PtBoatBobAngle(c, row.samples, row.phase, 1.0f), row.expected, 1e-6f);
  }

  // The amplitude: max(forward speed, 2) / 20. The hull is rebuilt level on its
  // heading, then the bow lifted by the bob; the phase moves on by dt x 0.327.
  struct Motion {
    float speed, amplitude;
  };
  for (const Motion mo : {Motion{0.0f, 0.1f}, Motion{-5.0f, 0.1f}, Motion{20.0f, 1.0f}}) {
    SCOPED_TRACE(mo.speed);
    PtBoat* b = Afloat();
    Head(b, 0.5f);
    RotateRowsYZ(b->hull(), 0.2f);  // a pitch the bob does not keep
    b->velocity = b->hull()->Row(2) * mo.speed;
    b->bobPhase = 0.95f;
    b->Bob(0.125f);
    EXPECT_NEAR(b->bobPhase, 0.95f + 0.125f * 0.327f, 1e-6f);
    const float angle = (c[12] + (c[0] - c[12]) * f) * mo.amplitude;
    EXPECT_NEAR(b->bobAngle, angle, 1e-6f);
    const Mat34& m = *b->hull();
    EXPECT_NEAR(m[1], 0.0f, 1e-6f);                                  // no roll
    EXPECT_NEAR(m[7], std::sin(angle), 1e-6f);                       // the bow up by the angle
    EXPECT_NEAR(std::atan2(m[6], m[8]), 0.5f, 1e-5f);                // on its heading
    // Past the end of the curve the phase wraps.
    b->Bob(0.125f);
    EXPECT_NEAR(b->bobPhase, 0.95f + 0.25f * 0.327f - 1.0f, 1e-6f);
    b->RemoveFromPlay();
  }

  // The deck gun at 45 degrees.
  PtBoat* b = Afloat();
  b->SetGunPitch(45.0f * kDeg);
  const float* r = b->instance.head.parts[kPtGun].rot;
  const float expected[9] = {1, 0, 0, 0, 0.7071068f, 0.7071068f, 0, -0.7071068f, 0.7071068f};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], expected[i], 1e-6f) << i;
}

TEST_F(PtBoatTest, AnActivationTakesTorpedoesFromTheStockAndGivesThemBack) {
  struct Row {
    std::uint8_t stock, loaded, left;
    const char* layout;
  };
  for (const Row& row : {Row{1, 1, 0, "*tt(t)t_^>t"}, Row{5, 2, 3, "*tt(t)tt^>t"}, Row{0, 0, 0, "*tt(t)__^>t"}}) {
    SCOPED_TRACE(int(row.stock));
    P(0).torpedoes = row.stock;
    PtBoat* b = Afloat();
    b->FrameUpdate();
    EXPECT_EQ(b->torpedoesLoaded, row.loaded);
    EXPECT_EQ(P(0).torpedoes, row.left);
    EXPECT_STREQ(b->GetInstance()->layout, row.layout);
    EXPECT_EQ(b->GaugeValue(15), 0.5f * float(row.loaded));
    EXPECT_EQ(b->rockets, 100);
    EXPECT_EQ(b->hitPoints, 20);
    // The SAM gauge stays full: the launcher does not count its shots.
    EXPECT_EQ(b->GaugeValue(9), 1.0f);
    // A second boat of a participant that sails one already is refused before it
    // takes any torpedo (and before a carrier is asked).
    P(0).torpedoes = 7;
    PtBoat* refused = Add(new PtBoat(&P(0), g_roster.count));
    EXPECT_EQ(refused->Activate(), nullptr);
    EXPECT_EQ(P(0).torpedoes, 7);
    b->RemoveAndForget();
    EXPECT_EQ(P(0).torpedoes, 7 + row.loaded);
    EXPECT_EQ(b->torpedoesLoaded, 0);
    EXPECT_FALSE(b->activeLink.linked());
  }
  // Without a carrier there is no boat to launch.
  PtBoat* b = Add(new PtBoat(&P(0), g_roster.count));
  EXPECT_EQ(b->Activate(), nullptr);
  // Placed over the sea bed at -10: 10 above it.
  b->PlaceAt(100.0f, 0.0f, 100.0f);
  EXPECT_FLOAT_EQ(b->GetMatrix()->Translation().y, 0.0f);
  // The reserve look while boats are left, the wreck look after the last.
  P(0).vehiclesLeft[kCountPtBoat] = 0;
  b->RefreshReserveLook();
  EXPECT_STREQ(b->GetInstance()->layout, "^*");
  EXPECT_EQ(b->HullPart(), kPtWreckPart);
  P(0).vehiclesLeft[kCountPtBoat] = 1;
  b->RefreshReserveLook();
  EXPECT_STREQ(b->GetInstance()->layout, "^*tt(t)");
  EXPECT_EQ(b->HullPart(), kPtIntactPart);
}

// The boat with its participant's carrier: the bay's release, the placement on the
// tie points and the retrieval.
class PtBoatCarrierTest : public PtBoatTest {
 protected:
  void SetUp() override {
    PtBoatTest::SetUp();
    carrier_ = new Carrier(Buoy{300, 300, 0, 255, 0, 0}, 0);
    ASSERT_EQ(g_carriers.AddObject(carrier_), carrier_);
    carrier_->SetHullHeading(0.0f);
    carrier_->Matrix().SetTranslation({300.0f, 0.0f, 300.0f});
    carrier_->speed = 0.0f;
    P(0).carrier = carrier_;
  }
  void TearDown() override {
    P(0).carrier = nullptr;
    g_carriers.ClearAll();
    PtBoatTest::TearDown();
  }
  Carrier* carrier_ = nullptr;
};

TEST_F(PtBoatCarrierTest, TheIdleCarrierReleasesTheBoatOntoItsTiePoints) {
  P(0).torpedoes = 3;
  PtBoat* b = Add(new PtBoat(&P(0), g_roster.count));
  ASSERT_EQ(b->Activate(), b);
  EXPECT_EQ(carrier_->state, kCarrierReleaseRequested);
  EXPECT_EQ(b->sitsOn, carrier_->handle);
  EXPECT_EQ(P(0).torpedoes, 1);
  // In the bay the tie points lie below -1 (ptboat_back is 3.38 down, the ramp runs
  // lower still): both are raised to -1, so the boat lies level, pointing down the
  // ramp.
  const WorldSection_obj_ptboat& k = g_worldSettings.obj_ptboat;
  const Mat34& m = *b->GetMatrix();
  const Vec3 front = BodyPointToWorld(m, {k.loc_tie_front[0], k.loc_tie_front[1], k.loc_tie_front[2]});
  const Vec3 back = BodyPointToWorld(m, {k.loc_tie_back[0], k.loc_tie_back[1], k.loc_tie_back[2]});
  EXPECT_NEAR(front.y, -1.0f, 1e-4f);
  EXPECT_NEAR(back.y, -1.0f, 1e-4f);
  const WorldSection_obj_carrier& c = g_worldSettings.obj_carrier;
  EXPECT_NEAR(back.x, 300.0f + c.ptboat_back[0], 1e-3f);
  EXPECT_NEAR(back.z, 300.0f + c.ptboat_back[2], 1e-3f);
  EXPECT_LT(m[8], -0.99f);  // out of the stern
  // A busy carrier refuses the next boat before any torpedo leaves the stock.
  b->RemoveAndForget();
  EXPECT_EQ(P(0).torpedoes, 3);
  PtBoat* next = Add(new PtBoat(&P(0), g_roster.count));
  EXPECT_EQ(next->Activate(), nullptr);
  EXPECT_EQ(P(0).torpedoes, 3);
  // The end of the ramp lets it go at 82.397 / 3 s along its bow, level, the drive
  // at full.
  b->Detach();
  EXPECT_EQ(b->sitsOn, 0u);
  EXPECT_NEAR(Vec3Length(b->velocity), 27.4657f, 1e-3f);
  EXPECT_EQ(b->velocity.y, 0.0f);
  EXPECT_EQ(b->speed, 20.0f);
}

TEST_F(PtBoatCarrierTest, ARetrievalTakesTheBoatAndDropsTheShotsOfItsTick) {
  P(0).torpedoes = 2;
  PtBoat* b = Afloat(0, 303.0f, 300.0f - 96.454f);
  carrier_->state = kCarrierBayWaiting;
  // Both buttons pressed in the tick the bay takes the boat.
  P(0).input.fireBits = 0x05;
  Tick(b);
  P(0).input.fireBits = 0;
  EXPECT_EQ(carrier_->state, kCarrierBoatTying);
  EXPECT_EQ(b->sitsOn, carrier_->handle);
  EXPECT_EQ(b->pendingBits & (kPtGunPending | kPtTorpedoPending), 0);
  Tick(b);
  Tick(b);
  EXPECT_TRUE(Torpedoes().empty());
  EXPECT_EQ(b->torpedoesLoaded, 2);
  EXPECT_EQ(b->rockets, 100);
  EXPECT_EQ(b->bobAngle, 0.0f);
}

class PtBoatFlagTest : public PtBoatTest {
 protected:
  void SetUp() override {
    PtBoatTest::SetUp();
    for (int t = 0; t < 2; ++t) ASSERT_NE(TeamListInit(game_, t), nullptr);
    ASSERT_EQ(BuildFlags(), kResultOk);
    ASSERT_EQ(g_flags.count, 2);
  }
};

TEST_F(PtBoatFlagTest, OneFlagRidesAboardUntilTheButtonOrTheEndOfPlayDropsIt) {
  struct Row {
    const char* what;
    bool byButton;
  };
  for (const Row& row : {Row{"button 3", true}, Row{"out of play", false}}) {
    SCOPED_TRACE(row.what);
    PtBoat* b = Afloat();
    Flag* first = FlagOfTeam(1);
    Flag* second = FlagOfTeam(0);
    FlagPlaceInPlay(first, {200, 0, 200});
    EXPECT_EQ(b->AttachFlag(first), 1);
    EXPECT_EQ(b->AttachFlag(second), 0);
    EXPECT_EQ(b->carriedFlag, first);
    EXPECT_EQ(first->carrier, b);
    EXPECT_EQ(first->carryOffset, g_worldSettings.obj_ptboat.flag_offset);
    EXPECT_EQ(second->carrier, nullptr);
    if (row.byButton) {
      P(0).input.fireBits = 0x80;
      Tick(b);
      P(0).input.fireBits = 0;
    } else {
      b->RemoveFromPlay();
    }
    EXPECT_EQ(b->carriedFlag, nullptr);
    EXPECT_EQ(first->carrier, nullptr);
    if (b->activeLink.linked()) b->RemoveFromPlay();
  }
}

// The record through a replay pair: a local boat and its copy at a same-team
// participant without controller.
class PtBoatRecordTest : public PtBoatFlagTest {
 protected:
  void SetUp() override {
    PtBoatFlagTest::SetUp();
    P(2).player = nullptr;
    // A network game: the shots of a tick leave at the start of the next, after the
    // record that announces them.
    g_netGame = reinterpret_cast<NetGameSession*>(game_);  // only tested for null
  }
  std::pair<PtBoat*, PtBoat*> Pair() {
    P(0).torpedoes = 2;
    PtBoat* local = Afloat(0);
    PtBoat* remote = Add(new PtBoat(&P(2), g_roster.count));
    EXPECT_EQ(remote->Launch(nullptr), remote);
    return {local, remote};
  }
};

TEST_F(PtBoatRecordTest, TheRecordCarriesTheFlagTheShotAndTheTurnWithinItsBytes) {
  auto [local, remote] = Pair();
  ReplayPair<PtBoat> pair(local, remote);
  Flag* flag = FlagOfTeam(1);
  FlagPlaceInPlay(flag, {200, 0, 200});
  ASSERT_EQ(local->AttachFlag(flag), 1);
  P(0).input.throttle = 1.0f;
  P(0).input.x = 0.5f;
  std::vector<std::uint32_t> sizes;
  int tick = 0;
  for (; tick < 6; ++tick) {
    g_worldSettings.gameTimeMs += 125;
    sizes.push_back(pair.Step(Now()).written);
  }
  // A flag (its colour byte) and motion (three more velocity bytes): 18 + 1 + 3.
  EXPECT_EQ(sizes.back(), kPtStateBytesMin + 1 + 3);
  EXPECT_EQ(remote->carriedFlag, flag);
  EXPECT_EQ(pair.last[0], kPtFlagAboard | 2);
  EXPECT_EQ(pair.last[1], 1);
  EXPECT_NEAR(remote->turnRate, local->turnRate, 2.0f * 10.0f * kDeg / 255.0f);

  // A torpedo: announced by the record of the tick that triggers it (its target byte
  // makes 23), launched by both boats at the start of the next.
  P(0).input.fireBits = 0x04;
  g_worldSettings.gameTimeMs += 125;
  ReplayStep step = pair.Step(Now());
  P(0).input.fireBits = 0;
  EXPECT_EQ(step.written, kPtStateBytesMax);
  EXPECT_EQ(pair.last[0], kPtFlagAboard | kPtTorpedoPending | 2);
  EXPECT_EQ(pair.last.back(), 255);  // no target in the arc
  EXPECT_TRUE(Torpedoes().empty());
  g_worldSettings.gameTimeMs += 125;
  pair.Step(Now());
  EXPECT_EQ(local->torpedoesLoaded, 1);
  EXPECT_EQ(Torpedoes().size(), 2u);
  EXPECT_EQ(remote->torpedoesLoaded, 1);
  EXPECT_EQ(Torpedoes()[1]->launcher, remote->handle);
  EXPECT_EQ(Torpedoes()[1]->tube, 2);

  // The flag dropped: the copy drops it too.
  local->DropFlag();
  g_worldSettings.gameTimeMs += 125;
  step = pair.Step(Now());
  EXPECT_EQ(remote->carriedFlag, nullptr);
  EXPECT_EQ(step.read, step.written);
  // At rest with nothing aboard: 18 bytes.
  local->velocity = Vec3{};
  local->speed = 0.0f;
  P(0).input.throttle = 0.0f;
  NetBufferBegin(&g_GameBuffer, 14);
  TickRecordsBegin();
  local->WriteState(&g_GameBuffer);
  EXPECT_EQ(NetBufferLength(&g_GameBuffer) - 4, kPtStateBytesMin);

  // Destroyed by a hit: the local boat explodes and sinks; its copy reads the sinking
  // bit and only follows the positions down.
  local->TakeDamage(100, 0, nullptr);
  g_worldSettings.gameTimeMs += 125;
  pair.Step(Now());
  EXPECT_EQ(pair.last[0] & kPtSinking, kPtSinking);
  EXPECT_EQ(local->HullPart(), kPtWreckPart);
  EXPECT_EQ(remote->HullPart(), kPtIntactPart);
  EXPECT_EQ(remote->deathTime, -1);
  EXPECT_TRUE(remote->activeLink.linked());
}

TEST_F(PtBoatRecordTest, TurnAndGunBytesAndBadRecords) {
  auto [local, remote] = Pair();
  ReplayPair<PtBoat> pair(local, remote);
  g_worldSettings.gameTimeMs += 125;
  pair.Step(Now());
  const std::vector<std::uint8_t> good = pair.last;
  // The turn byte (after the action byte, 9 position and 4 orientation bytes): 255
  // is +10 degrees a second, 0 is -10; a turn beyond the range is sent as its end.
  struct Turn {
    float rate;
    std::uint8_t byte;
  };
  for (const Turn t : {Turn{10.0f * kDeg, 255}, Turn{-10.0f * kDeg, 0}, Turn{25.0f * kDeg, 255},
                       Turn{-25.0f * kDeg, 0}}) {
    SCOPED_TRACE(t.rate);
    local->turnRate = t.rate;
    NetBufferBegin(&g_GameBuffer, 14);
    TickRecordsBegin();
    local->WriteState(&g_GameBuffer);
    EXPECT_EQ(g_GameBuffer.begin[4 + 14], t.byte);
    std::vector<std::uint8_t> bytes(g_GameBuffer.begin + 4, g_GameBuffer.begin + NetBufferLength(&g_GameBuffer));
    pair.Feed(bytes, Now());
    EXPECT_NEAR(remote->turnRate, t.byte ? 10.0f * kDeg : -10.0f * kDeg, 1e-6f);
  }
  // Bad records change nothing: cut short, a flag bit without its colour byte (the
  // reader would take the position's first byte for it and run out), a torpedo count
  // of 3.
  const Vec3 before = remote->GetMatrix()->Translation();
  struct Bad {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> flagBit = good;
  flagBit[0] |= kPtFlagAboard;
  std::vector<std::uint8_t> three = good;
  three[0] |= 3;
  const Bad bads[] = {{"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 10)},
                      {"flag bit without the colour", flagBit},
                      {"three torpedoes", three}};
  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.what);
    const std::uint8_t torpedoes = remote->torpedoesLoaded;
    pair.Feed(bad.bytes, Now());
    EXPECT_TRUE(pair.failed);
    EXPECT_EQ(remote->torpedoesLoaded, torpedoes);
    EXPECT_EQ(remote->carriedFlag, nullptr);
    EXPECT_EQ(remote->GetMatrix()->Translation().x, before.x);
  }
  EXPECT_TRUE(testsupport::ConsoleSaid("ERROR: Net: a bad state record of vehicle"));
}

TEST_F(PtBoatTest, RunningDryDestroysItByItsOwnDoing) {
  PtBoat* v = Afloat();
  v->fuel = 1e-7f;
  Tick(v);
  vehicletest::ExpectRanDryByItsOwnDoing(*v);
}

}  // namespace
}  // namespace vehicletest
