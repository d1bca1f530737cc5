// The fine re-path around the vehicle: the window, the trivial step, a box in the way, a
// blocked goal, and starts or goals that fall outside the local grid.
#include <gtest/gtest.h>

#include "game/players/computer/paths/local_path.h"
#include "tests/players/paths/path_test_map.h"

namespace {

using pathtest::TestMap;

// Shared by the hook and the tests: LocalFixture empties it, so a test must push its boxes after
// constructing the fixture and before calling Find.
std::vector<ModelBox> s_boxes;
void TestBoxes(const ModelBox&, std::vector<ModelBox>* out) { *out = s_boxes; }

struct LocalFixture {
  LocalFixture() : map(std::vector<std::string>(10, "1111111111"), 48.0f) {
    EXPECT_TRUE(map.Build(kPathClassTank));
    g_localObstacleHook = TestBoxes;
    s_boxes.clear();
  }
  // Without this, a later search in the same program would still get its obstacles from TestBoxes.
  ~LocalFixture() { g_localObstacleHook = nullptr; }
  // Copies the points out and frees the list, so callers own nothing; a null route comes back as
  // an empty vector.
  std::vector<Vec3> Find(int nodeX, int nodeY, float vx, float vz) {
    PathNode node{std::uint8_t(nodeX), std::uint8_t(nodeY), nullptr, nullptr};
    PathPoint* r = LocalPathFind(&lp, &node, vx, vz);
    std::vector<Vec3> out;
    for (PathPoint* p = r; p; p = p->next) out.push_back({p->x, 0.0f, p->z});
    FreePointList(r);
    return out;
  }
  TestMap map;
  LocalPathfinder lp;
};

TEST(LocalPathTest, NoRouteCases) {
  struct Case {
    const char* name;
    int nodeX, nodeY;
    float vx, vz;
  };
  // With 48 units to a cell the vehicle at (120, 264) is in cell (2, 5), four and two cells from
  // the first two route cells. The last case uses a route cell that other tests reach, so only the
  // vehicle's position can make it fail.
  const Case cases[] = {
      {"route cell too far", 6, 5, 120, 264},
      {"goal beyond the local grid", 4, 5, 120, 264},
      {"vehicle far outside the map", 3, 5, -1e9f, 264},
  };
  for (const Case& c : cases) {
    LocalFixture f;
    EXPECT_TRUE(f.Find(c.nodeX, c.nodeY, c.vx, c.vz).empty()) << c.name;
  }
  LocalFixture f;
  // Called directly because Find always passes a node.
  EXPECT_EQ(LocalPathFind(&f.lp, nullptr, 120, 264), nullptr);
}

TEST(LocalPathTest, NeighbouringCellsGiveTheGoalCentre) {
  LocalFixture f;
  // Window corner (2, 4) for a step along +x: origin (96, 192); the goal is local (12, 12).
  const std::vector<Vec3> r = f.Find(3, 5, 96 + 11 * 6 + 1, 192 + 12 * 6 + 2);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FLOAT_EQ(r[0].x, 96 + 12 * 6 + 3);
  EXPECT_FLOAT_EQ(r[0].z, 192 + 12 * 6 + 3);
}

TEST(LocalPathTest, RoutesAroundABox) {
  LocalFixture f;
  // The box covers local cells x 9 to 10 and z 6 to 18; the extra unit carries its far edges into
  // cells 10 and 18. It stands across the straight way from local (4, 12) to (12, 12).
  s_boxes.push_back({{96 + 9 * 6, 0, 192 + 6 * 6}, {96 + 10 * 6 + 1, 20, 192 + 18 * 6 + 1}});
  const std::vector<Vec3> r = f.Find(3, 5, 120, 264);
  ASSERT_GE(r.size(), 8u);
  EXPECT_FLOAT_EQ(r.back().x, 171);
  EXPECT_FLOAT_EQ(r.back().z, 267);
  Vec3 prev{120, 0, 264};
  for (const Vec3& p : r) {
    const int lx = int((p.x - 96) / 6), lz = int((p.z - 192) / 6);
    EXPECT_FALSE(lx >= 9 && lx <= 10 && lz >= 6 && lz <= 18) << lx << "," << lz;
    // Points lie at most one local cell of 6 units apart on each axis. The first may be 12 away,
    // as it is measured from the vehicle's own position and not from a cell centre.
    EXPECT_LE(std::fabs(p.x - prev.x), 6.0f + 6.0f * (&p == &r.front()));
    EXPECT_LE(std::fabs(p.z - prev.z), 6.0f + 6.0f * (&p == &r.front()));
    prev = p;
  }
}

TEST(LocalPathTest, BlockedGoalMovesToTheNearestFreeCell) {
  LocalFixture f;
  // The goal's local cell (12, 12) and its right neighbours are blocked.
  s_boxes.push_back({{96 + 12 * 6, 0, 192 + 10 * 6}, {96 + 16 * 6, 20, 192 + 14 * 6}});
  const std::vector<Vec3> r = f.Find(3, 5, 120, 264);
  ASSERT_FALSE(r.empty());
  // Cells (11, 11), (11, 12) and (11, 13) are equally near when a diagonal counts as one step, so
  // the first one scanned wins.
  EXPECT_FLOAT_EQ(r.back().x, 96 + 11 * 6 + 3) << "first strictly nearer cell, x outermost";
  EXPECT_FLOAT_EQ(r.back().z, 192 + 11 * 6 + 3);
}

}  // namespace
