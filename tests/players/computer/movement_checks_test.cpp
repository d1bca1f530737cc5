// The computer player's movement checks: the distance estimate, terrain and building
// lines of sight, water lines, compounds, straight routes and the home routes.
#include "game/players/computer/checks/movement_checks.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "game/players/computer/checks/home_routes.h"
#include "tests/support/map_builder.h"
#include "tests/support/fakes/world_fakes.h"

namespace {

// The larger of |a| and |b|, plus 11/32 of the smaller, plus a quarter of |c|, each term cut to an
// integer: -10, 10, -5 gives 10 + (110 >> 5 = 3) + (5 >> 2 = 1) = 14. The terms are not fully
// sorted: 0, 40, 7 quarters the 7 and gives 41, where a sorted formula would give 40 + (77 >> 5 =
// 2) = 42.
TEST(ApproxDistanceTest, IntegerEstimate) {
  struct Case {
    int a, b, c, expected;
  };
  const Case cases[] = {
      {3, 4, 0, 5},      {0, 0, 10, 10},     {10, 10, 0, 13},
      {-3, -4, 0, 5},    {0, 0, -10, 10},    {-10, 10, -5, 14},
      {31, 40, 0, 50},   // 11 x 31 >> 5 = 10 (10.66 rounded would give 11)
      {0, 40, 7, 41},    // C >> 2 = 1
      {7, 0, 40, 41},    // C the largest: C + (11 x 0 >> 5) + (7 >> 2)
      {1, 1, 1, 1},      {0, 0, 0, 0},
      {INT_MIN, 0, 0, INT_MAX},  // saturates instead of overflowing
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApproxDistance(c.a, c.b, c.c), c.expected) << c.a << ", " << c.b << ", " << c.c;
}

constexpr ModelHandle kBlock = 1;  // 10 x 10 x 10 standing on its origin

// An 8 x 8 map of 10-unit cells at height 0 with a ridge of height 20 over the corners
// of column 4 and a water area (surface kinds 3 and 4) in rows 6 and 7.
class LineFixture : public ::testing::Test {
 protected:
  LineFixture() : builder_(8, 8, 10.0f) {
    // Corners are raised, not cells: corner 4 lies at world x 40, so the ground climbs from x 30
    // to 40 and falls again to 50. The last raised corner is at z 50, which leaves the ground flat
    // from z 60 on.
    for (int z = 0; z <= 5; ++z) builder_.SetLevel(4, z, 20);
    const int shallow = builder_.AddPlainTile(3), deep = builder_.AddPlainTile(4);
    for (int x = 0; x < 8; ++x) builder_.SetTile(x, 6, shallow), builder_.SetTile(x, 7, deep);
    // This must follow the loop, which would otherwise turn the cell back into shallow water.
    builder_.SetTile(7, 6, builder_.AddPlainTile(1));
    map_ = builder_.Build();
    world_ = std::make_unique<FakeWorld>(map_);
    models_.Set(kBlock, {{-5, 0, -5}, {5, 10, 5}});
  }

  // The world receives a reference, so the caller has to hold the returned pointer for as long as
  // it tests lines against the block.
  std::unique_ptr<FakeComplex> Block(float x, float z) {
    auto c = std::make_unique<FakeComplex>("hqbldA1", Vec3{x, 0, z}, std::vector<ModelPart>{MakePart(kBlock)},
                                           ModelBox{{x - 5, 0, z - 5}, {x + 5, 10, z + 5}}, 0, 1, &kind_);
    world_->Add(*c);
    return c;
  }

  MapBuilder builder_;
  MapData* map_;
  FakeModels models_;
  FakeKind kind_;
  std::unique_ptr<FakeWorld> world_;
};

// Touching the ground is allowed: height 0 over ground at 0 is clear. A line of length 0.71 is
// clear although it starts at height 5 inside a ridge of 20, and an infinite end point gives
// false.
TEST_F(LineFixture, TerrainLineClearOverTerrain) {
  struct Case {
    const char* name;
    Vec3 from, to;
    bool clear;
  };
  const Case cases[] = {
      {"below the ridge", {5, 5, 20}, {75, 5, 20}, false},
      {"over the ridge", {5, 25, 20}, {75, 25, 20}, true},
      {"along the ground at its height", {5, 0, 75}, {35, 0, 75}, true},
      {"beside the ridge's end", {5, 5, 75}, {75, 5, 75}, true},
      {"shorter than a unit, from inside the ridge", {40, 5, 20}, {40.5f, 5, 20.5f}, true},
      {"not finite", {5, 25, 20}, {INFINITY, 25, 20}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TerrainLineClear(c.from, c.to), c.clear) << c.name;
}

TEST_F(LineFixture, TerrainLineClearPastBuildings) {
  // The lines run at z 65 and 75, beyond the ridge, so the buildings alone decide. Step 46 is x =
  // 51: the block over x 10..20 counts, the one over x 60..70 does not.
  auto early = Block(15, 65);   // steps 5..15 of a 70-step line from x = 5
  auto late = Block(65, 75);    // steps 55..65: past trunc(70 x 2/3) = 46
  // This block stands off both lines. Passing it as except switches the building test on without
  // excusing a building on the line.
  auto other = Block(15, 5);
  struct Case {
    const char* name;
    float z;
    const Complex* except;
    bool clear;
  };
  const Case cases[] = {
      {"a building in the first two thirds", 65, &other->complex, false},
      {"the except building itself", 65, &early->complex, true},
      {"no except object: terrain only", 65, nullptr, true},
      {"a building in the last third", 75, &other->complex, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TerrainLineClear({5, 5, c.z}, {75, 5, c.z}, c.except), c.clear) << c.name;
  (void)late;
}

// Kinds 3 and 4 both count as water. One land cell is enough to fail, at the start or on the way,
// but a line of no length passes even on land.
TEST_F(LineFixture, WaterLineClear) {
  struct Case {
    const char* name;
    Vec3 from, to;
    bool clear;
  };
  const Case cases[] = {
      {"along the deep row", {5, 0, 75}, {65, 0, 75}, true},
      {"from shallow into deep water", {5, 0, 65}, {5, 0, 75}, true},
      {"onto the land cell in the shallow row", {5, 0, 65}, {79, 0, 65}, false},
      {"starting on land", {5, 0, 5}, {5, 0, 75}, false},
      {"zero length on land", {5, 0, 5}, {5, 0, 5}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(WaterLineClear(c.from, c.to), c.clear) << c.name;
}

TEST(SameCompoundTest, InclusiveBoundsOfTheRectangleThatHoldsB) {
  // Cells 3..5 in x and z: world 30..60; a second one over cells 10..11: 100..120.
  const std::vector<WallGroupRect> rects = {{5, 5, 3, 3}, {11, 11, 10, 10}};
  struct Case {
    const char* name;
    Vec3 a;
    float bx, bz;
    bool same;
  };
  const Case cases[] = {
      {"both inside", {40, 0, 40}, 50, 50, true},
      {"b on the low corner, a on the high one", {60, 0, 60}, 30, 30, true},
      {"a just past the high edge", {60.01f, 0, 40}, 30, 30, false},
      {"b outside every rectangle, a inside", {40, 0, 40}, 29.9f, 40, false},
      {"b in the second rectangle, a in the first", {40, 0, 40}, 110, 110, false},
      {"both in the second", {100, 0, 120}, 110, 110, true},
  };
  for (const Case& c : cases) EXPECT_EQ(SameCompound(c.a, c.bx, c.bz, rects, 10.0f), c.same) << c.name;
}

// A route of cells, linked both ways.
struct Route {
  explicit Route(std::vector<std::pair<int, int>> cells) {
    // The vector gets its full size before an address is taken, because the links point into its
    // storage and growing it later would leave them dangling.
    nodes.resize(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      nodes[i] = PathNode{std::uint8_t(cells[i].first), std::uint8_t(cells[i].second), nullptr, nullptr};
      if (i) nodes[i].prev = &nodes[i - 1], nodes[i - 1].next = &nodes[i];
    }
  }
  std::vector<PathNode> nodes;
};

// Straight means that x or z stays the same past the node, so a steady diagonal does not count.
// The node before may be absent.
TEST(StraightAheadTest, ColumnsRowsAndTurns) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> cells;
    int at;
    bool straight;
  };
  const Case cases[] = {
      {"along a column", {{2, 1}, {2, 2}, {2, 3}, {2, 4}}, 1, true},
      {"along a row", {{1, 5}, {2, 5}, {3, 5}, {4, 5}}, 1, true},
      {"turning after the node", {{2, 1}, {2, 2}, {3, 3}, {4, 3}}, 1, false},
      {"diagonal", {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 1, false},
      {"first node of a column", {{2, 1}, {2, 2}, {2, 3}}, 0, true},
  };
  for (const Case& c : cases) {
    Route r(c.cells);
    EXPECT_EQ(StraightAhead(&r.nodes[std::size_t(c.at)]), c.straight) << c.name;
  }
  EXPECT_FALSE(StraightAhead(nullptr));
}

// Takes over the list and frees it, so the pointer passed in must not be used again.
std::vector<std::pair<float, float>> Points(PathPoint* list) {
  std::vector<std::pair<float, float>> out;
  for (PathPoint* p = list; p; p = p->next) out.emplace_back(p->x, p->z);
  FreePointList(list);
  return out;
}

void ExpectPoints(const std::vector<std::pair<float, float>>& got,
                  const std::vector<std::pair<float, float>>& want, const char* name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 1e-3f) << name << " point " << i;
    EXPECT_NEAR(got[i].second, want[i].second, 1e-3f) << name << " point " << i;
  }
}

TEST(DockingRouteTest, ByTheNearestCandidate) {
  // A home at (1000, 0, 2000) turned a quarter: its x axis is world -z, its z axis
  // world +x. Candidates: ahead (1250, 2000), right (1000, 1800), left (1000, 2200),
  // behind (750, 2000). Entry: x axis x (3 + 20) + z axis x -90 = (910, 1977).
  Mat34 home = {{0, 0, -1, 0, 1, 0, 1, 0, 0, 1000, 0, 2000}};
  const float retrieve[3] = {3.0f, -10.0f, -90.0f};
  struct Case {
    const char* name;
    Vec3 boat;
    int candidate;
    std::vector<std::pair<float, float>> points;
  };
  // The entry lies behind the home. From ahead the route needs two points to get round, 150 to the
  // right and then 200 behind; from either side one, 250 behind; from behind none. In the last
  // case both candidates are 125 and 100 away along the axes, and the lower index wins the tie.
  const Case cases[] = {
      {"ahead", {1400, 0, 2000}, 0, {{1000, 1850}, {800, 2000}, {910, 1977}}},
      {"right", {1000, 0, 1700}, 1, {{750, 2000}, {910, 1977}}},
      {"left", {1000, 0, 2300}, 2, {{750, 2000}, {910, 1977}}},
      {"behind: straight for the entry", {600, 0, 2000}, 3, {{910, 1977}}},
      {"halfway between ahead and right: the first", {1125, 0, 1900}, 0, {{1000, 1850}, {800, 2000}, {910, 1977}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DockingCandidate(home, c.boat), c.candidate) << c.name;
    ExpectPoints(Points(DockingRoute(home, c.boat, retrieve)), c.points, c.name);
  }
}

TEST(HomeRoutesTest, ApproachCornerAndEscape) {
  // The home faces world +z, so the route starts 800 behind it, at 200 - 800 = -600, and ends 20
  // short of it, at 180.
  const Mat34 home = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 100, 5, 200}};
  ExpectPoints(Points(HomeApproachRoute(home, 800)), {{100, -600}, {100, 180}}, "approach");

  // Up column 2, then diagonally away: the curve starts 18 below the centre of (2, 3)
  // and ends 18 to its right.
  Route turn({{2, 2}, {2, 3}, {3, 4}});
  // The cell's centre is (25, 35). The middle point is halfway between the ends, (25 + 43) / 2 =
  // 34 and (17 + 35) / 2 = 26, so the curve cuts the corner.
  ExpectPoints(Points(CornerCurveRoute(&turn.nodes[1], 10.0f)), {{25, 17}, {34, 26}, {43, 35}}, "corner");
  Route straight({{2, 2}, {2, 3}, {2, 4}});
  // No curve is laid where the route runs straight on or the node has no predecessor, so callers
  // have to handle null.
  EXPECT_EQ(CornerCurveRoute(&straight.nodes[1], 10.0f), nullptr);
  EXPECT_EQ(CornerCurveRoute(&turn.nodes[0], 10.0f), nullptr);

  const Mat34 jet = {{0, 0, 1, 0, 1, 0, 1, 0, 0, 10, 50, 20}};  // right +z, forward +x
  // The point lies 150 from the jet, midway between its right and forward axes, so each axis gets
  // about 106.07.
  const float d = 150.0f / std::sqrt(2.0f);
  ExpectPoints(Points(EscapeRoute(jet)), {{10 + d, 20 + d}}, "escape");
}

}  // namespace
