// The computer player's area scans on the sample map Sun (single-player form), with
// the OpenGL module's models for the buildings: the deep water a PT boat would head
// for, the wall group its turrets defend, the SAM site by a flag tower. A picture of
// the map with what was found is kept as "cp_sun_scans.bmp", and one of the attack
// points found from fixed vehicle positions as "cp_sun_attack_points.bmp", in the tests'
// temporary folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/writers/bmp_writer.h"
#include "common/terrain.h"
#include "game/core/data/database.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/computer/checks/area_scans.h"
#include "game/players/computer/computer_player.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "game/players/computer/strategy/target_rules.h"
#include "game/players/computer/strategy/targets.h"
#include "game/players/players.h"
#include "game/players/computer/checks/movement_checks.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/screen_module_fixture.h"
#include "tests/support/fakes/stub_vehicle.h"
#include "tests/support/program/sun_run.h"

namespace {

constexpr int kCpTeam = 2;  // colours 2 and 3
int CpTeamOnSun() { return kCpTeam; }

// What the picture shows: 8 pixels per cell, the surface kinds, the complexes of the
// kinds of interest and marks at the points found.
class SunPicture {
 public:
  static constexpr int kScale = 8;
  explicit SunPicture(const MapData* map) : map_(map) {
    picture_.Resize(map->width * kScale, map->height * kScale, 24);
    static const std::uint32_t kKinds[8] = {0x808080, 0x3C8C3C, 0xD8C878, 0x60A0E0,
                                            0x1E3C96, 0x8C6440, 0x6E5A3C, 0x404040};
    for (int z = 0; z < map->height; ++z)
      for (int x = 0; x < map->width; ++x) {
        const std::uint8_t k =
            TerrainSurfaceKind(map, (float(x) + 0.5f) * map->cellSize, (float(z) + 0.5f) * map->cellSize);
        Cell(x, z, kKinds[k & 7]);
      }
  }
  // A square of `size` pixels centred on the world point, in the colour.
  void Mark(const Vec3& p, int size, std::uint32_t rgb) {
    const int cx = int(p.x / map_->cellSize * kScale), cz = int(p.z / map_->cellSize * kScale);
    for (int dz = -size / 2; dz <= size / 2; ++dz)
      for (int dx = -size / 2; dx <= size / 2; ++dx) Pixel(cx + dx, cz + dz, rgb);
  }
  void Line(const Vec3& a, const Vec3& b, std::uint32_t rgb) {
    const int n = 400;
    for (int i = 0; i <= n; ++i) Mark(a + (b - a) * (float(i) / n), 1, rgb);
  }
  void Rect(const WallGroupRect& r, std::uint32_t rgb) {
    for (int x = r.minX * kScale; x < (r.maxX + 1) * kScale; ++x)
      Pixel(x, r.minY * kScale, rgb), Pixel(x, (r.maxY + 1) * kScale - 1, rgb);
    for (int z = r.minY * kScale; z < (r.maxY + 1) * kScale; ++z)
      Pixel(r.minX * kScale, z, rgb), Pixel((r.maxX + 1) * kScale - 1, z, rgb);
  }
  void Cell(int x, int z, std::uint32_t rgb) {
    for (int dz = 0; dz < kScale; ++dz)
      for (int dx = 0; dx < kScale; ++dx) Pixel(x * kScale + dx, z * kScale + dz, rgb);
  }
  // Into the tests' temporary folder (never the current one), where it is looked at.
  void Save(const std::string& file) const {
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture_);
    std::ofstream(::testing::TempDir() + file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
  }

 private:
  // Row 0 at the top of the picture is the map's last row (north up).
  void Pixel(int x, int z, std::uint32_t rgb) {
    if (x >= 0 && z >= 0 && x < picture_.width && z < picture_.height) picture_.SetRgb(x, picture_.height - 1 - z, rgb);
  }
  const MapData* map_;
  BmpPicture picture_;
};

class SunScansTest : public testsupport::ScreenModuleTest {
 protected:
  void SetUp() override {
    ScreenModuleTest::SetUp();
    if (!testsupport::HaveSun()) GTEST_SKIP() << "no Sun map in the program folder";
    const std::string module = std::string(TARVEX_TEST_GAME_DIR) + "/Data/DLL/gfx_opengl.so";
    ASSERT_EQ(StartScreenModule(module.c_str()), kResultOk);
    ASSERT_EQ(DbInit(), kResultOk);
    ASSERT_EQ(DbLoadFile("TarvexII.dat", nullptr), kResultOk);
    ASSERT_TRUE(LoadBoundResources());
    ASSERT_EQ(MapLoad(&g_map, "Sun", 's'), kResultOk) << testsupport::ConsoleText();
    ASSERT_EQ(ComplexKindsStart(), kResultOk);
    // The teams of the sample map's colours: 0 and 1 play team 1, 2 and 3 team 2.
    for (int i = 0; i < g_map.complexCount; ++i) {
      Complex& c = g_map.complexes[i];
      if (c.object.colour < 4) c.object.team = std::uint8_t(c.object.colour < 2 ? 1 : 2);
    }
    g_pathComputerTeamHook = CpTeamOnSun;
    ASSERT_FALSE(CostGridAllocate(&g_map, CollectPathWorld()));
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      CostGridFree();
      g_pathComputerTeamHook = nullptr;
      MapUnload(&g_map);
      DbFreeAll();
    }
    ScreenModuleTest::TearDown();
  }

  // The position of the first complex of that name and colour.
  static Vec3 Find(const char* name, int colour, int nth = 0) {
    for (int i = 0; i < g_map.complexCount; ++i) {
      const Complex& c = g_map.complexes[i];
      if (c.object.colour == colour && std::string(ComplexName(&c)) == name && nth-- == 0) return ComplexWorldPosition(&c);
    }
    ADD_FAILURE() << "no " << name << " of colour " << colour;
    return {};
  }
  static Vec3 CellCentre(int x, int z) { return {(float(x) + 0.5f) * 32.0f, 0.0f, (float(z) + 0.5f) * 32.0f}; }

  bool started_ = false;
};

TEST_F(SunScansTest, DeepWaterDefendedCompoundAndSamCover) {
  SunPicture picture(&g_map);
  for (int i = 0; i < g_map.complexCount; ++i) {
    const Complex& c = g_map.complexes[i];
    const std::string name = ComplexName(&c);
    const std::uint32_t team = c.object.team == kCpTeam ? 0xFF4040 : 0xFFFF40;
    if (name == "detwsA1") picture.Mark(ComplexWorldPosition(&c), 5, team);
    if (name == "desbsA1") picture.Mark(ComplexWorldPosition(&c), 7, 0xFF40FF);
    if (name == "deftwA1") picture.Mark(ComplexWorldPosition(&c), 9, team);
    if (name == "buxtlC1") picture.Mark(ComplexWorldPosition(&c), 11, 0xFFFFFF);
  }

  // Colour 2's bunker, in cell (56, 20), has the channel along the east edge 6 cells
  // away: the ring 6 cells out holds (62, 14..26), and (62, 26) is found last.
  const Vec3 eastBunker = Find("buxtlC1", 2);
  int x = -1, z = -1;
  ASSERT_TRUE(NearestDeepWater(eastBunker, &x, &z));
  EXPECT_EQ(x, 62);
  EXPECT_EQ(z, 26);
  picture.Line(eastBunker, CellCentre(x, z), 0x00FFFF);
  // Colour 0's bunker is 23 cells from the river, 736 units: no water for a PT boat.
  EXPECT_FALSE(NearestDeepWater(Find("buxtlC1", 0), &x, &z));

  // The wall group of colour 2's turret walls at (35..36, 22), grown by a cell, has
  // five of its turrets within 150 of its centre; the one at (35..36, 26) only four.
  const WallGroupRect* r = DefendedCompound(g_costGrid.wallRects, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->minX, 34);
  EXPECT_EQ(r->maxX, 37);
  EXPECT_EQ(r->minY, 21);
  EXPECT_EQ(r->maxY, 23);
  for (const WallGroupRect& w : g_costGrid.wallRects) picture.Rect(w, &w == r ? 0xFF4040 : 0xC0C0C0);
  Vec3 centre{(float(r->minX + r->maxX + 1)) * 16.0f, 0.0f, float(r->minY + r->maxY + 1) * 16.0f};
  centre.y = TerrainHeight(&g_map, centre.x, centre.z) + 2.0f;

  // The SAM site beside colour 0's first flag tower covers it; colour 2's towers have
  // no enemy SAM site near.
  const Vec3 tower = Find("deftwA1", 0);
  Vec3 sam{};
  ASSERT_TRUE(SamSiteNear(tower, &sam));
  EXPECT_EQ(sam.x, 16.5f * 32);
  EXPECT_EQ(sam.z, 18.5f * 32);
  picture.Line(tower, sam, 0xFF40FF);
  EXPECT_FALSE(SamSiteNear(Find("deftwA1", 2), nullptr));
  EXPECT_EQ(CountEnemySams(tower, 100.0f), 1);

  // Colour 2's own turrets that see the defended group's centre.
  EXPECT_EQ(CountTurretsInRange(centre, 150.0f, true), 5);
  EXPECT_EQ(CountTurretsInRange(centre, 150.0f, false), 0);
  picture.Save("cp_sun_scans.bmp");
}

}  // namespace

namespace {

int FullAmmo(Vehicle*) { return 50; }

// Attack points as (x, y, z, complex name).
struct Found {
  Vec3 at;
  std::string name;
};

class SunAttackPointsTest : public SunScansTest {
 protected:
  void SetUp() override {
    SunScansTest::SetUp();
    if (!started_) return;
    cp_ = new ComputerPlayer(3);
    g_computerPlayer = cp_;
    cp_->participant = &participant_;
    participant_.team = kCpTeam;
    bunker_.At(Find("buxtlC1", 2));
    participant_.bunker = &bunker_;
    g_cpAmmoHook = FullAmmo;
  }
  void TearDown() override {
    if (cp_) {
      delete cp_;
      g_computerPlayer = nullptr;
      g_cpAmmoHook = nullptr;
    }
    SunScansTest::TearDown();
  }
  // The points a vehicle of the kind standing 1 above the ground of cell (x, z) finds
  // for complexes of the kind within the range.
  std::vector<Found> Scan(std::uint32_t vehicleKind, float x, float z, int complexKind, float range) {
    vehicle_ = std::make_unique<testsupport::StubVehicle>(vehicleKind);
    Vec3 at{(x + 0.5f) * 32.0f, 0.0f, (z + 0.5f) * 32.0f};
    at.y = TerrainHeight(&g_map, at.x, at.z) + 1.0f;
    vehicle_->At(at);
    cp_->strategy.vehicle = vehicle_.get();
    FreeAttackPoints(&cp_->strategy.attackPoints);
    StrategyScanComplexes(&cp_->strategy, complexKind, range, false);
    std::vector<Found> out;
    for (const AttackPoint* a = cp_->strategy.attackPoints; a; a = a->next)
      out.push_back({{a->x, a->y, a->z}, a->complex ? ComplexName(a->complex) : ""});
    return out;
  }
  Vec3 VehicleAt() const { return vehicle_->GetMatrix()->Translation(); }

  ComputerPlayer* cp_ = nullptr;
  Participant participant_;
  testsupport::StubVehicle bunker_;
  std::unique_ptr<testsupport::StubVehicle> vehicle_;
};

TEST_F(SunAttackPointsTest, FromFixedVehiclePositions) {
  SunPicture picture(&g_map);
  auto show = [&](const std::vector<Found>& found, std::uint32_t rgb) {
    picture.Mark(VehicleAt(), 9, 0xFFFFFF);
    for (const Found& f : found) {
      picture.Line(VehicleAt(), f.at, rgb);
      picture.Mark(f.at, 5, rgb);
    }
  };
  for (int i = 0; i < g_map.complexCount; ++i) {
    const Complex& c = g_map.complexes[i];
    const std::string name = ComplexName(&c);
    if (name == "detwsA1" || name == "deftwA1") picture.Mark(ComplexWorldPosition(&c), 5, 0x000000);
  }
  const Vec3 westFirst = Find("detwsA1", 0, 0), westSecond = Find("detwsA1", 0, 1);

  // A tank at the west end of the bridge: both of colour 0's turrets lie within 200
  // and in sight, in the kind's list order; colour 2's own are never listed.
  const auto tank = Scan(kObjectTank, 29, 24, kKindTurret, 200.0f);
  show(tank, 0xFF8000);
  ASSERT_EQ(tank.size(), 2u);
  EXPECT_EQ(tank[0].at.x, westFirst.x);
  EXPECT_EQ(tank[0].at.z, westFirst.z);
  EXPECT_EQ(tank[1].at.z, westSecond.z);
  EXPECT_EQ(tank[0].at.y, westFirst.y) << "the complex's own position, not the raised aim";

  // The same tank with a range of 60: neither.
  EXPECT_TRUE(Scan(kObjectTank, 29, 24, kKindTurret, 60.0f).empty());

  // An ASV far in the east: an unpicked turret is never attacked from afar; a picked
  // one beyond the missile range by a ballistic aim point on the way to it.
  EXPECT_TRUE(Scan(kObjectAsv, 63, 8, kKindTurret, 1400.0f).empty());
  for (int i = 0; i < g_map.complexCount; ++i)
    if (ComplexWorldPosition(&g_map.complexes[i]).x == westFirst.x &&
        ComplexWorldPosition(&g_map.complexes[i]).z == westFirst.z &&
        std::string(ComplexName(&g_map.complexes[i])) == "detwsA1")
      g_map.complexes[i].flags |= kComplexPicked;
  const auto asv = Scan(kObjectAsv, 63, 8, kKindTurret, 1400.0f);
  show(asv, 0x00FFFF);
  ASSERT_EQ(asv.size(), 1u);
  const Vec3 launcher = VehicleAt() + Vec3{0, 1.98f, 0};
  EXPECT_NEAR(Vec3Length(asv[0].at - launcher), 1000.0f, 1.0f) << "the straight leg of the missile";
  EXPECT_GT(asv[0].at.y, launcher.y);

  // A tank by colour 0's first flag tower finds it; the second lies out of range.
  const auto towers = Scan(kObjectTank, 17, 16, kKindFlagTower, 200.0f);
  show(towers, 0xFF40FF);
  ASSERT_EQ(towers.size(), 1u);
  EXPECT_EQ(towers[0].at.x, Find("deftwA1", 0).x);

  // At its own bunker it looks for nothing.
  vehicle_->At(Find("buxtlC1", 2));
  FreeAttackPoints(&cp_->strategy.attackPoints);
  StrategyScanComplexes(&cp_->strategy, kKindTurret, 5000.0f, true);
  EXPECT_EQ(cp_->strategy.attackPoints, nullptr);
  picture.Save("cp_sun_attack_points.bmp");
}

}  // namespace
