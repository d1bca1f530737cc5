// The cost grid: style tables, wall rectangles, rocks, mines, turrets, the PT boat's
// water and buoys, and the step cost over roads and bridges.
#include <gtest/gtest.h>

#include "tests/players/paths/path_test_map.h"

namespace {

using pathtest::TestMap;

// Row 0 holds kinds 0 to 7 in column order, so Cost(k, 0) reads the price of kind k. Other tests
// here rely on the road, grass and water rows below it, and on the single grass cell at (7, 7)
// that touches (6, 6) by a corner, so an edit to one row can shift expected costs in several
// tests.
const std::vector<std::string> kMixed = {
    "01234567",
    "00000000",
    "11111111",
    "11111111",
    "44443333",
    "44444444",
    "44444444",
    "44444441",
};

TEST(CostGridTest, StyleTablesPerKind) {
  struct Case {
    int style;
    std::uint16_t costs[8];
  };
  // Entry k is the cost of kind k. Styles 0 and 2 price bare ground alike, so this table cannot
  // tell them apart; style 1 makes grass 15 against 1 for road.
  const Case cases[] = {{0, {1, 1, 2, 4, 10, 10, 2, 1}}, {1, {1, 15, 15, 17, 20, 100, 15, 100}},
                        {2, {1, 1, 2, 4, 10, 10, 2, 1}}};
  for (const Case& c : cases) {
    TestMap m(kMixed);
    ASSERT_TRUE(m.Build(kPathClassTank, c.style));
    for (int k = 0; k < 8; ++k) EXPECT_EQ(g_costGrid.Cost(k, 0), c.costs[k]) << "style " << c.style << " kind " << k;
  }
}

TEST(CostGridTest, StylesNeverRepeat) {
  TestMap m(kMixed);
  // The grid is allocated by hand, with false meaning success, because BuildCostGrid must pick the
  // style itself here.
  ASSERT_FALSE(CostGridAllocate(m.map, m.world));
  // Starting from the remembered style puts the first build under the rule too, whatever an
  // earlier test left there.
  int last = g_previousCostStyle;
  for (int i = 0; i < 40; ++i) {
    BuildCostGrid(i % 2 ? kPathClassPtBoat : kPathClassJeep);
    EXPECT_NE(g_costGrid.costStyle, last);
    EXPECT_EQ(g_previousCostStyle, g_costGrid.costStyle);
    last = g_costGrid.costStyle;
  }
}

// One object next to the measured cells on a plain map of kind 1 with a road row.
TEST(CostGridTest, ObjectsOnTheGrid) {
  const std::vector<std::string> rows = {
      "11111111", "11111111", "11111111", "00000000", "11111111", "11111111", "11111111", "11111111",
  };
  struct Case {
    const char* name;
    std::uint8_t cls;
    int style;
    // A plain function pointer is enough because the lambdas below capture nothing; a row that
    // captured a variable would not compile.
    void (*place)(TestMap&);
    int x, y;
    std::uint16_t cost;
  };
  // Grass and road cost 1 in style 0, so the expected numbers show what an object adds: solid
  // rocks 50 (51), a mine 100 (101), an enemy turret 2 (3). World positions of mines count 10
  // units to a cell, so (75, 75) lies in cell (7, 7) and its block still reaches (6, 6).
  const Case cases[] = {
      {"road in a wall rectangle with solid rocks", kPathClassTank, 0,
       [](TestMap& m) { m.AddWall(3, 2), m.AddRocks(4, 3, true); }, 4, 3, 1},
      {"grass in a wall rectangle", kPathClassTank, 2, [](TestMap& m) { m.AddWall(3, 2); }, 2, 1, 30},
      {"wall rectangle reaches one cell beyond", kPathClassJeep, 0, [](TestMap& m) { m.AddWall(3, 2); }, 5, 1, 1},
      {"no wall rectangle in style 1", kPathClassTank, 1, [](TestMap& m) { m.AddWall(3, 2); }, 2, 1, 15},
      {"solid rocks", kPathClassAsv, 0, [](TestMap& m) { m.AddRocks(6, 6, true); }, 6, 6, 51},
      {"loose rocks cost nothing", kPathClassTank, 0, [](TestMap& m) { m.AddRocks(6, 6, false); }, 6, 6, 1},
      {"mine at the map's corner", kPathClassTank, 0, [](TestMap& m) { m.AddMine(2, 2); }, 1, 1, 101},
      {"mine block ends after one cell", kPathClassTank, 0, [](TestMap& m) { m.AddMine(2, 2); }, 2, 2, 1},
      {"mine for the jeep", kPathClassJeep, 0, [](TestMap& m) { m.AddMine(75, 75); }, 6, 6, 101},
      {"no mine cost for the ASV", kPathClassAsv, 0, [](TestMap& m) { m.AddMine(75, 75); }, 7, 7, 1},
      {"enemy turret", kPathClassTank, 0, [](TestMap& m) { m.AddTurret(5, 5, 3); }, 5, 5, 3},
      {"own turret", kPathClassTank, 0, [](TestMap& m) { m.AddTurret(5, 5, 16); }, 5, 5, 1},
  };
  for (const Case& c : cases) {
    TestMap m(rows);
    // The object must stand in the world before Build, since nothing after it works the costs out
    // again.
    c.place(m);
    ASSERT_TRUE(m.Build(c.cls, c.style)) << c.name;
    EXPECT_EQ(g_costGrid.Cost(c.x, c.y), c.cost) << c.name;
  }
}

TEST(CostGridTest, MineAtTheEdgeRaisesOnlyItsBlockInside) {
  TestMap m(kMixed);
  m.AddMine(35, 2);  // cell (3, 0)
  ASSERT_TRUE(m.Build(kPathClassTank, 0));
  for (int y = 0; y < 3; ++y)
    for (int x = 1; x < 6; ++x) {
      static constexpr std::uint16_t kRow0[8] = {1, 1, 2, 4, 10, 10, 2, 1};
      const std::uint16_t base = y == 0 ? kRow0[x] : 1;
      // The mine's block is its own cell and one cell each way, cut off at y = 0. Cell (2, 0)
      // therefore costs 2 + 100 = 102 and (3, 1) costs 101, while the loops also visit a ring of
      // cells outside the block that must keep their base cost.
      const bool inBlock = x >= 2 && x <= 4 && y <= 1;
      EXPECT_EQ(g_costGrid.Cost(x, y), base + (inBlock ? 100 : 0)) << x << "," << y;
    }
}

TEST(CostGridTest, PtBoatPricesWaterAndKeepsLand) {
  TestMap m(kMixed);
  ASSERT_TRUE(m.Build(kPathClassTank, 1));
  // The tank build in style 1 comes first so that grass holds 15, a cost styles 0 and 2 would not
  // give it; finding 15 afterwards shows that the boat's build left land alone.
  BuildCostGrid(kPathClassPtBoat);
  EXPECT_EQ(g_costGrid.Cost(1, 2), 15) << "land keeps the ground build's cost";
  EXPECT_EQ(g_costGrid.Cost(4, 0), 5) << "deep water touching land";
  EXPECT_EQ(g_costGrid.Cost(6, 6), 5) << "deep water with one corner on land";
  EXPECT_EQ(g_costGrid.Cost(1, 6), 1) << "open deep water";
  EXPECT_EQ(g_costGrid.Cost(3, 0), 5) << "shallow water on the shore";
  EXPECT_EQ(g_costGrid.Cost(6, 4), 2) << "open shallow water";
}

TEST(CostGridTest, BuoyLineRaisesTheCellsAlongIt) {
  TestMap m({"444444444444", "444444444444", "444444444444", "444444444444", "444444444444",
             "444444444444", "444444444444", "444444444444"});
  // The map keeps a pointer to this array, which is declared after m; being static, it is still
  // there when m is destroyed.
  static const Buoy buoys[3] = {{15, 35, 0, 255, 255, 0}, {95, 35, 0, 255, 255, 0}, {95, 75, 0, 255, 255, 0}};
  m.map->buoys = buoys;
  m.map->buoyCount = 3;
  ASSERT_TRUE(m.Build(kPathClassPtBoat, 0));
  // Open deep water costs 1 and a point of the line adds 20 to the cells around it: 1 + 3 * 20 =
  // 61 along a leg, 1 + 20 = 21 where a single point reaches.
  EXPECT_EQ(g_costGrid.Cost(5, 3), 61) << "on the first leg: three points reach it";
  EXPECT_EQ(g_costGrid.Cost(5, 5), 1) << "two cells off the line";
  EXPECT_EQ(g_costGrid.Cost(0, 2), 21) << "beside the first buoy";
  EXPECT_EQ(g_costGrid.Cost(10, 5), 61) << "beside the second leg";
  EXPECT_EQ(g_costGrid.Cost(10, 1), 1) << "past the second buoy on the first leg";
}

TEST(CostGridTest, StepCostOverRoadsBridgesMinesAndTurrets) {
  const std::vector<std::string> rows = {"00550000", "00550000", "11111111", "11111111"};
  struct Case {
    const char* name;
    void (*place)(TestMap&);
    int px, py, nx, ny;
    std::uint16_t cost;
    std::uint8_t kind;
  };
  // A bridge carries a step at road cost only when it stands and the step comes from road or
  // another bridge; otherwise the kind 5 below counts, at 10. For the mines, the centre of cell
  // (0, 2) is (5, 25). A mine 14 units away gives 1 + 100 for the block + 100 for the step = 201;
  // at 16 units it lies in cell (2, 2), and neither applies.
  const Case cases[] = {
      {"road onto an intact bridge", [](TestMap& m) { m.AddBridge(2, 0); }, 1, 0, 2, 0, 1, 0},
      {"bridge to bridge", [](TestMap& m) { m.AddBridge(2, 0), m.AddBridge(3, 0); }, 2, 0, 3, 0, 1, 0},
      {"road onto a destroyed bridge",
       [](TestMap& m) { m.AddBridge(2, 0)->flags |= kComplexDestroyed; }, 1, 0, 2, 0, 10, 5},
      {"grass onto a bridge", [](TestMap& m) { m.AddBridge(2, 1); }, 2, 2, 2, 1, 10, 5},
      {"road beside an enemy turret", [](TestMap& m) { m.AddTurret(0, 1, 2); }, 0, 0, 0, 1, 31, 0},
      {"road beside an own turret", [](TestMap& m) { m.AddTurret(0, 1, 16); }, 0, 0, 0, 1, 1, 0},
      {"grass beside a mine: the block and the step", [](TestMap& m) { m.AddMine(5 + 14, 25); }, 0, 3, 0, 2, 201, 1},
      {"grass far from a mine", [](TestMap& m) { m.AddMine(5 + 16, 25); }, 0, 3, 0, 2, 1, 1},
  };
  for (const Case& c : cases) {
    TestMap m(rows);
    c.place(m);
    ASSERT_TRUE(m.Build(kPathClassTank, 0)) << c.name;
    // No search runs in this test, so the world is read by hand before the step functions are
    // asked.
    CostGridReadWorld();
    EXPECT_EQ(StepCost(c.px, c.py, c.nx, c.ny), c.cost) << c.name;
    EXPECT_EQ(StepSurfaceKind(c.px, c.py, c.nx, c.ny), c.kind) << c.name;
  }
}

}  // namespace
