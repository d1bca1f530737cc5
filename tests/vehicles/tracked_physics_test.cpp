// The track physics step with both tracked parameter sets (the ASV's and the tank's)
// on test bodies over a small map: flat ground of every surface kind, a gentle and a
// steep slope, deep water, bridges, buildings, a carrier, wrecks and other vehicles.
#include "game/vehicles/physics/tracked_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/terrain.h"
#include "game/app/app.h"
#include "game/core/input/joystick.h"
#include "game/players/session/session.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace vehicletest {
namespace {

// The map: 40 x 12 cells of 10 units; level l stands at height l - 100.
constexpr float kCell = 10.0f;
constexpr float kFlat = 10.0f;  // flat ground (cells x 0..11)
// Surface kind k under the cell (k, 2).
constexpr int kSurfaceRow = 2;
// A gentle slope rising 2 per 10 along x from corner 12 to 16 (falling back to the
// flat by corner 17), a steep one (45 degrees) from corner 20 to 21, deep water
// (height -5) from corner 28 on.
constexpr float kGentleFrom = 120.0f, kGentleTo = 160.0f;
constexpr float kSteepFrom = 200.0f;
constexpr float kWaterX = 320.0f;
// The open ground the ramming tests run on, heading +z.
constexpr float kRamX = 50.0f, kRamZ = 70.0f;

constexpr ModelHandle kBlock = 1;     // a 10 x 10 block whose box starts 0.6 above its origin
constexpr ModelHandle kPier = 2;      // a bridge: a pier box, then the deck (the last box)
constexpr ModelHandle kDeck = 3;      // a bridge of one deck box, 19 .. 20 high
constexpr ModelHandle kHull = 4;      // another vehicle's or a wreck's body, 4 x 4 x 4
constexpr ModelBox kWheelBox = {{-0.25f, -0.5f, -0.5f}, {0.25f, 0.5f, 0.5f}};

// One tracked class as the tests drive it.
struct ClassCase {
  const char* name;
  const TrackedClass* tracks;
  std::uint32_t type;
  GroundDriveParams* drive;
  float minX, maxX, minZ, maxZ, wheelOffset;
};

template <typename Section>
ClassCase CaseOf(const char* name, const TrackedClass* tracks, std::uint32_t type, GroundDriveParams* drive,
                 const Section& s) {
  return {name, tracks, type, drive, s.base_min_x, s.base_max_x, s.base_min_z, s.base_max_z, s.wheel_offset};
}

std::vector<ClassCase> Classes() {
  return {CaseOf("ASV", &kAsvTracks, kObjectAsv, AsvDriveParams(), g_worldSettings.obj_asv),
          CaseOf("tank", &kTankTracks, kObjectTank, TankDriveParams(), g_worldSettings.obj_tank)};
}

// A tracked test body: a one-part ground vehicle with the class's track record, its
// body box the contact rectangle half a unit longer at both ends.
class TrackedTestBody : public TestGroundVehicle {
 public:
  TrackedTestBody(Participant* owner, const ClassCase& c) : TestGroundVehicle(owner, c.type, c.drive), cls(c) {
    tracks = &body;
    wheelOffset = c.wheelOffset;
    TrackedBodySetUp(&body, c.tracks, c.minX, c.maxX, c.minZ, c.maxZ, c.wheelOffset, kWheelBox);
    bodyBox = {{c.minX, -c.wheelOffset + 0.3f, c.minZ - 0.5f}, {c.maxX, 1.5f, c.maxZ + 0.5f}};
    GroundDriveReset();
    hitPoints = 40;
  }
  float VehicleMass() override { return 20000.0f; }
  void SinkInWhirlpool() override { ++sinkings; }

  // The front of the body box, in z, where it stands.
  float Front() { return GetMatrix()->Translation().z + cls.maxZ + 0.5f; }

  ClassCase cls;
  TrackedBody body;
  int sinkings = 0;
};

// A controller whose joystick has no force-feedback device: the calls only store.
class JoystickPlayer : public TestPlayer {
 public:
  Joystick* InputDevice() override { return &joystick; }
  Joystick joystick{};
};

// A complex kind that takes the hit points off the damaged building, as the real
// kinds do, and records each call.
class DamagingKind : public FakeKind {
 public:
  int ComplexBuildingDamage(Complex* complex, int building, int damage, int colour) override {
    FakeKind::ComplexBuildingDamage(complex, building, damage, colour);
    if (Building* b = calls.back().building) b->hitPoints = std::uint8_t(damage >= b->hitPoints ? 0 : b->hitPoints - damage);
    return 0;
  }
};

Vec3 Mid(const GroundVehicle& v) {
  return v.trueVelocity + v.velocityKick + (0.5f * g_worldSettings.stepSeconds) * (v.forceAccel + v.contactAccel);
}

class TrackedPhysicsTest : public VehicleTest {
 protected:
  TrackedPhysicsTest() : builder_(40, 12, kCell) {}

  void SetUp() override {
    VehicleTest::SetUp();
    SetTickTime(125);
    g_worldSettings.gameTimeMs = 5000;
    for (int l = 0; l < 256; ++l) builder_.altitudes[l] = float(l) - 100.0f;
    builder_.FillLevels(110);
    builder_.SetLevelRamp(12, 0, 16, 12, 110, 2);
    builder_.SetLevelRamp(17, 0, 20, 12, 110);
    builder_.SetLevelRamp(21, 0, 27, 12, 120);
    builder_.SetLevelRamp(28, 0, 39, 12, 95);
    for (int k = 0; k < 10; ++k) builder_.SetTile(k, kSurfaceRow, builder_.AddPlainTile(std::uint8_t(k)));
    // Buildings: 0 solid, 1 crushed by a touch, 2 weak, 3 of no hardness.
    builder_.AddBuilding(kBlock, builder_.AddBuildingInfo(50, 40));
    builder_.AddBuilding(kBlock, builder_.AddBuildingInfo(1, 1));
    builder_.AddBuilding(kBlock, builder_.AddBuildingInfo(10, 5));
    builder_.AddBuilding(kBlock, builder_.AddBuildingInfo(0, 0));
    // A complex of two: solid first (4), of no hardness second (5).
    builder_.AddBuilding(kBlock, 0);
    builder_.AddBuilding(kBlock, 3);
    map_ = builder_.Build();
    world_ = std::make_unique<FakeWorld>(map_);
    models_.Set(kBlock, {{-5, 0.6f, -5}, {5, 10, 5}});
    models_.Set(kPier, {{-5, 0.6f, -1}, {5, 10, 1}}, 0.0f, {{{-5, 0.6f, -1}, {5, 9, 1}}, {{-5, 9, -1}, {5, 10, 1}}});
    models_.Set(kDeck, {{-8, 19, -8}, {8, 20, 8}}, 0.0f, {{{-8, 19, -8}, {8, 20, 8}}});
    models_.Set(kHull, {{-2, -2, -2}, {2, 2, 2}});
    Control(0);
    Control(1);
  }
  void TearDown() override {
    world_.reset();
    complexes_.clear();
    VehicleTest::TearDown();
  }

  // The world again without the complexes added so far.
  void FreshWorld() {
    world_.reset();
    complexes_.clear();
    world_ = std::make_unique<FakeWorld>(map_);
  }

  // A body of the class for the participant (in the roster, which frees it).
  TrackedTestBody* Body(const ClassCase& c, int colour = 0) { return Add(new TrackedTestBody(&P(colour), c)); }

  // Standing just into the ground (0.05) at (x, z) with all six points in contact, as
  // a vehicle left by the last tick.
  static void Rest(TrackedTestBody* v, float x, float z, float ground = kFlat) {
    v->SetPosition({x, ground + v->wheelOffset - 0.05f, z});
    for (float& h : v->body.contactHeights) h = ground;
  }
  // Rolling along +z at `speed` with the tracks turning at that speed.
  static void Roll(TrackedTestBody* v, float speed) {
    v->trueVelocity = v->velocity = {0, 0, speed};
    v->spin = speed / v->wheelDiameter;
  }

  // A complex of one part at (x, y, z), its box 12 around it.
  FakeComplex& AddComplex(const char* name, const Vec3& at, ModelHandle model, int building, ComplexKind* kind,
                          std::vector<ModelPart> parts = {}) {
    if (parts.empty()) parts.push_back(MakePart(std::uint32_t(model)));
    const int count = int(parts.size());
    complexes_.push_back(std::make_unique<FakeComplex>(
        name, at, std::move(parts), ModelBox{{at.x - 12, at.y, at.z - 12}, {at.x + 12, at.y + 25, at.z + 12}}, building,
        count, kind));
    world_->Add(*complexes_.back());
    return *complexes_.back();
  }

  // A landing: in the air on entry, the points 1 above flat ground (upside down: the
  // body's roof 1 above it; pitched nose down by `noseDown` radians), falling so that
  // the speed into the ground is exactly vn.
  void Land(TrackedTestBody* v, float vn, bool roof, float noseDown = 0.0f) {
    // The normal the pass finds under six points (6 / 6.012 high).
    TrackedTestBody* probe = Body(v->cls, 5);
    Rest(probe, kRamX, kRamZ - 40.0f);
    TrackGroundPass(probe, 1);
    const float ny = probe->groundNormal.y;
    float vy = -vn / ny;
    for (int i = 0; i < 8 && -(vy * ny) != vn; ++i) vy = std::nextafter(vy, -(vy * ny) < vn ? -100.0f : 0.0f);
    ASSERT_EQ(-(vy * ny), vn) << "no exact fall speed for " << vn;
    Mat34 m = kMat34Identity;
    if (roof) m[0] = m[4] = -1.0f;
    RotateRowsYZ(&m, noseDown);
    m.SetTranslation({kRamX, roof ? kFlat + 1.0f - v->wheelOffset : kFlat + 1.0f + v->wheelOffset, kRamZ});
    v->SetMatrix(m);
    v->contactFraction = 0.0f;
    v->trueVelocity = v->velocity = {0, vy, 0};
  }

  MapBuilder builder_;
  MapData* map_ = nullptr;
  FakeModels models_;
  FakeKind kind_;
  DamagingKind damaging_;
  std::unique_ptr<FakeWorld> world_;
  std::vector<std::unique_ptr<FakeComplex>> complexes_;
};

TEST_F(TrackedPhysicsTest, SixPointsGripByTheSurfaceKindAndCountAsFullContact) {
  // Six times the table entry of kinds 0..8; kind 9 and up grips nothing.
  const float grip[] = {0.999996f, 0.8999964f, 0.5999976f, 0.2999988f, 0.1999992f,
                        0.7999968f, 0.8999964f, 0.999996f, 0.999996f, 0.0f};
  for (const ClassCase& c : Classes()) {
    for (int kind = 0; kind < 10; ++kind) {
      SCOPED_TRACE(std::string(c.name) + " on surface kind " + std::to_string(kind));
      TrackedTestBody* v = Body(c);
      Rest(v, kind * kCell + 5.0f, kSurfaceRow * kCell + 5.0f);
      EXPECT_EQ(TrackGroundPass(v, 1), 0);
      EXPECT_NEAR(v->grip, grip[kind], 2e-6f);
      EXPECT_NEAR(v->contactFraction, 1.002f, 1e-6f);
      EXPECT_NEAR(v->groundNormal.y, 6.0f / 6.012f, 1e-6f);
      EXPECT_EQ(v->wetFraction, 0.0f);
      for (float h : v->body.contactHeights) EXPECT_FLOAT_EQ(h, kFlat);
      EXPECT_EQ(v->body.lastGround.kind, kGroundTerrain);
      EXPECT_EQ(v->body.lastGround.surface, kind);
    }
  }
}

TEST_F(TrackedPhysicsTest, LandingsDamageByTheSpeedIntoTheGroundAndTheRoof) {
  struct Row {
    const char* what;
    float vn;
    bool roof;
    std::int16_t hitPoints, left;
    std::uint8_t state;
    bool god = false, remote = false;
    float noseDown = 0.0f;
  };
  const Row rows[] = {
      {"exactly the thump speed", 25.0f, false, 40, 40, 0},
      {"a thump at 25.5", 25.5f, false, 40, 34, 0},
      {"a thump at 26", 26.0f, false, 40, 33, 0},
      {"a thump at 30", 30.0f, false, 40, 29, 0},
      // 0.78 of 39 along the forward axis: a smash.
      {"nose down, below the crunch speed", 39.0f, false, 40, 0, 30, false, false, 0.9f},
      {"nose down, slowly", 20.0f, false, 40, 40, 0, false, false, 0.9f},
      {"a crunch", 41.0f, false, 40, 0, 30},
      {"a crunch survived", 41.0f, false, 100, 60, 0},
      {"slowly onto the roof", 10.0f, true, 40, 0, 10},
      {"a crunch onto the roof", 41.0f, true, 40, 0, 30},
      {"a crunch survived skips the roof", 41.0f, true, 100, 60, 0},
      {"a killing thump skips the roof", 25.5f, true, 6, 0, 20},
      {"a thump survived, then the roof", 25.5f, true, 100, 54, 0},
      {"god mode", 41.0f, true, 40, 40, 0, true},
      {"simulated elsewhere", 41.0f, true, 40, 40, 0, false, true},
  };
  for (const ClassCase& c : Classes()) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(c.name) + ": " + row.what);
      P(0).godMode = row.god ? 1 : 0;
      TrackedTestBody* v = Body(c, row.remote ? 4 : 0);
      v->hitPoints = row.hitPoints;
      Land(v, row.vn, row.roof, row.noseDown);
      TrackPhysicsStep(v);
      EXPECT_GT(v->contactFraction, 0.0f);
      EXPECT_EQ(v->hitPoints, row.left);
      EXPECT_EQ(v->state, row.state);
      EXPECT_EQ(v->deathTime, row.state ? 5000 : -1);
    }
  }
  P(0).godMode = 0;
}

TEST_F(TrackedPhysicsTest, ASlowThumpSpeedSettingNeverHeals) {
  // With a thump speed below 19 the formula would hand back hit points.
  g_worldSettings.obj_asv.ground_thump_speed = g_worldSettings.obj_tank.ground_thump_speed = 10.0f;
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    TrackedTestBody* v = Body(c);
    Land(v, 12.0f, false);
    TrackPhysicsStep(v);
    EXPECT_EQ(v->hitPoints, 40);
  }
}

TEST_F(TrackedPhysicsTest, PitchAndRollComeFromTheDepthsOfTheirPointPairs) {
  // Heading +x with the front points (left and right front) on the steep slope, 1.05
  // deep, the others 0.05: pitch pairs the rear points against the left front and the
  // right middle, roll the right rear and middle against the left front and rear.
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    TrackedTestBody* v = Body(c);
    Mat34 m = kMat34Identity;
    TurnRowsAboutUp(&m, 0.5f * kPi);
    m.SetTranslation({kSteepFrom + 1.0f - c.maxZ, kFlat + c.wheelOffset - 0.05f, 60.0f});
    v->SetMatrix(m);
    TrackGroundPass(v, 0);  // without forces: the pose is the body's
    const float pitch = std::atan2(-1.0f, c.maxZ - c.minZ), roll = std::atan2(-1.0f, c.maxX - c.minX);
    EXPECT_NEAR(v->pitchRate, 0.5f * pitch * 8.0f, 1e-4f);
    EXPECT_NEAR(v->rollRate, 0.5f * roll * 8.0f, 1e-4f);
    EXPECT_NEAR(v->body.contactHeights[0], kFlat + 1.0f, 1e-4f);  // left front
    EXPECT_NEAR(v->body.contactHeights[4], kFlat + 1.0f, 1e-4f);  // right front
    // In the air the rates are kept.
    v->SetPosition({kRamX, 50.0f, kRamZ});
    TrackGroundPass(v, 1);
    EXPECT_EQ(v->contactFraction, 0.0f);
    EXPECT_NEAR(v->pitchRate, 0.5f * pitch * 8.0f, 1e-4f);
  }
}

TEST_F(TrackedPhysicsTest, ARiseAgainstASteepSlopeIsMeasuredFromTheClasssBaseline) {
  // The right-hand points stand on the 45-degree slope. The ASV compares each point
  // with its own height of the last step (its slot), the tank with the height stored
  // at the point's index: slots 1, 2 and 4 hold the right points, index 3 and 5 do not.
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    TrackedTestBody* v = Body(c);
    Rest(v, kSteepFrom - 1.0f, 60.0f);
    for (float& h : v->body.contactHeights) h = 0.0f;
    for (int slot : {1, 2, 4}) v->body.contactHeights[slot] = 100.0f;
    EXPECT_EQ(TrackGroundPass(v, 1), c.tracks == &kTankTracks ? 1 : 0);
    // From the last step's ground both see the rise.
    Rest(v, kSteepFrom - 1.0f, 60.0f);
    EXPECT_EQ(TrackGroundPass(v, 1), 1);
    // Not after a tick in the air.
    Rest(v, kSteepFrom - 1.0f, 60.0f);
    v->contactFraction = 0.0f;
    EXPECT_EQ(TrackGroundPass(v, 1), 0);
  }
}

TEST_F(TrackedPhysicsTest, TheComputerPlayersVehicleIsNeverSlopePushedNorStoppedByARise) {
  auto* cp = new ComputerPlayer(3);
  g_computerPlayer = cp;
  P(3).player = cp;
  cp->participant = &P(3);
  const float gentleX = 0.5f * (kGentleFrom + kGentleTo), gentleHeight = 0.5f * (kFlat + 18.0f);
  for (const ClassCase& c : Classes()) {
    for (int colour : {0, 3}) {
      SCOPED_TRACE(std::string(c.name) + (colour ? " of the computer player" : " of a human"));
      // Sunk 0.2 into the gentle slope: the vertical need pushes it along the slope.
      TrackedTestBody* v = Body(c, colour);
      Rest(v, gentleX, 60.0f, gentleHeight);
      v->SetPosition({gentleX, gentleHeight + c.wheelOffset - 0.2f, 60.0f});
      TrackGroundPass(v, 1);
      if (colour)
        EXPECT_EQ(v->contactAccel.x, 0.0f);
      else
        EXPECT_LT(v->contactAccel.x, -1.0f);
      TrackedTestBody* w = Body(c, colour);
      Rest(w, kSteepFrom - 1.0f, 60.0f);
      for (float& h : w->body.contactHeights) h = 0.0f;
      EXPECT_EQ(TrackGroundPass(w, 1), colour ? 0 : 1);
    }
  }
}

TEST_F(TrackedPhysicsTest, SixPointsOnABridgeDeckMakeABridgeShareOf1Point5AndNoSlopePush) {
  const float x = 0.5f * (kGentleFrom + kGentleTo);
  AddComplex("brtopA1x", {x, 0, 30}, kDeck, 0, &kind_);
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    TrackedTestBody* v = Body(c);
    Rest(v, x, 30.0f, 20.0f);
    v->SetPosition({x, 20.0f + c.wheelOffset - 0.2f, 30.0f});
    TrackGroundPass(v, 1);
    EXPECT_FLOAT_EQ(v->wetFraction, 1.5f);
    EXPECT_NEAR(v->contactFraction, 1.002f, 1e-6f);
    EXPECT_LT(v->groundNormal.y, 0.99f);  // the terrain's normal under the deck
    EXPECT_EQ(v->contactAccel.x, 0.0f);
    EXPECT_EQ(v->CastsShadow(), 0);
    for (float h : v->body.contactHeights) EXPECT_FLOAT_EQ(h, 20.0f);
    // Rising, the deck is no ground: the points take the terrain below it.
    v->trueVelocity.y = 1.0f;
    TrackGroundPass(v, 1);
    EXPECT_EQ(v->contactFraction, 0.0f);
    EXPECT_FLOAT_EQ(v->wetFraction, 1.5f);
    EXPECT_LT(v->body.contactHeights[0], 19.0f);
  }
}

TEST_F(TrackedPhysicsTest, TheTracksHoldASmallSideAccelerationAndSlideUnderALargeOne) {
  for (const ClassCase& c : Classes()) {
    for (float side : {2.0f, 20.0f}) {
      SCOPED_TRACE(std::string(c.name) + " pushed sideways at " + std::to_string(side));
      TrackedTestBody* v = Body(c);
      Rest(v, kRamX, kRamZ);
      v->trueVelocity = v->velocity = {0.5f, 0, 0};
      v->forceAccel = {side, 0, 0};
      TrackPhysicsStep(v);
      if (side < 5.0f) {
        EXPECT_EQ(v->body.lateralSliding, 0);
        EXPECT_NEAR(v->velocity.x, 0.0f, 0.01f);  // without the tracks: 0.625
      } else {
        EXPECT_EQ(v->body.lateralSliding, 1);
        EXPECT_GT(v->velocity.x, 0.5f);
        EXPECT_LT(v->contactAccel.x, -5.0f);
      }
      EXPECT_EQ(v->body.longitudinalSliding, 0);
    }
  }
}

TEST_F(TrackedPhysicsTest, RammingAnEnemyDamagesBothSidesAndOneOfTheSameTeamIsNeverHit) {
  for (const ClassCase& c : Classes()) {
    for (int colour : {1, 2, 3}) {
      // 3: the enemy rammed by a body simulated at another machine.
      SCOPED_TRACE(std::string(c.name) + (colour == 2 ? " against its own team" : " against an enemy") +
                   (colour == 3 ? ", simulated elsewhere" : ""));
      TrackedTestBody* v = Body(c, colour == 3 ? 4 : 0);
      if (colour == 3) colour = 1;
      const bool remote = !v->IsLocal();
      Rest(v, kRamX, kRamZ);
      Roll(v, 10.0f);
      v->engineRpm = 0.8f;
      auto* other = Add(new TestGroundVehicle(&P(colour)));
      other->record.parts[0].model = kHull;
      other->record.radius = 3.0f;
      other->SetPosition({kRamX, kFlat + 1.0f, v->Front() + 0.75f + 2.0f});
      other->hitPoints = 100;
      ASSERT_EQ(other->Activate(), other);
      TrackGroundPass(v, 1);
      const int changed = TrackCollide(v, 0);
      if (colour == 2) {
        EXPECT_EQ(changed, 0);
        EXPECT_EQ(v->hitPoints, 40);
        EXPECT_EQ(other->hitPoints, 100);
        EXPECT_EQ(v->body.prevHitObject, nullptr);
      } else {
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(v->hitPoints, remote ? 40 : 29);
        EXPECT_EQ(other->hitPoints, remote ? 100 : 85);
        EXPECT_EQ(v->body.prevHitObject, other);
        EXPECT_EQ(v->body.lastGround.kind, kGroundObjectPart);
        // Into it at 10: the bounce waits for the contact, 1 ms at least, and carries
        // the exchange (a third of the elastic velocity 10 (20000 - 5000) / 25000, less
        // its own) minus 1.33 times its own velocity.
        EXPECT_GE(v->impulseDelay, 1);
        EXPECT_LE(v->impulseDelay, 112);
        EXPECT_NEAR(v->delayedImpulse.z, 0.333f * 6.0f - 10.0f - 13.3f, 1e-4f);
        EXPECT_EQ(v->delayedImpulse.y, 0.0f);
        EXPECT_NEAR(v->spin, -3.3f, 1e-4f);
        EXPECT_NEAR(v->engineRpm, 0.4f, 1e-6f);
      }
      other->RemoveFromPlay();
    }
  }
}

TEST_F(TrackedPhysicsTest, ACarrierCostsTheRammerTwiceItsStrengthAndTakesNothing) {
  FakeObject carrier("*", {MakePart(0, {kRamX + 5.9886f, kFlat, kRamZ + 1.81365f})}, 200.0f);
  carrier.type = kObjectCarrier;
  world_->carriers.objects.push_back(&carrier);
  for (const ClassCase& c : Classes()) {
    for (float speed : {10.0f, 3.0f}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(speed));
      TrackedTestBody* v = Body(c);
      v->hitPoints = 100;
      Rest(v, kRamX, kRamZ);
      Roll(v, speed);
      TrackGroundPass(v, 1);
      EXPECT_EQ(TrackCollide(v, 0), 1);
      EXPECT_EQ(v->hitPoints, speed > 5.0f ? 60 : 100);
      EXPECT_EQ(v->body.prevHitObject, &carrier);
      EXPECT_EQ(v->body.lastGround.kind, kGroundHull);
    }
  }
  EXPECT_TRUE(carrier.damage.empty());
}

TEST_F(TrackedPhysicsTest, WrecksAreTestedWhereTheBodyStandsNow) {
  FakeObject wreck("*", {MakePart(kHull, {0, 0, 0})}, 3.0f);
  world_->wrecks.objects.push_back(&wreck);
  for (const ClassCase& c : Classes()) {
    for (bool touching : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (touching ? ": touching now" : ": touching only next tick"));
      TrackedTestBody* v = Body(c);
      v->hitPoints = 100;
      Rest(v, kRamX, kRamZ);
      Roll(v, 10.0f);
      ModelPartMatrix(&wreck.part(0))->SetTranslation({kRamX, kFlat + 1.0f, v->Front() + (touching ? 1.5f : 2.5f)});
      wreck.damage.clear();
      TrackGroundPass(v, 1);
      EXPECT_EQ(TrackCollide(v, 0), touching ? 1 : 0);
      EXPECT_EQ(v->hitPoints, touching ? 89 : 100);
      EXPECT_EQ(wreck.damage, touching ? std::vector<int>{15} : std::vector<int>{});
    }
  }
}

TEST_F(TrackedPhysicsTest, BuildingsAreRammedDrivenThroughOrBouncedOff) {
  struct Row {
    const char* what;
    const char* name;
    ModelHandle model;
    int building;
    float speed;
    std::vector<int> buildingDamage;
    bool through;
    std::int16_t left;  // the rammer's hit points
  };
  const Row rows[] = {
      // 1 + trunc(20 x 1.1 x 10 / (20 + 50)) to the building, trunc(50 x 1.1 x 10 / 70) to the rammer.
      {"a solid building", "hqbldA1", kBlock, 0, 10.0f, {4}, false, 33},
      {"a solid building, slowly", "hqbldA1", kBlock, 0, 3.0f, {}, false, 40},
      // 1 + trunc(220 / 30) = 8 takes its last 5 hit points: driven through.
      {"a weak building brought down", "hut", kBlock, 2, 10.0f, {8}, true, 40},
      // 1 + trunc(20 x 1.1 x 5.2 / 30) = 4 leaves it 1; the rammer takes trunc(1.9).
      {"a weak building left standing", "hut", kBlock, 2, 5.2f, {4}, false, 39},
      {"a building of no hardness", "hut", kBlock, 3, 10.0f, {12}, true, 40},
      // Crushed by the query itself (2, no colour), whatever the speed: nothing to hit.
      {"a building crushed by a touch", "hut", kBlock, 1, 3.0f, {2}, true, 40},
      {"a bridge pier", "brbasA1", kPier, 0, 10.0f, {}, false, 40},
  };
  for (const ClassCase& c : Classes()) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(c.name) + ": " + row.what);
      TrackedTestBody* v = Body(c);
      Rest(v, kRamX, kRamZ);
      Roll(v, row.speed);
      map_->buildings[2].hitPoints = 5;  // partly damaged already
      map_->buildings[3].hitPoints = 10;
      damaging_.calls.clear();
      FreshWorld();
      const float halfDepth = row.model == kPier ? 1.0f : 5.0f;
      FakeComplex& b = AddComplex(row.name, {kRamX, kFlat, v->Front() + 0.3f + halfDepth}, row.model, row.building,
                                  &damaging_);
      const int hit = TrackGroundPass(v, 1);
      const Vec3 kick = v->velocityKick;
      const int changed = TrackCollide(v, hit);
      std::vector<int> damage;
      for (const FakeKind::Call& call : damaging_.calls) damage.push_back(call.damage);
      EXPECT_EQ(damage, row.buildingDamage);
      for (const FakeKind::Call& call : damaging_.calls)
        EXPECT_EQ(call.colour, row.building == 1 ? kNoColour : 0);
      EXPECT_EQ(v->hitPoints, row.left);
      if (row.through) {
        EXPECT_EQ(changed, 0);
        if (row.building != 1) EXPECT_EQ(v->body.lastGround.kind, kGroundRunOver);
        EXPECT_EQ(v->body.prevHitComplex, nullptr);
        EXPECT_EQ(v->velocityKick.z, kick.z);
      } else {
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(v->body.prevHitComplex, &b.complex);
        EXPECT_EQ(v->body.hitComplex, &b.complex);
      }
    }
  }
}

TEST_F(TrackedPhysicsTest, ARammingStrengthOfZeroAgainstABuildingOfNoHardnessDealsOnlyTheOne) {
  // 0 / (0 + 0) would be no number: the share counts 0, the building takes 1.
  g_worldSettings.obj_asv.ramming_strength = g_worldSettings.obj_tank.ramming_strength = 0;
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    TrackedTestBody* v = Body(c);
    Rest(v, kRamX, kRamZ);
    Roll(v, 10.0f);
    map_->buildings[3].hitPoints = 10;
    damaging_.calls.clear();
    AddComplex("hut", {kRamX, kFlat, v->Front() + 5.3f}, kBlock, 3, &damaging_);
    TrackCollide(v, TrackGroundPass(v, 1));
    ASSERT_EQ(damaging_.calls.size(), 1u);
    EXPECT_EQ(damaging_.calls[0].damage, 1);
    EXPECT_EQ(v->hitPoints, 40);
    FreshWorld();
  }
}

TEST_F(TrackedPhysicsTest, TheClassesJudgeDriveThroughByTheirOwnBuildingRecord) {
  // A complex of two parts: part 1 (building 0, solid) far off, part 2 (building 3, of
  // no hardness) in the way. The ASV judges the building it rams and drives through;
  // the tank judges the complex's model entry (the solid first building) and bounces.
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    TrackedTestBody* v = Body(c);
    v->hitPoints = 100;
    Rest(v, kRamX, kRamZ);
    Roll(v, 10.0f);
    damaging_.calls.clear();
    map_->buildings[5].hitPoints = 100;
    const Vec3 at{kRamX, kFlat, v->Front() + 5.3f};
    AddComplex("twin", at, kBlock, 4, &damaging_,
               {MakePart(std::uint32_t(kBlock), {40, 0, 0}), MakePart(std::uint32_t(kBlock), {0, 0, 0})});
    const int changed = TrackCollide(v, TrackGroundPass(v, 1));
    ASSERT_EQ(damaging_.calls.size(), 1u);
    EXPECT_EQ(damaging_.calls[0].building, &map_->buildings[5]);  // the second of the complex
    EXPECT_EQ(v->body.hitBuilding, 2);
    if (c.tracks == &kAsvTracks) {
      EXPECT_EQ(changed, 0);
      EXPECT_EQ(v->body.lastGround.kind, kGroundRunOver);
    } else {
      EXPECT_EQ(changed, 1);
      EXPECT_EQ(v->hitPoints, 93);  // trunc(50 x 1.1 x 10 / 70)
    }
    FreshWorld();
  }
}

TEST_F(TrackedPhysicsTest, ABuildingRammedDuringTheReplayOfARemoteBodyIsLeftToItsMachine) {
  // The building kinds ignore hits while a vehicle simulated elsewhere is replayed;
  // its own machine reports them.
  ComplexKind kind;
  for (const ClassCase& c : Classes()) {
    for (bool remote : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (remote ? " replayed" : " simulated here"));
      TrackedTestBody* v = Body(c, remote ? 4 : 0);
      Rest(v, kRamX, kRamZ);
      Roll(v, 10.0f);
      map_->buildings[0].hitPoints = 50;
      FakeComplex& b = AddComplex("hqbldA1", {kRamX, kFlat, v->Front() + 5.3f}, kBlock, 0, &kind);
      g_applyingRemoteState = remote ? 1 : 0;
      EXPECT_EQ(TrackCollide(v, TrackGroundPass(v, 1)), 1);
      g_applyingRemoteState = 0;
      EXPECT_EQ(map_->buildings[0].hitPoints, remote ? 50 : 46);
      EXPECT_EQ(v->hitPoints, remote ? 40 : 33);
      EXPECT_EQ(v->body.prevHitComplex, &b.complex);
      FreshWorld();
    }
  }
}

TEST_F(TrackedPhysicsTest, ABodyStillStuckOnTheNextTickIsPushedOutAtThePushOutSpeed) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    TrackedTestBody* v = Body(c);
    Rest(v, kRamX, kRamZ);
    Roll(v, 1.2f);
    v->yawRate = 0.4f;
    // The front 0.3 deep in a solid building.
    FakeComplex& b = AddComplex("hqbldA1", {kRamX, kFlat, v->Front() - 0.3f + 5.0f}, kBlock, 0, &kind_);
    // Tick 1: a slow bounce, at once; the small kick left stops tracks and turning.
    EXPECT_EQ(TrackCollide(v, TrackGroundPass(v, 1)), 1);
    EXPECT_EQ(v->impulseDelay, 0);
    EXPECT_NEAR(v->velocityKick.z, -1.33f * 1.2f, 1e-5f);
    EXPECT_EQ(v->spin, 0.0f);
    EXPECT_EQ(v->yawRate, 0.0f);
    EXPECT_EQ(v->contactAccel.z, 0.0f);
    EXPECT_EQ(v->body.prevHitComplex, &b.complex);
    // Tick 2, still stuck: out, away from the building, at no less than 12.5.
    v->velocityKick = v->contactAccel = Vec3{};
    EXPECT_EQ(TrackCollide(v, TrackGroundPass(v, 1)), 1);
    EXPECT_EQ(v->body.pushingOut, 1);
    EXPECT_NEAR(Vec3Length(Mid(*v)), 12.5f, 1e-4f);
    EXPECT_LT(Mid(*v).z, -5.0f);
    // Later ticks keep to the velocity; with none the push only cancels the motion.
    v->trueVelocity = Vec3{};
    v->velocityKick = {0, 0, 3.0f};
    EXPECT_EQ(TrackCollide(v, TrackGroundPass(v, 1)), 1);
    const Vec3 m = Mid(*v);
    EXPECT_TRUE(std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.z));
    EXPECT_NEAR(Vec3Length(m), 0.0f, 1e-5f);
    // Out of it, a tick without a collision clears the push-out.
    v->SetPosition({kRamX, kFlat + c.wheelOffset - 0.05f, kRamZ - 20.0f});
    v->velocityKick = Vec3{};
    EXPECT_EQ(TrackCollide(v, TrackGroundPass(v, 1)), 0);
    EXPECT_EQ(v->body.pushingOut, 0);
    EXPECT_EQ(v->body.prevHitComplex, nullptr);
    FreshWorld();
  }
}

TEST_F(TrackedPhysicsTest, ABodyTurningOnTheSpotBouncesOffAWallBesideIt) {
  for (const ClassCase& c : Classes()) {
    for (bool wall : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (wall ? " beside a wall" : " in the open"));
      TrackedTestBody* v = Body(c);
      Rest(v, kRamX, kRamZ);
      v->yawRate = 2.0f;
      if (wall) AddComplex("hqbldA1", {kRamX + c.maxX + 0.3f + 5.0f, kFlat, kRamZ + 4.0f}, kBlock, 0, &kind_);
      EXPECT_EQ(TrackCollide(v, TrackGroundPass(v, 1)), wall ? 1 : 0);
      EXPECT_EQ(v->yawRate, wall ? 0.0f : 2.0f);
      EXPECT_TRUE(kind_.calls.empty());  // no ramming speed
      FreshWorld();
    }
  }
}

TEST_F(TrackedPhysicsTest, AHardRiseStopsAFastLocalBodyOnly) {
  struct Row {
    float speed;
    int colour;
    int changed;
  };
  const Row rows[] = {{15.0f, 0, 1}, {11.0f, 0, 0}, {15.0f, 4, 0}};
  for (const ClassCase& c : Classes()) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(row.speed) + (row.colour ? " elsewhere" : ""));
      TrackedTestBody* v = Body(c, row.colour);
      Rest(v, kRamX, kRamZ);
      Roll(v, row.speed);
      v->engineRpm = 1.0f;
      EXPECT_EQ(TrackCollide(v, 1), row.changed);
      if (row.changed) {
        EXPECT_NEAR(Mid(*v).z, -0.33f * row.speed, 1e-4f);
        EXPECT_NEAR(v->velocityKick.y, g_worldSettings.prefs.gravity, 1e-6f);
        EXPECT_EQ(v->spin, 0.0f);
        EXPECT_EQ(v->engineRpm, 0.0f);
      } else {
        EXPECT_EQ(v->velocityKick.z, 0.0f);
        EXPECT_EQ(v->engineRpm, 1.0f);
      }
    }
  }
}

TEST_F(TrackedPhysicsTest, BodiesSinkBelowTheirClasssSunkenHeightUnlessInGodMode) {
  EXPECT_EQ(g_worldSettings.obj_asv.sunken_height, -2.75f);
  EXPECT_EQ(g_worldSettings.obj_tank.sunken_height, -1.75f);
  struct Row {
    float height;
    bool god;
    int asv, tank;  // sinkings
  };
  const Row rows[] = {{-1.7f, false, 0, 0}, {-2.0f, false, 0, 1}, {-2.8f, false, 1, 1}, {-2.8f, true, 0, 0}};
  for (const ClassCase& c : Classes()) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(row.height) + (row.god ? " in god mode" : ""));
      P(0).godMode = row.god ? 1 : 0;
      TrackedTestBody* v = Body(c);
      v->SetPosition({kWaterX + 30.0f, row.height, 60.0f});
      TrackPhysicsStep(v);
      EXPECT_EQ(v->contactFraction, 0.0f);
      const int sinkings = c.tracks == &kAsvTracks ? row.asv : row.tank;
      EXPECT_EQ(v->sinkings, sinkings);
      EXPECT_EQ(v->outOfFuel, sinkings);
      EXPECT_EQ(v->selfDestroyed, sinkings);
      // A dead body does not sink again.
      v->deathTime = 100;
      TrackPhysicsStep(v);
      EXPECT_EQ(v->sinkings, sinkings);
    }
  }
  P(0).godMode = 0;
}

TEST_F(TrackedPhysicsTest, TheStepEndsWithTheMeanVelocityAndTheRideHeightFit) {
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    TrackedTestBody* v = Body(c);
    Rest(v, kRamX, kRamZ);
    v->SetPosition({kRamX, kFlat + c.wheelOffset - 0.25f, kRamZ});
    TrackPhysicsStep(v);
    // 0.25 low: lifted over the coming tick to the ride height above the mean ground
    // height, taken as 0.16666 of the sum of the six.
    const float lift = (0.16666f * 6.0f * kFlat - kFlat + 0.25f) * 8.0f;
    EXPECT_NEAR(v->velocity.y, lift, 1e-4f);
    EXPECT_NEAR(v->trueVelocity.y, lift, 1e-4f);
    EXPECT_NEAR(v->velocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v->velocity.z, 0.0f, 1e-6f);
  }
}

TEST_F(TrackedPhysicsTest, TheDriversJoystickFollowsTheThrottle) {
  auto* player = new JoystickPlayer;
  P(2).player = player;
  player->participant = &P(2);
  P(2).input.throttle = 0.6f;
  for (const ClassCase& c : Classes()) {
    SCOPED_TRACE(c.name);
    player->joystick.forces.rumbleLevel = 0.0f;
    TrackedTestBody* v = Body(c, 2);
    Rest(v, kRamX, kRamZ);
    TrackPhysicsStep(v);
    EXPECT_FLOAT_EQ(player->joystick.forces.rumbleLevel, 0.6f);
  }
}

TEST_F(TrackedPhysicsTest, RowRotationsTurnPitchAndRollInPlace) {
  const float a = 0.3f, co = std::cos(a), si = std::sin(a);
  Mat34 m = kMat34Identity;
  m.SetTranslation({1, 2, 3});
  TurnRowsAboutUp(&m, a);
  EXPECT_NEAR(m[0], co, 1e-6f);
  EXPECT_NEAR(m[2], -si, 1e-6f);
  EXPECT_NEAR(m[6], si, 1e-6f);
  EXPECT_NEAR(m[8], co, 1e-6f);
  m = kMat34Identity;
  RotateRowsYZ(&m, a);
  EXPECT_NEAR(m[4], co, 1e-6f);
  EXPECT_NEAR(m[5], si, 1e-6f);
  EXPECT_NEAR(m[7], -si, 1e-6f);
  m = kMat34Identity;
  RotateRowsXY(&m, a);
  EXPECT_NEAR(m[0], co, 1e-6f);
  EXPECT_NEAR(m[1], si, 1e-6f);
  EXPECT_NEAR(m[3], -si, 1e-6f);
  EXPECT_NEAR(m[4], co, 1e-6f);
  EXPECT_EQ(m.Translation().x, 0.0f);
}

}  // namespace
}  // namespace vehicletest
