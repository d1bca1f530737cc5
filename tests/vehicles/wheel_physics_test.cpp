// The jeep's wheel physics on a fixture of the jeep's shape: a body part, a gun and
// four wheel parts of the sample wheel model (1.0 high and long, 0.4 wide) at the
// jeep's wheel positions, over a small map: flat ground of every surface kind, two
// slopes (normals 0.7 and 0.76 high), deep water, buildings, a bunker part and other
// vehicles. The contact pass, the collision pass with the jeep's rules and the water
// pass.
#include "game/vehicles/physics/wheel_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/terrain.h"
#include "game/app/app.h"
#include "game/frontend/ui_data.h"
#include "game/players/session/session.h"
#include "game/vehicles/physics/track_step_common.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/water/water_pyros.h"
#include "tests/core/sound/sound_test_util.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/test_vehicle.h"
#include "tests/vehicles/vehicle_fixture.h"

namespace vehicletest {
namespace {

// The map: 40 x 12 cells of 10 units; level l stands at height l - 100 below 200.
constexpr float kCell = 10.0f;
constexpr float kFlat = 10.0f;
// Surface kind k under the cell (k, 2).
constexpr int kSurfaceRow = 2;
// From corner 20 to 21 along x the ground rises to a plateau: with a normal 0.7 high
// in the rows z 0..50, 0.76 high in the rows z 70..120.
constexpr float kSlopeX = 200.0f;
constexpr float kSteepZ = 25.0f, kGentleZ = 95.0f;
// Deep water (ground at -5) from corner 28 on.
constexpr float kWaterX = 320.0f;
// The open ground the ramming tests run on, heading +z.
constexpr float kRamX = 50.0f, kRamZ = 70.0f;

constexpr ModelHandle kBlock = 1;  // a 10 x 10 block whose box starts 0.6 above its origin
constexpr ModelHandle kHull = 4;   // another vehicle's body, 4 x 4 x 4
constexpr ModelHandle kSlab = 5;   // a bunker's floor slab, 1 high
constexpr ModelHandle kWheel = 6;
// The sample wheel model's box.
constexpr ModelBox kWheelBox = {{-0.2f, -0.5f, -0.5f}, {0.2f, 0.5f, 0.5f}};

const auto& Jeep() { return g_worldSettings.obj_jeep; }
float Dt() { return g_worldSettings.stepSeconds; }

// A jeep for the tests: the body part (the jeep's world matrix), the gun and the four
// wheel parts (left front, right front, right rear, left rear) of the jeep's layout,
// each wheel at its spring height as the frame update leaves it, and the wheel set.
class WheelJeep : public GroundVehicle {
 public:
  explicit WheelJeep(Participant* owner)
      : GroundVehicle(reinterpret_cast<Mat34*>(record.parts[0].rot), JeepDriveParams()) {
    participant = owner;
    type = kObjectJeep;
    record.layout = "*ttttt";
    record.radius = 3.0f;
    record.colour = owner ? owner->colour : kNoColour;
    record.team = owner ? owner->team : 16;
    SetMatrix(kMat34Identity);
    record.parts[1] = MakePart(0, {0.0f, 0.9f, -0.6f});
    for (int i = 0; i < kWheels; ++i) record.parts[2 + i] = MakePart(kWheel);
    WheelSetUp(&set, &record.parts[2], kWheelBox);
    wheels = &set;
    SetWheelDiameter(kWheelBox.max.y - kWheelBox.min.y, "the sample wheel");
    wheelOffset = -Jeep().loc_wheel_lf[1];
    bodyBox = {{-1.0f, -0.4f, -2.2f}, {1.0f, 1.2f, 2.2f}};
    GroundDriveReset();
    PlaceWheels();
    hitPoints = 40;
  }
  // Straight into play, with no bunker's lift to ask.
  Vehicle* Activate() override { return Vehicle::Activate(); }
  ModelInstance* GetInstance() override { return record.instance(); }
  float VehicleMass() override { return Jeep().weight * 0.10204082f; }

  void SetMatrix(const Mat34& m) { *ModelPartMatrix(&record.parts[0]) = m; }
  void SetPosition(Vec3 p) { ModelPartMatrix(&record.parts[0])->SetTranslation(p); }
  // The wheel parts at their rest offsets lowered by their spring compressions.
  void PlaceWheels() {
    const float* at[kWheels] = {Jeep().loc_wheel_lf, Jeep().loc_wheel_rf, Jeep().loc_wheel_rb, Jeep().loc_wheel_lb};
    for (int i = 0; i < kWheels; ++i) {
      ModelPart& p = record.parts[2 + i];
      p.pos[0] = at[i][0];
      p.pos[1] = -wheelOffset - set.compression[i];
      p.pos[2] = at[i][2];
    }
  }
  // The front of the body box, in z, where it stands.
  float Front() { return GetMatrix()->Translation().z + bodyBox.max.z; }

  ModelInstanceOf<6> record{};
  WheelSet set;
};

// A bunker's kind: its parts are stood on like the ground.
class BunkerKind : public FakeKind {
 public:
  int KindId() const override { return kKindBunker; }
};

// The mean velocity of the coming tick as the fields stand.
Vec3 Mid(const GroundVehicle& v) { return trackstep::MidVelocity(v); }

class WheelPhysicsTest : public VehicleTest {
 protected:
  WheelPhysicsTest() : builder_(40, 12, kCell) {}

  void SetUp() override {
    VehicleTest::SetUp();
    SetTickTime(125);
    g_worldSettings.gameTimeMs = 5000;
    for (int l = 0; l < 200; ++l) builder_.altitudes[l] = float(l) - 100.0f;
    // The plateaus behind the slopes: 10 x the slope above the flat.
    builder_.altitudes[200] = kFlat + 10.0f * std::sqrt(1.0f / (0.7f * 0.7f) - 1.0f);
    builder_.altitudes[201] = kFlat + 10.0f * std::sqrt(1.0f / (0.76f * 0.76f) - 1.0f);
    builder_.FillLevels(110);
    builder_.SetLevelRamp(21, 0, 27, 5, 200);
    builder_.SetLevelRamp(21, 7, 27, 12, 201);
    builder_.SetLevelRamp(28, 0, 39, 12, 95);
    for (int k = 0; k < 10; ++k) builder_.SetTile(k, kSurfaceRow, builder_.AddPlainTile(std::uint8_t(k)));
    builder_.AddBuilding(kBlock, builder_.AddBuildingInfo(50, 40));  // solid
    builder_.AddBuilding(kSlab, builder_.AddBuildingInfo(50, 40));   // the bunker's slab
    map_ = builder_.Build();
    world_ = std::make_unique<FakeWorld>(map_);
    models_.Set(kBlock, {{-5, 0.6f, -5}, {5, 10, 5}});
    models_.Set(kHull, {{-2, -2, -2}, {2, 2, 2}});
    models_.Set(kSlab, {{-5, 0, -5}, {5, 1, 5}});
    models_.Set(kWheel, kWheelBox);
    Control(0);
    Control(1);
  }
  void TearDown() override {
    world_.reset();
    complexes_.clear();
    VehicleTest::TearDown();
  }

  // A jeep for the participant (in the roster, which frees it).
  WheelJeep* NewJeep(int colour = 0) { return Add(new WheelJeep(&P(colour))); }

  // Standing just into the ground (0.05) at (x, z) with its springs at rest and all
  // four wheels in contact, as a jeep left by the last tick.
  static void Rest(WheelJeep* v, float x, float z, float ground = kFlat) {
    const float r = 0.5f * v->wheelDiameter;
    v->SetPosition({x, ground + r + Jeep().wheel_rest_spring + v->wheelOffset - 0.05f, z});
    for (float& h : v->set.contactHeights) h = ground + r;
  }
  static void Roll(WheelJeep* v, float speed) {
    v->trueVelocity = v->velocity = {0, 0, speed};
    v->spin = speed / v->wheelDiameter;
  }
  // The computer player drives participant 3.
  void ComputerDrives3() {
    auto* cp = new ComputerPlayer(3);
    g_computerPlayer = cp;
    P(3).player = cp;
    cp->participant = &P(3);
  }

  FakeComplex& AddComplex(const char* name, const Vec3& at, ModelHandle model, int building, ComplexKind* kind) {
    complexes_.push_back(std::make_unique<FakeComplex>(
        name, at, std::vector<ModelPart>{MakePart(std::uint32_t(model))},
        ModelBox{{at.x - 12, at.y, at.z - 12}, {at.x + 12, at.y + 25, at.z + 12}}, building, 1, kind));
    world_->Add(*complexes_.back());
    return *complexes_.back();
  }

  MapBuilder builder_;
  MapData* map_ = nullptr;
  FakeModels models_;
  FakeKind kind_;
  BunkerKind bunker_;
  std::unique_ptr<FakeWorld> world_;
  std::vector<std::unique_ptr<FakeComplex>> complexes_;
};

TEST_F(WheelPhysicsTest, EachWheelsFrameIsItsPartMovedOutToItsOuterFaceAndCarriedByThePose) {
  WheelJeep* v = NewJeep();
  // A wheel rolled about its axle: its rotation plays no part in where it stands.
  Mat34 rolled = kMat34Identity;
  RotateRowsYZ(&rolled, 0.7f);
  for (int k = 0; k < 9; ++k) v->record.parts[3].rot[k] = rolled[k];
  Mat34 pose = kMat34Identity;
  TurnRowsAboutUp(&pose, 0.5f);
  pose.SetTranslation({30.0f, 12.0f, 40.0f});
  const float w = 0.2f, y = -0.655f - 0.125f;
  const Vec3 outer[kWheels] = {{-0.9f - w, y, 1.3f}, {0.9f + w, y, 1.3f}, {0.9f + w, y, -1.2f}, {-0.9f - w, y, -1.2f}};
  for (int i = 0; i < kWheels; ++i) {
    SCOPED_TRACE("wheel " + std::to_string(i));
    Mat34 m;
    ModelBox box;
    WheelContactFrame(*v, i, pose, &m, &box);
    const Vec3 expected = outer[i].x * pose.Row(0) + outer[i].y * pose.Row(1) + outer[i].z * pose.Row(2) +
                          pose.Translation();
    EXPECT_NEAR(m[9], expected.x, 1e-5f);
    EXPECT_NEAR(m[10], expected.y, 1e-5f);
    EXPECT_NEAR(m[11], expected.z, 1e-5f);
    // The box's top raised by the front or the rear height above the wheel (both 0.3).
    EXPECT_FLOAT_EQ(box.max.y, 0.8f);
    EXPECT_EQ(box.min.y, -0.5f);
    EXPECT_EQ(box.max.x, 0.2f);
  }
  // The parts keep their offsets.
  EXPECT_EQ(v->record.parts[2].pos[0], -0.9f);
  EXPECT_EQ(v->record.parts[3].pos[0], 0.9f);
  EXPECT_EQ(v->set.halfWidth, 0.2f);
}

TEST_F(WheelPhysicsTest, FourWheelsGripByTheJeepsTableAndFullyOnABunkerPart) {
  // Four times the table entry of kinds 0..8; kind 9 and up grips nothing.
  const float grip[] = {1.0f, 0.8f, 0.8f, 0.3f, 0.2f, 0.8f, 0.9f, 1.0f, 1.0f, 0.0f};
  for (int kind = 0; kind < 10; ++kind) {
    SCOPED_TRACE("surface kind " + std::to_string(kind));
    WheelJeep* v = NewJeep();
    Rest(v, kind * kCell + 5.0f, kSurfaceRow * kCell + 5.0f);
    EXPECT_EQ(WheelGroundPass(v, 1), 0);
    EXPECT_NEAR(v->grip, grip[kind], 1e-6f);
    EXPECT_EQ(v->contactFraction, 1.0f);
    EXPECT_FLOAT_EQ(v->groundNormal.y, 1.0f);  // four normals divided by 4 x 1.0
    for (float h : v->set.contactHeights) EXPECT_FLOAT_EQ(h, kFlat + 0.5f);
    EXPECT_EQ(v->set.lastGround.surface, kind);
  }
  // A bunker's slab over ground of kind 4: stood on, gripping fully.
  const Vec3 at{4 * kCell + 5.0f, kFlat, kSurfaceRow * kCell + 5.0f};
  FakeComplex& slab = AddComplex("BUXTLC1PSX", at, kSlab, 1, &bunker_);
  WheelJeep* v = NewJeep();
  Rest(v, at.x, at.z, kFlat + 1.0f);
  EXPECT_EQ(WheelGroundPass(v, 1), 0);
  EXPECT_EQ(v->contactFraction, 1.0f);
  EXPECT_EQ(v->grip, 1.0f);
  EXPECT_EQ(v->groundNormal.y, 1.0f);
  EXPECT_EQ(v->set.lastGround.complex, &slab.complex);
  EXPECT_EQ(v->set.hitComplex, nullptr);
  for (float h : v->set.contactHeights) EXPECT_FLOAT_EQ(h, kFlat + 1.5f);
}

TEST_F(WheelPhysicsTest, SquatDiveAndLeanMoveTheSpringSpeedsOfTheirWheels) {
  const float q = Jeep().wheel_spring * Dt();  // 7.5
  struct Row {
    float accel, corner;
    float delta[kWheels];  // change of each spring speed against standing still
  };
  const float lean = Jeep().radial_accel_spring * 2.0f * q;
  const Row rows[] = {
      {1.0f, 0, {0, 0, 0, 0}},
      {-1.0f, 0, {0, 0, 0, 0}},
      {1.5f, 0, {1.875f * q, 1.875f * q, -1.875f * q, -1.875f * q}},
      {-1.5f, 0, {-1.875f * q, -1.875f * q, 1.875f * q, 1.875f * q}},
      // The cornering term takes from the left wheels' spring speeds and gives to the
      // right ones'.
      {0.0f, 2.0f, {-lean, lean, lean, -lean}},
  };
  WheelJeep* still = NewJeep();
  Rest(still, kRamX, kRamZ);
  WheelGroundPass(still, 1);
  for (const Row& row : rows) {
    SCOPED_TRACE("forward acceleration " + std::to_string(row.accel) + ", cornering " + std::to_string(row.corner));
    WheelJeep* v = NewJeep();
    Rest(v, kRamX, kRamZ);
    v->forceAccel = {0, 0, row.accel};
    v->turnSlip = row.corner;
    WheelGroundPass(v, 1);
    for (int i = 0; i < kWheels; ++i)
      EXPECT_NEAR(v->set.springSpeed[i] - still->set.springSpeed[i], row.delta[i], 1e-4f) << "wheel " << i;
  }
}

TEST_F(WheelPhysicsTest, AFreeWheelsSpringIsDampedByAtMostOneSecondsShare) {
  // At full extension, hanging free or on the ground upside down (which no longer
  // pushes the springs): only the damping acts, min(dt, 1) x 5 of the speed.
  struct Row {
    std::uint32_t ms;
    bool roofOnGround;
    float factor;
  };
  const Row rows[] = {{125, false, 1.0f - 0.125f * 5.0f},
                      {1000, false, 1.0f - 5.0f},
                      {2000, false, 1.0f - 5.0f},
                      {125, true, 1.0f - 0.125f * 5.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.ms) + " ms" + (row.roofOnGround ? ", upside down on the ground" : ""));
    SetTickTime(row.ms);
    WheelJeep* v = NewJeep();
    for (int i = 0; i < kWheels; ++i) {
      v->set.compression[i] = Jeep().wheel_max_bounce;
      v->set.springSpeed[i] = 2.0f;
    }
    v->PlaceWheels();
    Mat34 m = kMat34Identity;
    if (row.roofOnGround) {
      // The wheel centres 0.05 into the ground, above the body.
      RotateRowsXY(&m, kPi);
      m.SetTranslation({kRamX, kFlat + 0.45f - (v->wheelOffset + Jeep().wheel_max_bounce), kRamZ});
    } else {
      m.SetTranslation({kRamX, 40.0f, kRamZ});
    }
    v->SetMatrix(m);
    WheelGroundPass(v, 0);
    EXPECT_EQ(v->contactFraction, row.roofOnGround ? 1.0f : 0.0f);
    for (float s : v->set.springSpeed) EXPECT_FLOAT_EQ(s, 2.0f * row.factor);
  }
}

TEST_F(WheelPhysicsTest, TheSpringsTakeOneUpdateAStepWhenTheCollisionAsksForTheRepeat) {
  // Rolling slowly into a solid building: the bounce changes the motion, the contact
  // pass runs again.
  auto setUp = [this]() {
    WheelJeep* v = NewJeep();
    Rest(v, kRamX, kRamZ);
    Roll(v, 1.2f);
    v->SetPosition(v->GetMatrix()->Translation() - Vec3{0, 0.2f, 0});  // the springs work hard
    for (float& s : v->set.springSpeed) s = 1.0f;
    return v;
  };
  WheelJeep* stepped = setUp();
  AddComplex("hqbldA1", {kRamX, kFlat, stepped->Front() - 0.3f + 5.0f}, kBlock, 0, &kind_);
  WheeledPhysics(stepped);
  ASSERT_NE(stepped->set.prevHitComplex, nullptr) << "the bounce";

  // The same passes by hand: once with the springs put back before the repeat, once
  // without.
  WheelJeep* once = setUp();
  WheelJeep* twice = setUp();
  for (WheelJeep* v : {once, twice}) {
    const WheelSet before = v->set;
    ASSERT_EQ(WheelCollide(v, WheelGroundPass(v, 1)), 1);
    if (v == once)
      for (int i = 0; i < kWheels; ++i) v->set.springSpeed[i] = before.springSpeed[i];
    WheelGroundPass(v, 0);
  }
  for (int i = 0; i < kWheels; ++i) {
    EXPECT_EQ(stepped->set.springSpeed[i], once->set.springSpeed[i]) << "wheel " << i;
    EXPECT_NE(stepped->set.springSpeed[i], twice->set.springSpeed[i]) << "wheel " << i;
    EXPECT_EQ(stepped->set.compression[i], Jeep().wheel_rest_spring) << "the step never moves a spring";
  }
}

TEST_F(WheelPhysicsTest, AWheelRisingOntoSteepGroundStopsAHumansJeepOnLand) {
  ComputerDrives3();
  struct Row {
    const char* what;
    float z;
    int colour;
    bool floating;
    int hit;
  };
  const Row rows[] = {
      {"a normal 0.7 high", kSteepZ, 0, false, 1},
      {"a normal 0.76 high", kGentleZ, 0, false, 0},
      {"the computer player's jeep", kSteepZ, 3, false, 0},
      {"afloat", kSteepZ, 0, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The right wheels' outer faces 0.6 onto the slope, the left ones on the flat.
    WheelJeep* v = NewJeep(row.colour);
    Rest(v, kSlopeX - 0.5f, row.z);
    v->set.floating = row.floating ? 1 : 0;
    EXPECT_EQ(WheelGroundPass(v, 1), row.hit);
    EXPECT_EQ(v->contactFraction, 1.0f);
    EXPECT_GT(v->set.contactHeights[1], kFlat + 1.0f);
    EXPECT_FLOAT_EQ(v->set.contactHeights[0], kFlat + 0.5f);
    // Not after a tick in the air.
    Rest(v, kSlopeX - 0.5f, row.z);
    v->contactFraction = 0.0f;
    EXPECT_EQ(WheelGroundPass(v, 1), 0);
  }
}

TEST_F(WheelPhysicsTest, AfloatTheGroundNeitherPushesSlidesNorDamagesTheJeep) {
  struct Row {
    bool floating;
    int sliding;
    std::int16_t left;  // after a landing at 26
  };
  // On land: 1 - trunc(-26 x 20 x 0.05) - 20 = 7 off.
  const Row rows[] = {{false, 1, 33}, {true, 0, 40}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.floating ? "afloat" : "on land");
    // Sunk 0.2 into the slope of normal 0.76 (rising along x): the vertical need
    // pushes the jeep down the slope on land.
    WheelJeep* v = NewJeep();
    Rest(v, kSlopeX + 5.0f, kGentleZ, kFlat + 5.0f * std::sqrt(1.0f / (0.76f * 0.76f) - 1.0f));
    v->SetPosition(v->GetMatrix()->Translation() - Vec3{0, 0.2f, 0});
    v->set.floating = row.floating ? 1 : 0;
    WheelGroundPass(v, 1);
    EXPECT_EQ(v->contactFraction, 0.5f);  // the level jeep's right wheels, uphill
    if (row.floating)
      EXPECT_EQ(v->contactAccel.x, 0.0f);
    else
      EXPECT_LT(v->contactAccel.x, -1.0f);

    // Pushed hard sideways on flat ground: a slide on land; afloat the ground holds.
    WheelJeep* u = NewJeep();
    Rest(u, kRamX, kRamZ);
    u->set.floating = row.floating ? 1 : 0;
    u->forceAccel = {30.0f, 0, 0};
    WheelGroundPass(u, 1);
    EXPECT_EQ(u->set.lateralSliding, row.sliding);
    EXPECT_EQ(u->set.longitudinalSliding, 0);
    if (row.floating) {
      EXPECT_EQ(u->contactAccel.x, 0.0f);
      EXPECT_FLOAT_EQ(u->velocityKick.x, -0.5f * Dt() * 30.0f);  // the whole of the side motion
    } else {
      EXPECT_LT(u->contactAccel.x, -5.0f);
    }

    // A landing at 26 into flat ground.
    WheelJeep* w = NewJeep();
    w->set.floating = row.floating ? 1 : 0;
    w->SetPosition({kRamX, kFlat + 1.5f + Jeep().wheel_rest_spring + w->wheelOffset, kRamZ});
    w->contactFraction = 0.0f;
    w->trueVelocity = w->velocity = {0, -26.0f, 0};
    WheelGroundPass(w, 1);
    EXPECT_EQ(w->contactFraction, 1.0f);
    EXPECT_EQ(w->hitPoints, row.left);
  }
}

TEST_F(WheelPhysicsTest, HardLandingsOnLandDamageByTheJeepsValues) {
  struct Row {
    const char* what;
    float vn;
    bool roof;
    std::int16_t left;
    std::uint8_t state;
  };
  const Row rows[] = {
      {"exactly the thump speed", 25.0f, false, 40, 0},
      {"a crunch", 41.0f, false, 0, 30},
      {"a killing thump", 30.0f, false, 0, 20},
      {"slowly onto the roof", 10.0f, true, 0, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WheelJeep* v = NewJeep();
    if (row.state == 20) v->hitPoints = 11;  // 1 - trunc(-30 x 20 x 0.05) - 20
    Mat34 m = kMat34Identity;
    if (row.roof) RotateRowsXY(&m, kPi);
    // The wheels 1 above the ground (above the body when upside down).
    const float axle = 0.125f + v->wheelOffset;
    m.SetTranslation({kRamX, row.roof ? kFlat + 1.5f - axle : kFlat + 1.5f + axle, kRamZ});
    v->SetMatrix(m);
    v->contactFraction = 0.0f;
    v->trueVelocity = v->velocity = {0, -row.vn, 0};
    WheeledPhysics(v);
    EXPECT_EQ(v->hitPoints, row.left);
    EXPECT_EQ(v->state, row.state);
    EXPECT_EQ(v->deathTime, row.state ? 5000 : -1);
  }
}

TEST_F(WheelPhysicsTest, RammingAnEnemyDamagesBothSidesByTheJeepsFactorsInAllThreeComponents) {
  g_worldSettings.obj_jeep.vehicle_self_ramfactor = 0.2f;
  g_worldSettings.obj_jeep.vehicle_other_ramfactor = 0.25f;
  struct Row {
    const char* what;
    int colour;
    float speed, otherSpeed;
    std::int16_t left, otherLeft;
  };
  const Row rows[] = {
      {"at 10", 1, 10.0f, 0.0f, 37, 97},            // 1 + trunc(2), 1 + trunc(2.5)
      {"at 13", 1, 13.0f, 0.0f, 37, 96},            // 1 + trunc(2.6), 1 + trunc(3.25)
      {"at 10 against 6", 1, 10.0f, 6.0f, 36, 95},  // r = 16
      {"at 4, below the ramming speed", 1, 4.0f, 0.0f, 40, 100},
      {"one of its own team", 2, 10.0f, 0.0f, 40, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WheelJeep* v = NewJeep();
    v->SetPosition({kRamX, kFlat + 3.0f, kRamZ});
    v->contactFraction = 0.0f;
    // Rising as it goes: the exchange has a vertical part.
    v->trueVelocity = v->velocity = {0, 2.0f, row.speed};
    v->spin = row.speed;
    auto* other = Add(new TestGroundVehicle(&P(row.colour)));
    other->record.parts[0].model = kHull;
    other->record.radius = 3.0f;
    other->SetPosition({kRamX, kFlat + 3.0f, v->Front() + 0.4f + 2.0f});
    other->velocity = {0, 0, -row.otherSpeed};
    other->hitPoints = 100;
    ASSERT_EQ(other->Activate(), other);
    const int changed = WheelCollide(v, 0);
    EXPECT_EQ(v->hitPoints, row.left);
    EXPECT_EQ(other->hitPoints, row.otherLeft);
    if (row.colour == 2) {
      EXPECT_EQ(changed, 0);
    } else {
      EXPECT_EQ(changed, 1);
      EXPECT_EQ(v->set.prevHitObject, other);
      const Vec3 M = v->trueVelocity;
      const float ms = v->VehicleMass(), mo = other->VehicleMass();
      const Vec3 u = (0.25f / (ms + mo)) * ((ms - mo) * M + (2.0f * mo) * other->velocity);
      // Upright: the vertical keeps all of the exchange and none of the bounce back.
      const Vec3 push = v->impulseDelay > 0 ? v->delayedImpulse : v->velocityKick;
      EXPECT_NEAR(push.y, u.y - M.y, 1e-4f);
      EXPECT_NEAR(push.z, u.z - M.z - 1.33f * M.z, 1e-4f);
      EXPECT_EQ(v->impulseDelay > 0, row.speed > 5.0f);
    }
    other->RemoveFromPlay();
  }
}

TEST_F(WheelPhysicsTest, TurningOnTheSpotAgainstAWallCostsNothingAndKeepsTheJeepTurning) {
  for (bool wall : {true, false}) {
    SCOPED_TRACE(wall ? "beside a wall" : "in the open");
    WheelJeep* v = NewJeep();
    Rest(v, kRamX, kRamZ);
    v->yawRate = 2.0f;
    v->spin = 1.0f;
    if (wall) AddComplex("hqbldA1", {kRamX + v->bodyBox.max.x + 0.3f + 5.0f, kFlat, kRamZ + 4.0f}, kBlock, 0, &kind_);
    EXPECT_EQ(WheelCollide(v, WheelGroundPass(v, 1)), wall ? 1 : 0);
    EXPECT_TRUE(kind_.calls.empty());  // no ramming speed
    EXPECT_EQ(v->hitPoints, 40);
    if (wall) {
      // The small kick stops the wheels but not the turning, which bounces back.
      EXPECT_EQ(v->spin, 0.0f);
      EXPECT_FLOAT_EQ(v->yawRate, -0.33f * 2.0f);
      // Still against it next tick: pushed out, still turning.
      v->velocityKick = v->contactAccel = Vec3{};
      v->spinAccel = 1.0f;
      EXPECT_EQ(WheelCollide(v, WheelGroundPass(v, 1)), 1);
      EXPECT_EQ(v->set.pushingOut, 1);
      EXPECT_FLOAT_EQ(v->yawRate, -0.33f * 2.0f);
      EXPECT_FLOAT_EQ(v->spin, -Dt());
    } else {
      EXPECT_EQ(v->yawRate, 2.0f);
    }
    world_.reset();
    complexes_.clear();
    world_ = std::make_unique<FakeWorld>(map_);
  }
}

TEST_F(WheelPhysicsTest, ABounceTakesBackTheVerticalSpeedByTheTilt) {
  struct Row {
    const char* what;
    float roll;
    float speed;
    float kept;  // the share of the vertical speed the bounce leaves
  };
  const Row rows[] = {
      {"upright", 0.0f, 1.2f, 1.0f},
      {"on its side", 0.5f * kPi, 1.2f, -0.33f},
      {"upside down", kPi, 1.2f, -0.33f},
      {"upright, delayed", 0.0f, 10.0f, 1.0f},
      {"on its side, delayed", 0.5f * kPi, 10.0f, -0.33f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WheelJeep* v = NewJeep();
    v->hitPoints = 100;
    Mat34 m = kMat34Identity;
    RotateRowsXY(&m, row.roll);
    m.SetTranslation({kRamX, kFlat + 3.0f, kRamZ});
    v->SetMatrix(m);
    v->trueVelocity = v->velocity = {0, -2.0f, row.speed};
    // The front 0.3 deep in a solid building.
    AddComplex("hqbldA1", {kRamX, kFlat, v->Front() - 0.3f + 5.0f}, kBlock, 0, &kind_);
    ASSERT_EQ(WheelCollide(v, 0), 1);
    const bool delayed = row.speed > 5.0f;
    EXPECT_EQ(v->impulseDelay > 0, delayed);
    const float vertical = delayed ? v->delayedImpulse.y : v->velocityKick.y;
    EXPECT_NEAR(-2.0f + vertical, -2.0f * row.kept, 1e-5f);
    EXPECT_NEAR(delayed ? v->delayedImpulse.z : v->velocityKick.z, -1.33f * row.speed, 1e-5f);
    world_.reset();
    complexes_.clear();
    world_ = std::make_unique<FakeWorld>(map_);
  }
}

TEST_F(WheelPhysicsTest, TheStepEndsWithTheMeanVelocityAndTheRideHeightFit) {
  WheelJeep* v = NewJeep();
  Rest(v, kRamX, kRamZ);
  v->SetPosition({kRamX, kFlat + 0.5f + 0.125f + v->wheelOffset - 0.25f, kRamZ});
  WheeledPhysics(v);
  // 0.25 low: lifted over the coming tick to the spring height above the wheels.
  EXPECT_NEAR(v->velocity.y, 0.25f * 8.0f, 1e-4f);
  EXPECT_NEAR(v->trueVelocity.y, 0.25f * 8.0f, 1e-4f);
  EXPECT_NEAR(v->velocity.z, 0.0f, 1e-6f);
  EXPECT_EQ(v->set.floating, 0);
}

// The water pass, with the sounds and the effects it sets off.
class WheelWaterTest : public WheelPhysicsTest {
 protected:
  void SetUp() override {
    WheelPhysicsTest::SetUp();
    g_pUiData->pyroDetail = 100;
    PyroListFree();
    PyroListCreate(300);
    soundtest::g_files = {{"out", soundtest::Wave()}, {"in", soundtest::Wave()}};
    SetSoundFileReader(soundtest::MemoryReader);
    ASSERT_EQ(sound_.SoundManagerInitDevice(nullptr, std::make_unique<soundtest::FakeDevice>()), kResultOk);
    g_worldSettings.sfx.tire_out = out_ = sound_.SoundCreate("out");
    g_worldSettings.sfx.tire_in = in_ = sound_.SoundCreate("in");
  }
  void TearDown() override {
    PyroListFree();
    delete game_;
    game_ = nullptr;
    sound_.SoundManagerFree();
    SetSoundFileReader(nullptr);
    WheelPhysicsTest::TearDown();
  }
  int Played(Sound* of) {
    int n = 0;
    for (ListNode* node = sound_.waiting.first(); node->next; node = node->next)
      if (node->Owner<Sound>()->spec == of->spec) ++n;
    return n;
  }
  // Afloat in deep water at the floating height, no wheel on the ground.
  WheelJeep* Afloat(int colour = 0) {
    WheelJeep* v = NewJeep(colour);
    v->SetPosition({kWaterX + 30.0f, Jeep().floating_height, 60.0f});
    v->set.floating = 1;
    v->contactFraction = 0.0f;
    return v;
  }

  SoundManager sound_;
  Sound* out_ = nullptr;
  Sound* in_ = nullptr;
};

TEST_F(WheelWaterTest, FloatingStartsAtExactlyTheStartHeight) {
  for (float y : {Jeep().float_start_height, std::nextafter(Jeep().float_start_height, 1.0f)}) {
    SCOPED_TRACE("at " + std::to_string(y));
    WheelJeep* v = NewJeep();
    v->SetPosition({kWaterX + 30.0f, y, 60.0f});
    v->contactFraction = 0.0f;
    WheelWaterStep(v);
    const bool floats = y == Jeep().float_start_height;
    EXPECT_EQ(v->set.floating, floats ? 1 : 0);
    EXPECT_EQ(v->contactFraction, floats ? 1.0f : 0.0f);
  }
  EXPECT_EQ(Played(out_), 1);
}

TEST_F(WheelWaterTest, TheWaterLimitsTheSpeedAndTheComputerPlayersFloatGripsFully) {
  ComputerDrives3();
  struct Row {
    float diameter, speed;
    int colour;
    float mean, grip;
  };
  const Row rows[] = {
      {1.0f, 20.0f, 0, 8.6395f, 0.2f},      {1.0f, -20.0f, 0, -0.5f * 8.6395f, 0.2f},
      {1.0f, 5.0f, 0, 5.0f, 0.2f},          {2.0f, 20.0f, 0, 8.6395f / 2.0f, 0.2f},
      {2.0f, -20.0f, 0, -8.6395f / 4.0f, 0.2f}, {1.0f, 20.0f, 3, 8.6395f, 1.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("wheel " + std::to_string(row.diameter) + " at " + std::to_string(row.speed) +
                 (row.colour ? " for the computer player" : ""));
    WheelJeep* v = Afloat(row.colour);
    v->SetWheelDiameter(row.diameter, "the test");
    // Drifting sideways and sinking too: both go.
    v->trueVelocity = v->velocity = {3.0f, -1.0f, row.speed};
    v->forceAccel = {0, -9.81f, 0};
    v->SetPosition({kWaterX + 30.0f, Jeep().floating_height - 0.1f, 60.0f});
    WheelWaterStep(v);
    EXPECT_EQ(v->set.floating, 1);
    EXPECT_NEAR(Mid(*v).z, row.mean, 1e-4f);
    EXPECT_EQ(v->trueVelocity.x, 0.0f);
    EXPECT_NEAR(Mid(*v).y, 0.1f * 8.0f, 1e-4f);  // up to the floating height over the tick
    EXPECT_EQ(v->contactFraction, 1.0f);
    EXPECT_EQ(v->grip, row.grip);
    // The spin follows the water speed, times the wheel height.
    EXPECT_NEAR(v->spin, row.mean * row.diameter, 1e-3f);
  }
}

TEST_F(WheelWaterTest, ADeadlyWaterLandingSinksTheJeepFromState13) {
  struct Row {
    const char* what;
    bool roof, god;
    int colour;
    std::int16_t left;
    std::uint8_t state;
    int floating, tireOut;
  };
  const Row rows[] = {
      {"upright", false, false, 0, 40, 0, 1, 1},
      {"upside down", true, false, 0, 0, 13, 0, 0},
      {"upside down in god mode", true, true, 0, 40, 0, 1, 1},
      {"upside down, simulated elsewhere", true, false, 4, 40, 0, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const int played = Played(out_);
    P(0).godMode = row.god ? 1 : 0;
    // Off a cliff into deep water: no wheel touches the ground.
    WheelJeep* v = NewJeep(row.colour);
    Mat34 m = kMat34Identity;
    if (row.roof) RotateRowsXY(&m, kPi);
    m.SetTranslation({kWaterX + 30.0f, 1.0f, 60.0f});
    v->SetMatrix(m);
    v->contactFraction = 0.0f;
    v->trueVelocity = v->velocity = {0.0f, -8.0f, 4.0f};
    WheeledPhysics(v);
    EXPECT_EQ(v->hitPoints, row.left);
    EXPECT_EQ(v->state, row.state);
    EXPECT_EQ(v->deathTime, row.state ? 5000 : -1);
    EXPECT_EQ(v->set.floating, row.floating);
    EXPECT_EQ(Played(out_) - played, row.tireOut);
    if (row.state) EXPECT_EQ(v->trueVelocity.z, 0.0f) << "sinking straight down";
  }
  P(0).godMode = 0;
}

TEST_F(WheelWaterTest, AJeepLeavesTheWaterOnlyWithItsWheelsFullySwollen) {
  struct Row {
    const char* what;
    float scale;
    int colour;
    bool dead;
    int floating;
  };
  const Row rows[] = {
      {"a beach before full inflation", 1.2f, 0, false, 1},
      {"a beach, fully swollen", 1.3f, 0, false, 0},
      {"a dead jeep", 1.3f, 0, true, 0},
      {"a copy simulated elsewhere", 1.3f, 4, false, 0},
      {"a dead copy simulated elsewhere", 1.3f, 4, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const int played = Played(in_);
    // All four wheels on ground at height 0.
    WheelJeep* v = Afloat(row.colour);
    v->contactFraction = 1.0f;
    for (float& h : v->set.contactHeights) h = 0.5f;
    v->set.scale = row.scale;
    if (row.dead) v->deathTime = 100;
    WheelWaterStep(v);
    EXPECT_EQ(v->set.floating, row.floating);
    EXPECT_EQ(Played(in_) - played, row.floating ? 0 : 1);
  }
  // With no wheel on the ground the ground under the first wheel decides: deep water
  // keeps the jeep afloat.
  WheelJeep* v = Afloat();
  v->set.scale = 1.3f;
  WheelWaterStep(v);
  EXPECT_EQ(v->set.floating, 1);
}

TEST_F(WheelWaterTest, ADeadJeepSinksWithAWhirlpoolEachTimeItDipsBelowItsSunkenHeight) {
  WheelJeep* v = NewJeep();
  ASSERT_EQ(v->Activate(), v);
  v->set.floating = 1;
  v->deathTime = 100;
  v->contactFraction = 0.0f;
  const float sunken = Jeep().sunken_height;  // -2.05
  struct Row {
    float height, fall;
    int whirlpools;  // so far
  };
  // A whirlpool is the water effect and the first whirl it spins.
  constexpr int kPyrosPerWhirlpool = 2;
  // Crossing it; resting on it as the last tick stopped it, then gravity; below it.
  const Row rows[] = {{sunken + 0.05f, -1.0f, 1}, {sunken, 0.0f, 2}, {sunken - 0.3f, -0.5f, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE("at " + std::to_string(row.height));
    v->SetPosition({kWaterX + 30.0f, row.height, 60.0f});
    v->trueVelocity = v->velocity = {3.0f, row.fall, 4.0f};
    v->forceAccel = {0.0f, g_worldSettings.prefs.gravity, 0.0f};
    v->velocityKick = v->contactAccel = Vec3{};
    const Vec3 M = Mid(*v);
    WheelWaterStep(v);
    EXPECT_EQ(g_pyroList->count, kPyrosPerWhirlpool * row.whirlpools);
    if (row.whirlpools == 1) {
      // On the water, where the tick's motion takes the jeep.
      auto* water = static_cast<PyroWater*>(g_pyroList->head);
      Vec3 p;
      ASSERT_TRUE(water->WorldPosition(&p));
      EXPECT_FLOAT_EQ(p.x, kWaterX + 30.0f + Dt() * M.x);
      EXPECT_FLOAT_EQ(p.y, 0.0f);
      EXPECT_FLOAT_EQ(p.z, 60.0f + Dt() * M.z);
      EXPECT_FLOAT_EQ(water->radius, Jeep().whirlpool_radius);
    }
    // No horizontal motion; stopped where it went under.
    EXPECT_NEAR(Mid(*v).x, 0.0f, 1e-6f);
    EXPECT_NEAR(Mid(*v).z, 0.0f, 1e-6f);
    if (row.height >= sunken) EXPECT_NEAR(Mid(*v).y, 0.0f, 1e-6f);
  }
  EXPECT_EQ(v->state, 0) << "the dying sequence sets the states";
}

}  // namespace
}  // namespace vehicletest
