// The computer player's area scans: the ballistic aim point, the nearest deep water,
// turrets and SAM sites around a point and the defended compound.
#include "game/players/computer/checks/area_scans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/core/data/db_schema.h"
#include "game/players/computer/checks/movement_checks.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/stub_vehicle.h"
#include "tests/support/fakes/world_fakes.h"

namespace {

constexpr ModelHandle kPad = 1;    // 4 x 3 x 4, a turret or SAM site at rest
constexpr ModelHandle kBlock = 2;  // 10 x 10 x 10

int OwnTeam() { return 0; }

// A map of `cells` x `cells` flat cells at height 0 with turret and SAM complexes of
// team 0 (the computer player's) and team 1.
class ScanFixture : public ::testing::Test {
 protected:
  explicit ScanFixture(int cells = 64, float cellSize = 10.0f) : builder_(cells, cells, cellSize) {}

  void SetUp() override {
    saved_ = g_worldSettings;
    builder_.AddBuildingInfo(10, 5);
    builder_.AddBuilding(kPad, 0, 0);  // building 0: intact
    builder_.AddBuilding(kPad, 0, 3);  // building 1: destroyed
    Shape();
    map_ = builder_.Build();
    world_ = std::make_unique<FakeWorld>(map_);
    models_.Set(kPad, {{-2, 0, -2}, {2, 3, 2}});
    models_.Set(kBlock, {{-5, 0, -5}, {5, 10, 5}});
    ComplexKindsRegister();
    g_pathComputerTeamHook = OwnTeam;
  }
  void TearDown() override {
    g_pathComputerTeamHook = nullptr;
    ComplexKindsReset();
    g_worldSettings = saved_;
  }
  // Map changes before the build.
  virtual void Shape() {}

  Complex* Add(const char* name, const Vec3& p, int team, ModelHandle model = kPad, bool destroyed = false) {
    const ModelBox& m = model == kPad ? ModelBox{{-2, 0, -2}, {2, 3, 2}} : ModelBox{{-5, 0, -5}, {5, 10, 5}};
    complexes_.push_back(std::make_unique<FakeComplex>(name, p, std::vector<ModelPart>{MakePart(model)},
                                                       ModelBox{p + m.min, p + m.max}, destroyed ? 1 : 0, 1,
                                                       nullptr));
    Complex& c = complexes_.back()->complex;
    c.object.team = std::uint8_t(team);
    if (ComplexKind* kind = ComplexKindForName(name); kind && kind->KindId() != kKindDefault)
      EXPECT_EQ(kind->KindAttach(&c), kResultOk);
    else
      c.kind = &defaultKind_;
    world_->Add(*complexes_.back());
    return &c;
  }
  Complex* Turret(const Vec3& p, int team, bool destroyed = false) { return Add("detwsA1", p, team, kPad, destroyed); }
  Complex* Sam(const Vec3& p, int team) { return Add("desbsA1", p, team); }

  MapBuilder builder_;
  MapData* map_ = nullptr;
  FakeModels models_;
  FakeKind defaultKind_;
  std::unique_ptr<FakeWorld> world_;
  std::vector<std::unique_ptr<FakeComplex>> complexes_;
  WorldSettings saved_;
};

// --- Aiming -------------------------------------------------------------------------

// 128 x 128 cells of 20 units; a ridge 200 high along x = 1600 for 1200 < z < 1400.
class AimFixture : public ScanFixture {
 protected:
  AimFixture() : ScanFixture(128, 20.0f) {}
  void Shape() override {
    for (int z = 60; z <= 70; ++z) builder_.SetLevel(80, z, 200);
  }
};

// The horizontal distance the arc through the aim point reaches from the launch
// point, recomputed from the aim point's pitch.
float ArcReach(const Vec3& launch, const Vec3& aim, const Vec3& target, float speed) {
  const float a = std::hypot(aim.x - launch.x, aim.z - launch.z), h1 = aim.y - launch.y;
  const float p = std::atan2(h1, a), g = 10.0f, vy = speed * std::sin(p);
  const float t = (vy + std::sqrt(vy * vy + 2 * g * (launch.y - target.y + h1))) / g;
  return speed * std::cos(p) * t + a;
}

TEST_F(AimFixture, BallisticAimPointFindsThePitchOrFails) {
  const WorldSettings& s = g_worldSettings;
  const float pitch = s.obj_asv.gun_pitch_max, reach = s.obj_missile.asv_range;
  const float speed = std::sqrt(2.0f * reach / s.obj_missile.asv_thrust) * s.obj_missile.asv_thrust;
  struct Case {
    const char* name;
    Vec3 launch, target;
    float startPitch;
    bool aims;
  };
  const Case cases[] = {
      {"2000 away", {100, 2, 100}, {2100, 0, 100}, pitch, true},
      {"1300 away, diagonally", {100, 2, 100}, {1019, 0, 1019}, pitch, true},
      {"out of reach at the start pitch", {100, 2, 100}, {3600, 0, 100}, pitch, false},
      {"nearer than the shortest arc", {100, 2, 100}, {700, 0, 100}, pitch, false},
      {"a start pitch of 0 never aims", {100, 2, 100}, {2100, 0, 100}, 0.0f, false},
      {"no fall reaches a target that high", {100, 2, 100}, {2100, 5000, 100}, pitch, false},
      {"the falling leg meets the ridge", {100, 2, 1300}, {2100, 0, 1300}, pitch, false},
  };
  for (const Case& c : cases) {
    const Vec3 aim = BallisticAimPoint(c.launch, c.startPitch, reach, speed, c.target);
    const bool aims = aim.x != 0 || aim.y != 0 || aim.z != 0;
    ASSERT_EQ(aims, c.aims) << c.name;
    if (!aims) continue;
    const float d = std::hypot(c.target.x - c.launch.x, c.target.z - c.launch.z);
    EXPECT_NEAR(ArcReach(c.launch, aim, c.target, speed), d, 1.01f) << c.name;
    EXPECT_NEAR(Vec3Length(aim - c.launch), reach, 0.5f) << c.name;  // the straight leg
    EXPECT_LT(aim.y - c.launch.y, reach * std::sin(pitch) + 0.01f) << c.name;
    // On the line towards the target.
    EXPECT_NEAR((aim.x - c.launch.x) * (c.target.z - c.launch.z), (aim.z - c.launch.z) * (c.target.x - c.launch.x),
                1.0f)
        << c.name;
  }
}

TEST_F(AimFixture, AimArcByVehicleKind) {
  testsupport::StubVehicle asv(kObjectAsv), boat(kObjectPtBoat), tank(kObjectTank);
  asv.At({100, 0, 100});
  boat.At({100, 0, 100});
  tank.At({100, 0, 100});
  Mat34 far = kMat34Identity, near = kMat34Identity;
  far.SetTranslation({2100, 0, 100});
  near.SetTranslation({100, 0, 907});
  auto aims = [](const Vec3& v) { return v.x != 0 || v.y != 0 || v.z != 0; };

  const Vec3 a = AimArc(&asv, far);
  ASSERT_TRUE(aims(a));
  EXPECT_NEAR(Vec3Length(a - Vec3{100, 1.98f, 100}), 1000.0f, 0.5f);  // from the launcher 1.98 up
  EXPECT_FALSE(aims(AimArc(&tank, far)));
  EXPECT_FALSE(aims(AimArc(nullptr, far)));
  // The PT boat's deck gun does not go below level by default: a start pitch of 0.
  EXPECT_FALSE(aims(AimArc(&boat, near)));
  g_worldSettings.obj_ptboat.gun_pitch_min = -0.2f;
  const Vec3 b = AimArc(&boat, near);
  ASSERT_TRUE(aims(b));
  EXPECT_NEAR(Vec3Length(b - Vec3{100, 1.3f, 107}), 500.0f, 0.5f);
  g_worldSettings.obj_missile.asv_thrust = -30.0f;  // no missile speed
  EXPECT_FALSE(aims(AimArc(&asv, far)));
}

// --- Deep water --------------------------------------------------------------------------

class WaterFixture : public ScanFixture {
 protected:
  void Shape() override {
    const int deep = builder_.AddPlainTile(4), shallow = builder_.AddPlainTile(3);
    for (auto [x, z] : {std::pair{19, 27}, {18, 26}, {60, 60}}) builder_.SetTile(x, z, deep);
    builder_.SetTile(20, 24, shallow);
  }
};

TEST_F(WaterFixture, NearestDeepWaterRings) {
  struct Case {
    const char* name;
    Vec3 point;
    bool found;
    int x, z;
  };
  const Case cases[] = {
      // Both deep cells lie in the second ring around (20, 25): the column pass comes
      // after the row pass and the last one found wins.
      {"two in one ring: the last found", {205, 0, 255}, true, 18, 26},
      {"in the first ring", {195, 0, 285}, true, 19, 27},
      {"the far corner's cell, within 500", {405, 0, 405}, true, 60, 60},
      {"more than 500 from the first found", {635, 0, 5}, false, -1, -1},
      {"outside the map, clamped to its edge", {-4000, 0, 255}, false, -1, -1},
  };
  for (const Case& c : cases) {
    int x = -1, z = -1;
    EXPECT_EQ(NearestDeepWater(c.point, &x, &z), c.found) << c.name;
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(z, c.z) << c.name;
  }
}

TEST_F(ScanFixture, NearestDeepWaterWithoutAnyIsNotFound) {
  int x = 7, z = 7;
  EXPECT_FALSE(NearestDeepWater({320, 0, 320}, &x, &z));
  EXPECT_EQ(x, 7);  // a real cell is never made up
  EXPECT_EQ(z, 7);
}

// --- Turrets and SAM sites ------------------------------------------------------------------

class RidgeFixture : public ScanFixture {
 protected:
  void Shape() override {
    for (int x = 0; x <= 64; ++x) builder_.SetLevel(x, 40, 30);  // a ridge along z = 400
  }
};

TEST_F(RidgeFixture, CountTurretsInRange) {
  const Vec3 point{300, 0, 300};
  Turret({300, 0, 250}, 0);           // own, 50 away: counts
  Turret({300, 0, 460}, 0);           // own, behind the ridge
  Turret({300, 0, 520}, 0);           // own, out of range
  Turret({250, 0, 300}, 1);           // enemy, free line (over its own pad)
  Turret({350, 0, 300}, 1);           // enemy, a building in the way
  Add("hqbldA1", {330, 0, 300}, 1, kBlock);
  Turret({300, 0, 450}, 1);           // enemy, behind the ridge
  Turret({300, 0, 600}, 1);           // enemy, out of range
  Turret({320, 0, 300}, 0, true);     // own and destroyed: still a turret in range

  EXPECT_EQ(CountTurretsInRange(point, 200.0f, true), 2);
  EXPECT_EQ(CountTurretsInRange(point, 200.0f, false), 1);
  EXPECT_EQ(CountTurretsInRange(point, 50.0f, true), 2);   // at most the range
  EXPECT_EQ(CountTurretsInRange(point, 49.9f, false), 0);
}

TEST_F(ScanFixture, SamSitesAroundAPoint) {
  Sam({150, 0, 100}, 0);   // own: never counted
  Sam({400, 0, 100}, 1);   // approximate distance 300 from (100, 100)
  Sam({500, 0, 500}, 1);
  struct Case {
    const char* name;
    Vec3 point;
    bool near;
    Vec3 at;
  };
  const Case cases[] = {
      {"300 in x: not below the 300 of target_range", {100, 0, 100}, false, {}},
      {"299 in x", {101, 0, 100}, true, {400, 0, 100}},
      {"the first in list order", {450, 0, 300}, true, {400, 0, 100}},
  };
  for (const Case& c : cases) {
    Vec3 at{-1, -1, -1};
    EXPECT_EQ(SamSiteNear(c.point, &at), c.near) << c.name;
    if (c.near) EXPECT_EQ(at.x, c.at.x) << c.name;
    EXPECT_EQ(SamSiteNear(c.point, nullptr), c.near) << c.name;
  }
  EXPECT_EQ(CountEnemySams({400, 0, 100}, 0.0f), 1);  // at most the radius
  EXPECT_EQ(CountEnemySams({400, 0, 300}, 500.0f), 2);
  EXPECT_EQ(CountEnemySams({150, 0, 100}, 10.0f), 0);
}

TEST_F(ScanFixture, DefendedCompound) {
  // Cells 8..12: centre (105, 105); turrets count within trunc(1.5 x 100) = 150.
  const std::vector<WallGroupRect> rects = {{3, 3, 1, 1}, {12, 12, 8, 8}};
  for (int i = 0; i < 4; ++i) Turret({90.0f + 10 * i, 0, 100}, 0);
  Turret({100, 0, 120}, 1);           // enemy
  Turret({110, 0, 120}, 0, true);     // destroyed
  EXPECT_EQ(DefendedCompound(rects, nullptr), nullptr) << "4 intact own turrets";
  Turret({120, 0, 120}, 0);
  EXPECT_EQ(DefendedCompound(rects, nullptr), &rects[1]) << "5";

  testsupport::StubVehicle v(kObjectJeep);
  v.At({105 + 199.5f, 0, 105});
  EXPECT_EQ(DefendedCompound(rects, &v), &rects[1]) << "vehicle within 200";
  v.At({105, 50, 105 + 200.5f});
  EXPECT_EQ(DefendedCompound(rects, &v), nullptr) << "vehicle beyond 200";
}

}  // namespace
