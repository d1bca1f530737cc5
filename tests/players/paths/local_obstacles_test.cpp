// What blocks the fine re-path: the complexes of a loaded map by their kind's rule
// (bunkers, bridges, nature and fallen complexes never; rocks when solid or for the
// jeep; a gate by its two leaves, where they stand) and the vehicles of the local
// players other than the computer player, on a map loaded by the real loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/terrain.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/paths/local_path.h"
#include "game/players/session/session.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/complexes/gate_kind.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/stub_vehicle.h"
#include "tests/world/map_test_support.h"

namespace {

using testsupport::StubVehicle;

constexpr float kCell = 48.0f;

class LocalObstaclesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f_ = maptest::GrassMap("Obstacles", MapCell{0, 20, 0});
    f_.cellSize = kCell;
    for (int l = 0; l < 256; ++l) f_.altitudes[l] = float(l) * 0.5f;
    MapFileBuildingInfo block;
    block.model = "Block";
    block.hitPoints = 10;
    block.damagedHitPoints = 4;
    f_.buildingInfos = {block};
    // A road tile (entry 1) for a bridge piece's ends.
    MapFileTile road = f_.tiles[0];
    road.name = "Road";
    f_.tiles.push_back(road);
    MapFileTileEntry entry;
    entry.tile = 1;
    f_.entries.push_back(entry);
    map_ = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
    maptest::InstallScreen();
    testsupport::CaptureConsole();
  }
  void TearDown() override {
    delete computer_;
    computer_ = nullptr;
    CostGridFree();
    MapUnload(map_);
    std::free(map_);
    TerrainSetMap(nullptr);
    testsupport::StopCapturingConsole();
    maptest::RestoreScreen();
  }

  // A complex of that name at the centre of cell (cx, cz) with n buildings at the
  // offsets; its index.
  int Place(const std::string& name, int cx, int cz, int n = 1, std::vector<Vec3> offsets = {}) {
    return maptest::PlaceComplex(f_, maptest::AddComplexInfo(f_, name, n, offsets), cx, cz, 16);
  }
  int Gate(int cx, int cz) { return Place("degatA1", cx, cz, 4, {{0, 0, -3}, {0, 0, 3}, {0, 0, -9}, {0, 0, 9}}); }
  void Start() {
    ASSERT_EQ(maptest::LoadMapFile(map_, f_, "Obstacles"), kResultOk) << testsupport::ConsoleText();
    ASSERT_EQ(ComplexKindsStart(), kResultOk) << testsupport::ConsoleText();
  }

  // The computer player in slot 3, driving a vehicle of the kind (0: none).
  void Computer(std::uint32_t kind) {
    computer_ = ComputerPlayerCreate(3);
    ASSERT_NE(computer_, nullptr);
    computer_->participant = &computerSide_;
    computerVehicle_ = std::make_unique<StubVehicle>(kind);
    computerSide_.currentVehicle = kind ? computerVehicle_.get() : nullptr;
  }

  // The boxes found for the window of 3 x 3 map cells from cell (ox, oz).
  std::vector<ModelBox> Boxes(int ox, int oz) {
    const ModelBox window{{ox * kCell, 0, oz * kCell}, {(ox + 3) * kCell, 500, (oz + 3) * kCell}};
    std::vector<ModelBox> out;
    LocalObstacles(window, &out);
    return out;
  }

  Complex& C(int i) { return map_->complexes[i]; }

  MapFile f_;
  MapData* map_ = nullptr;
  ComputerPlayer* computer_ = nullptr;
  Participant computerSide_;
  std::unique_ptr<StubVehicle> computerVehicle_;
};

bool SameBox(const ModelBox& a, const ModelBox& b) {
  return a.min.x == b.min.x && a.min.z == b.min.z && a.max.x == b.max.x && a.max.z == b.max.z;
}

TEST_F(LocalObstaclesTest, ComplexesBlockByTheirKindsRule) {
  enum Expect { kNothing, kOwnBox, kLeaves };
  struct Case {
    const char* what;
    const char* name;
    int buildings;
    int destroyed;          // buildings brought down
    std::uint32_t driving;  // the computer player's vehicle
    Expect expect;
  };
  const Case cases[] = {
      {"a building", "hqbldA1", 2, 0, kObjectTank, kOwnBox},
      {"a building with one of two down", "hqbldA1", 2, 1, kObjectTank, kOwnBox},
      {"a building all down", "hqbldA1", 2, 2, kObjectTank, kNothing},
      {"a wall", "dewlsA1", 1, 0, kObjectTank, kOwnBox},
      {"a bunker", "buxtlC1", 4, 0, kObjectTank, kNothing},
      {"a bridge", "brtopA1", 1, 0, kObjectTank, kNothing},
      {"a tree", "natreA2", 1, 0, kObjectTank, kNothing},
      {"small rocks for the tank", "narokA1", 1, 0, kObjectTank, kNothing},
      {"small rocks for the ASV", "narokA1", 1, 0, kObjectAsv, kNothing},
      {"small rocks for the jeep", "narokA1", 1, 0, kObjectJeep, kOwnBox},
      {"solid rocks for the tank", "drrocA1", 1, 0, kObjectTank, kOwnBox},
      {"solid rocks all down", "drrocA1", 1, 1, kObjectJeep, kNothing},
      {"a gate", "degatA1", 4, 0, kObjectTank, kLeaves},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const int i = std::string(c.name) == "degatA1" ? Gate(5, 5) : Place(c.name, 5, 5, c.buildings);
    if (std::string(c.name) == "brtopA1")
      for (int z : {2, 8}) f_.cells[std::size_t(z * 256 + 5)].tileEntry = 1;  // its road ends
    Place("hqbldA1", 12, 12);  // outside the window
    Start();
    Computer(c.driving);
    for (int k = 0; k < c.destroyed; ++k) ComplexBuilding(&C(i), k)->state = 3;
    const std::vector<ModelBox> boxes = Boxes(4, 4);
    switch (c.expect) {
      case kNothing:
        EXPECT_TRUE(boxes.empty());
        break;
      case kOwnBox:
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(SameBox(boxes[0], C(i).box));
        break;
      case kLeaves: {
        // Leaves at z -3 and 3 from the gate's centre (5.5 cells), 2 x 2 each; the
        // posts at z -9 and 9 are not in them.
        ASSERT_EQ(boxes.size(), 2u);
        const float x = 5.5f * kCell, z = 5.5f * kCell;
        EXPECT_TRUE(SameBox(boxes[0], {{x - 1, 0, z - 4}, {x + 1, 0, z - 2}}));
        EXPECT_TRUE(SameBox(boxes[1], {{x - 1, 0, z + 2}, {x + 1, 0, z + 4}}));
        EXPECT_GT(C(i).box.max.z, z + 9) << "the gate's own box reaches the posts";
        break;
      }
    }
  }
}

TEST_F(LocalObstaclesTest, AnOpenGatesLeavesStandWhereTheySlid) {
  const int gate = Gate(5, 5);
  Start();
  Computer(kObjectTank);
  GateRecord* record = GateRecordOf(&C(gate));
  ASSERT_NE(record, nullptr);
  record->parts[0].pos[2] -= 5.0f;
  record->parts[1].pos[2] += 5.0f;
  const std::vector<ModelBox> boxes = Boxes(4, 4);
  ASSERT_EQ(boxes.size(), 2u);
  const float z = 5.5f * kCell;
  EXPECT_FLOAT_EQ(boxes[0].max.z, z - 7);
  EXPECT_FLOAT_EQ(boxes[1].min.z, z + 7);
}

TEST_F(LocalObstaclesTest, OnlyTheLocalPlayersVehiclesOtherThanTheComputersBlock) {
  Start();
  Computer(kObjectTank);
  computerVehicle_->At({5 * kCell, 10, 5 * kCell});
  struct Seat {
    const char* what;
    int slot;  // -1: a participant of another machine
    bool hasVehicle;
    Vec3 at;
    bool blocks;
  };
  const Seat seats[] = {
      {"a local human in the window", 0, true, {5 * kCell + 20, 10, 5 * kCell + 30}, true},
      {"a local human by the window's edge", 1, true, {7 * kCell + 4, 10, 5 * kCell}, true},
      {"a local human past the edge", 1, true, {7 * kCell + 6, 10, 5 * kCell}, false},
      {"a local human in the bunker", 2, false, {5 * kCell, 10, 5 * kCell}, false},
      {"a player on another machine", -1, true, {5 * kCell, 10, 5 * kCell}, false},
  };
  for (const Seat& s : seats) {
    SCOPED_TRACE(s.what);
    LocalPlayer* human = nullptr;
    Participant side;
    StubVehicle vehicle;
    vehicle.At(s.at);
    side.currentVehicle = s.hasVehicle ? &vehicle : nullptr;
    if (s.slot >= 0) {
      human = new LocalPlayer(s.slot);
      g_localPlayers[s.slot] = human;
      human->participant = &side;
    }
    const std::vector<ModelBox> boxes = Boxes(4, 4);
    ASSERT_EQ(boxes.size(), s.blocks ? 1u : 0u);
    if (s.blocks) {
      EXPECT_TRUE(SameBox(boxes[0], {{s.at.x - 5, 0, s.at.z - 5}, {s.at.x + 5, 0, s.at.z + 5}}));
      EXPECT_EQ(boxes[0].min.y, s.at.y);
    }
    if (human) g_localPlayers[s.slot] = nullptr;
    delete human;
  }
}

TEST_F(LocalObstaclesTest, TheRePathGoesAroundWhatTheMapHolds) {
  // From the west of cell (3, 5) to the route cell (4, 5): the window starts at cell
  // (3, 4), the vehicle in local cell (0, 12), the goal in (12, 12). A row of buildings
  // 12 units east of cell (3, 5)'s centre stands across the way (local x 5..6, z
  // 6..17); a tree and a bunker in the window do not count.
  const int row = Place("hqbldA1", 3, 5, 3, {{12, 0, -30}, {12, 0, 0}, {12, 0, 30}});
  Place("natreA2", 4, 4);
  Place("buxtlC1", 5, 6, 4);
  Start();
  Computer(kObjectTank);
  PathWorld world;
  ASSERT_FALSE(CostGridAllocate(map_, world));
  const PathNode goal{4, 5, nullptr, nullptr};
  LocalPathfinder lp;
  PathPoint* route = LocalPathFind(&lp, &goal, 3.1f * kCell, 5.5f * kCell);
  ASSERT_NE(route, nullptr);
  ASSERT_FLOAT_EQ(lp.originX, 3 * kCell);
  ASSERT_FLOAT_EQ(lp.originZ, 4 * kCell);
  const ModelBox& b = C(row).box;
  const int bx0 = int(std::floor((b.min.x - lp.originX) / 6)), bx1 = int(std::floor((b.max.x - lp.originX) / 6));
  const int bz0 = int(std::floor((b.min.z - lp.originZ) / 6)), bz1 = int(std::floor((b.max.z - lp.originZ) / 6));
  ASSERT_TRUE(bx0 > 0 && bx1 < 12 && bz0 < 12 && bz1 > 12) << bx0 << ".." << bx1 << ", " << bz0 << ".." << bz1;
  int points = 0;
  const PathPoint* last = route;
  for (const PathPoint* p = route; p; p = p->next, ++points) {
    const int lx = int((p->x - lp.originX) / 6), lz = int((p->z - lp.originZ) / 6);
    EXPECT_FALSE(lx >= bx0 && lx <= bx1 && lz >= bz0 && lz <= bz1) << lx << "," << lz;
    last = p;
  }
  EXPECT_GE(points, 15) << "round the row: at least 7 cells up to z 5 and 7 down again";
  EXPECT_FLOAT_EQ(last->x, 12 * 6 + 3 + lp.originX);
  EXPECT_FLOAT_EQ(last->z, 12 * 6 + 3 + lp.originZ);
  FreePointList(route);
}

}  // namespace
