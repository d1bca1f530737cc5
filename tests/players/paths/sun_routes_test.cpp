// Routes on the sample map Sun as the computer player plans them: the tank, the jeep
// and the ASV from every bunker, the PT boat from every colour's carrier buoy, to every
// flag tower (for the boat the deep water nearest it), in every cost style, with mines
// laid on the road before the bridge; and a picture of the tank's grid with its route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "common/terrain.h"
#include "game/core/data/file_service.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/paths/cost_grid_picture.h"
#include "game/players/computer/paths/path_search.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/munitions/mines.h"
#include "tests/players/paths/path_test_map.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/support/temp_folder.h"
#include "tests/world/map_test_support.h"

namespace {

using Cell = std::pair<int, int>;

// Loads the real map with its complexes and mines, then plans routes on it and checks them cell by
// cell. SetUp prepares the map, the mine pool, the cost grid and the pathfinder in that order, and
// TearDown undoes the work. A test first repeats BuildCostGrid until the grid has the wanted class
// and style, then asks Route for the cells. Expected positions come from the map's own objects
// through CellsOf, CarrierCells and NearestDeepWater. Without the map file the tests are skipped.
const std::string kData = std::string(TARVEX_TEST_GAME_DIR) + "/Data";

// Answers from the model files on disk; SetUp hands it to the test screen before the map is
// loaded.
bool ModelFileExists(const std::string& name) { return std::filesystem::exists(kData + "/Models/" + name + ".mmg"); }

// The mines: on the west road three cells before the bridge and on the east road.
const Cell kMineCells[] = {{26, 24}, {38, 24}};

class SunRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kData + "/Maps/Sun.map")) GTEST_SKIP() << "no Sun.map in the program folder";
    // Allocated zeroed with calloc, so TearDown must release it with free after MapUnload has
    // dropped its contents.
    map_ = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
    maptest::InstallScreen();
    maptest::Screen().modelExists = ModelFileExists;
    testsupport::CaptureConsole();
    saved_ = g_fileService;
    g_fileService = CreateFileService();
    ASSERT_EQ(g_fileService->FileServiceAddFolder(kData.c_str(), nullptr, 0, nullptr), kResultOk);
    ASSERT_EQ(MapLoad(map_, "Sun", 'p'), kResultOk) << testsupport::ConsoleText();
    ASSERT_EQ(ComplexKindsStart(), kResultOk) << testsupport::ConsoleText();
    ASSERT_EQ(BuildMinePool(nullptr), kResultOk);
    const float cs = map_->cellSize;
    // The half cell puts each mine at its cell's centre, which is what makes NearMine's block of
    // cells the right one to check. The pool has to exist before the first mine is laid.
    for (const Cell& c : kMineCells) ASSERT_NE(LayMine(nullptr, nullptr, {(c.first + 0.5f) * cs, 0, (c.second + 0.5f) * cs}), nullptr);
    ASSERT_FALSE(CostGridAllocate(map_, CollectPathWorld()));
    PathfinderInit(&pf_);
  }
  void TearDown() override {
    // TearDown also runs after a skip; the map is still null then and none of the steps below have
    // anything to undo.
    if (!map_) return;
    PathfinderDestroy(&pf_);
    testsupport::PoolWorld::End();
    MapUnload(map_);
    std::free(map_);
    // Leaves the terrain code without a map now that this one's memory is gone.
    TerrainSetMap(nullptr);
    g_fileService->Release();
    g_fileService = saved_;
    testsupport::StopCapturingConsole();
    maptest::RestoreScreen();
  }

  // Cells are listed in the map's complex order and the name is compared without regard to case.
  // Dividing by the cell size and cutting the fraction gives the cell: with cells of 10, x = 265
  // is column 26.
  std::vector<Cell> CellsOf(const char* name) const {
    std::vector<Cell> cells;
    for (int i = 0; i < map_->complexCount; ++i) {
      const Complex& c = map_->complexes[i];
      if (EqualsIgnoringCase(ComplexName(&c), name))
        cells.push_back({int(MapObjectX(&c.object) / map_->cellSize), int(MapObjectZ(&c.object) / map_->cellSize)});
    }
    return cells;
  }
  // Each colour's first buoy in file order, where its carrier starts.
  std::vector<Cell> CarrierCells() const {
    std::vector<Cell> cells;
    bool seen[16] = {};
    for (int i = 0; i < map_->buoyCount; ++i) {
      const Buoy& b = map_->buoys[i];
      // Owners of 16 and above are passed over before seen is read, which keeps the index inside
      // the array.
      if (b.owner >= 16 || seen[b.owner]) continue;
      seen[b.owner] = true;
      cells.push_back({int(b.x / map_->cellSize), int(b.z / map_->cellSize)});
    }
    return cells;
  }
  // The picture test reaches this through NearestDeepWater before it builds a grid, so the kinds
  // must be in place once SetUp has allocated the grid.
  std::uint8_t Kind(int x, int y) const { return g_costGrid.centreKind[std::size_t(g_costGrid.Index(x, y))]; }
  // The deep-water cell (kind 4) whose centre lies nearest the cell's.
  Cell NearestDeepWater(const Cell& c) const {
    Cell best{-1, -1};
    int bestD = 1 << 30;
    // The last row and column are left out, as the goal has to be a cell the search can enter.
    // Distances are compared squared, and of equally near cells the first in row order stays. With
    // no deep water the answer is (-1, -1).
    for (int y = 0; y < map_->height - 1; ++y)
      for (int x = 0; x < map_->width - 1; ++x) {
        const int d = (x - c.first) * (x - c.first) + (y - c.second) * (y - c.second);
        if (Kind(x, y) == 4 && d < bestD) bestD = d, best = {x, y};
      }
    return best;
  }
  // The route at the brain's limits: 500 nodes, then 1000 after a failure.
  std::vector<Cell> Route(const Cell& from, const Cell& to, PathNode** keep = nullptr) {
    for (int limit : {500, 1000}) {
      // The limit is set before each attempt, and the second attempt happens only when the first
      // gives no route. An empty result means both failed.
      PathfinderSetLimit(&pf_, limit);
      PathNode* r = PathFind(&pf_, std::uint8_t(from.first), std::uint8_t(from.second), std::uint8_t(to.first),
                             std::uint8_t(to.second), 1u << 30);
      // The nodes are read straight away, so the search must have finished within this one call.
      EXPECT_FALSE(PathIsPending(r));
      if (!r) continue;
      const auto cells = pathtest::Cells(r);
      // With keep the caller takes over the nodes and must call FreePath; otherwise they are freed
      // here, after their cells were copied. On failure keep is not written.
      if (keep)
        *keep = r;
      else
        FreePath(r);
      return cells;
    }
    return {};
  }
  // Covers the mine's cell and its eight neighbours: for the mine at (26, 24) that is columns 25
  // to 27 and rows 23 to 25.
  bool NearMine(const Cell& c) const {
    for (const Cell& m : kMineCells)
      if (std::abs(c.first - m.first) <= 1 && std::abs(c.second - m.second) <= 1) return true;
    return false;
  }

  MapData* map_ = nullptr;
  FileService* saved_ = nullptr;
  Pathfinder pf_;
};

TEST_F(SunRoutesTest, EveryVehicleReachesEveryFlagTowerInEveryStyle) {
  const std::vector<Cell> bunkers = CellsOf("buxtlC1"), towers = CellsOf("deftwA1"), carriers = CarrierCells();
  ASSERT_EQ(bunkers.size(), 4u);
  ASSERT_EQ(towers.size(), 4u);
  ASSERT_EQ(carriers.size(), 4u);
  ASSERT_FALSE(g_costGrid.world.bridges.empty());
  int solid = 0;
  // A solid rock adds 1 and a small one 0, so the small ones are the list's size less this sum.
  for (const PathWorld::Rock& r : g_costGrid.world.rocks) solid += r.solid;
  ASSERT_GE(solid, 4) << "Sun's solid rocks";
  ASSERT_GE(g_costGrid.world.rocks.size() - std::size_t(solid), 4u) << "and its small ones";
  ASSERT_FALSE(g_costGrid.world.walls.empty());
  ASSERT_FALSE(g_costGrid.world.turrets.empty());
  for (std::uint8_t cls : {kPathClassTank, kPathClassJeep, kPathClassAsv, kPathClassPtBoat}) {
    for (int style = 0; style < 3; ++style) {
      // BuildCostGrid takes no style, so it is called again until the wanted one turns up, at most
      // 100 times. The class is compared too, because the grid may still hold the previous
      // vehicle's with the same style.
      for (int i = 0; i < 100 && !(g_costGrid.gridClass == cls && g_costGrid.costStyle == style); ++i)
        BuildCostGrid(cls);
      ASSERT_EQ(g_costGrid.costStyle, style);
      const bool boat = cls == kPathClassPtBoat;
      for (const Cell& from : boat ? carriers : bunkers)
        for (const Cell& tower : towers) {
          // The towers stand where the boat cannot be sent, so its goal is moved to the nearest
          // deep water.
          const Cell to = boat ? NearestDeepWater(tower) : tower;
          SCOPED_TRACE(testing::Message() << "class " << int(cls) << " style " << style << " from " << from.first
                                          << "," << from.second << " to " << to.first << "," << to.second);
          const std::vector<Cell> route = Route(from, to);
          ASSERT_GE(route.size(), 2u);
          EXPECT_EQ(route.front(), from);
          EXPECT_EQ(route.back(), to);
          bool crossed = false;
          for (std::size_t k = 1; k < route.size(); ++k) {
            const Cell& a = route[k - 1];
            const Cell& c = route[k];
            // Consecutive cells must touch, diagonals included; a gap ends the test since the
            // checks on later cells would mean little.
            ASSERT_LE(std::max(std::abs(a.first - c.first), std::abs(a.second - c.second)), 1) << k;
            const std::uint8_t kind = Kind(c.first, c.second);
            const bool bridge = BridgeAtCell(c.first, c.second) != nullptr;
            if (boat) {
              EXPECT_TRUE(kind == 3 || kind == 4) << "the boat on land at " << c.first << "," << c.second;
            } else {
              EXPECT_TRUE(bridge || (kind != 4 && kind != 5)) << "in water or rock at " << c.first << "," << c.second;
              EXPECT_FALSE(NearMine(c)) << "by a mine at " << c.first << "," << c.second;
              // Only a bridge cell above deep water counts as a crossing; a bridge cell over
              // another kind does not.
              crossed = crossed || (bridge && kind == 4);
            }
          }
          // Column 31 divides the two sides. A trip from column 20 to column 48 has to use the
          // bridge, while one that stays on its side is not held to it.
          if (!boat && (from.first < 31) != (to.first < 31)) EXPECT_TRUE(crossed) << "over the bridge";
          // Search marks live in the map's own cell flags, so any left behind would be met by the
          // next search.
          EXPECT_TRUE(pathtest::NoMarks(map_));
        }
    }
  }
}

TEST_F(SunRoutesTest, APictureOfTheGridShowsTheRoute) {
  struct Case {
    const char* file;
    std::uint8_t cls;
    Cell from, to;
    Cell blocked;  // a cell the class never enters
  };
  const Case cases[] = {
      {"sun_tank_route.bmp", kPathClassTank, CellsOf("buxtlC1")[0], {48, 34}, {32, 10}},
      {"sun_ptboat_route.bmp", kPathClassPtBoat, CarrierCells()[0], NearestDeepWater({14, 16}), {20, 20}},
  };
  testsupport::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Builds until the class comes up with style 0, the one style pictured here.
    for (int i = 0; i < 100 && !(g_costGrid.gridClass == c.cls && g_costGrid.costStyle == 0); ++i)
      BuildCostGrid(c.cls);
    PathNode* route = nullptr;
    const std::vector<Cell> cells = Route(c.from, c.to, &route);
    ASSERT_NE(route, nullptr);
    constexpr int kScale = 8;
    const BmpPicture picture = CostGridPicture(route, kScale);
    // The picture has been drawn from the nodes by now, and Route left them to this test to free;
    // cells holds its own copy.
    FreePath(route);
    ASSERT_EQ(picture.width, 64 * kScale);
    ASSERT_EQ(picture.height, 64 * kScale);
    // Pixels are three bytes each, blue first, and are put together as 0xRRGGBB: the bytes 10, 20,
    // 30 give 0x1E140A.
    auto pixel = [&](int px, int py) {
      const std::size_t i = (std::size_t(py) * std::size_t(picture.width) + std::size_t(px)) * 3;
      return std::uint32_t(picture.pixels[i + 2]) << 16 | std::uint32_t(picture.pixels[i + 1]) << 8 |
             picture.pixels[i];
    };
    // The middle of a cell's 8 by 8 block, where the route is drawn: cell (48, 34) is read at
    // pixel (388, 276).
    auto centre = [&](const Cell& cell) { return pixel(cell.first * kScale + kScale / 2, cell.second * kScale + kScale / 2); };
    EXPECT_EQ(centre(c.from), kPictureRouteStart);
    EXPECT_EQ(centre(c.to), kPictureRouteGoal);
    EXPECT_EQ(centre(cells[cells.size() / 2]), kPictureRoute);
    // The cell's corner keeps the grid's colour under the route.
    EXPECT_NE(pixel(c.from.first * kScale, c.from.second * kScale), kPictureRouteStart);
    const std::uint32_t blocked = centre(c.blocked);
    // The brightest of the three channels is tested, so a strong single colour would fail as well
    // as a light grey.
    EXPECT_LT(std::max({blocked >> 16, (blocked >> 8) & 0xFF, blocked & 0xFF}), 0x60u) << "never entered: dark";
    EXPECT_EQ(centre({63, 5}), 0u) << "the last column";

    const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
    const std::filesystem::path file = folder.path() / c.file;
    // Binary mode keeps the bytes unchanged on every platform. The unnamed stream closes at the
    // end of the statement, so the size read next covers everything written.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_EQ(std::filesystem::file_size(file), bytes.size());
    // When the variable names a folder, the picture is copied there and replaces one of the same
    // name.
    if (const char* keep = std::getenv("TARVEX_KEEP_SCREENSHOT_DIR"))
      std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                                 std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
