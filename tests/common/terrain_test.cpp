// Terrain heights, normals and surfaces on small synthetic maps; segment hits; the
// water level; damaged cells and the edges of a full-size map.
#include "common/terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/support/map_builder.h"

namespace {

constexpr float kCell = 10.0f;

// Cell (1, 1) of a 4 x 4 map with corner heights h00 10, h10 20, h11 30, h01 14.
MapBuilder SlopedCellMap(std::uint8_t diagonal) {
  MapBuilder b(4, 4, kCell);
  b.SetLevel(1, 1, 10);
  b.SetLevel(2, 1, 20);
  b.SetLevel(2, 2, 30);
  b.SetLevel(1, 2, 14);
  b.SetTile(1, 1, b.AddPlainTile(0, diagonal));
  return b;
}

struct HeightCase {
  std::uint8_t diagonal;
  float fx, fz;
  float expected;
};

TEST(TerrainHeight, PlainCellsFollowTheirTwoTriangles) {
  const HeightCase cases[] = {
      // Diagonal from (x, z) to (x+1, z+1).
      {0, 0.0f, 0.0f, 10.0f},  {0, 1.0f, 0.0f, 20.0f},  {0, 0.999f, 0.999f, 29.98f},
      {0, 0.0f, 0.999f, 13.996f}, {0, 0.5f, 0.5f, 20.0f},  // on the diagonal: both triangles agree
      {0, 0.5f, 0.49f, 19.9f},  {0, 0.49f, 0.5f, 19.84f},  {0, 0.75f, 0.25f, 20.0f},
      // Diagonal from (x+1, z) to (x, z+1).
      {1, 0.0f, 0.0f, 10.0f},  {1, 0.25f, 0.25f, 13.5f}, {1, 0.75f, 0.75f, 23.5f},
      {1, 0.5f, 0.5f, 17.0f},
  };
  for (const HeightCase& c : cases) {
    MapBuilder b = SlopedCellMap(c.diagonal);
    const MapData* map = b.Build();
    const float h = TerrainHeight(map, (1.0f + c.fx) * kCell, (1.0f + c.fz) * kCell);
    EXPECT_NEAR(h, c.expected, 1e-3f) << "diagonal " << int(c.diagonal) << " at " << c.fx << ", " << c.fz;
  }
}

TEST(TerrainHeight, FlatAndSlopedPlainCellsGiveUnitNormals) {
  MapBuilder b(4, 4, kCell);
  b.FillLevels(7);
  // Cell (2, 1) rises by one cell size along x.
  b.SetLevel(3, 1, 17);
  b.SetLevel(3, 2, 17);
  const MapData* map = b.Build();
  Vec3 point{}, normal{};
  std::uint8_t kind = 99;

  EXPECT_FLOAT_EQ(TerrainHeightNormal(map, 5.0f, 5.0f, &kind, &point, &normal), 7.0f);
  EXPECT_FLOAT_EQ(normal.x, 0.0f);
  EXPECT_FLOAT_EQ(normal.y, 1.0f);
  EXPECT_FLOAT_EQ(normal.z, 0.0f);
  EXPECT_EQ(kind, 0);

  for (float fz : {0.2f, 0.8f}) {  // both triangles of the sloped cell
    const float h = TerrainHeightNormal(map, 25.0f, 10.0f + fz * kCell, nullptr, &point, &normal);
    EXPECT_NEAR(h, 12.0f, 1e-4f);
    EXPECT_NEAR(normal.x, -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(normal.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(normal.z, 0.0f, 1e-5f);
    // The point on the triangle is in world coordinates.
    EXPECT_NEAR(point.x, 25.0f, 1e-4f);
    EXPECT_NEAR(point.y, 12.0f, 1e-4f);
    EXPECT_NEAR(point.z, 10.0f + fz * kCell, 1e-4f);
    EXPECT_NEAR(map->lastNormal.x, normal.x, 1e-6f);
  }
}

TEST(TerrainHeight, OutsideTheMapAndBelowTheLowEdge) {
  MapBuilder b(4, 4, kCell);
  b.SetLevel(1, 0, 10);  // cell 0 rises by 10 along x
  b.SetLevel(1, 1, 10);
  const MapData* map = b.Build();
  std::uint8_t kind = 0;

  // Less than a cell below the low edge: cell 0's plane, extended.
  EXPECT_NEAR(TerrainHeight(map, -0.5f * kCell, 2.5f, &kind), -5.0f, 1e-4f);
  EXPECT_EQ(kind, 0);

  const float outside[][2] = {{4 * kCell, 5.0f}, {5.0f, 4 * kCell}, {-kCell, 5.0f},
                              {5.0f, -kCell - 0.1f}, {1e30f, 5.0f}, {-1e30f, 5.0f},
                              {std::numeric_limits<float>::quiet_NaN(), 5.0f},
                              {5.0f, std::numeric_limits<float>::infinity()}};
  for (const auto& p : outside) {
    kind = 0;
    EXPECT_EQ(TerrainHeight(map, p[0], p[1], &kind), kTerrainOutsideHeight) << p[0] << ", " << p[1];
    EXPECT_EQ(kind, kSurfaceOutside);
    EXPECT_EQ(TerrainSurfaceKind(map, p[0], p[1]), kSurfaceOutside);
  }
  // Outside, point and normal are left as they were.
  Vec3 point = {1, 2, 3}, normal = {4, 5, 6};
  EXPECT_EQ(TerrainHeightNormal(map, 50.0f, 5.0f, &kind, &point, &normal), kTerrainOutsideHeight);
  EXPECT_EQ(point.y, 2.0f);
  EXPECT_EQ(normal.y, 5.0f);
}

TEST(TerrainHeight, DamagedCellsGiveNoHeight) {
  MapBuilder b(4, 4, kCell);
  b.SetTile(2, 2, 999);  // beyond the tile entries
  MapData* map = b.Build();
  std::uint8_t kind = 0;
  EXPECT_EQ(TerrainHeight(map, 25.0f, 25.0f, &kind), kTerrainOutsideHeight);
  EXPECT_EQ(kind, kSurfaceOutside);
  EXPECT_EQ(TerrainSurface(map, 25.0f, 25.0f), kSurfaceOutside);
  EXPECT_EQ(TerrainCellFlag(map, 2, 2), 0);
  EXPECT_EQ(TerrainHeight(map, 15.0f, 15.0f), 0.0f);  // its neighbours stay readable

  // A map that claims more cells than the grid holds is read within the grid.
  map->width = 1000;
  map->height = 1000;
  EXPECT_EQ(TerrainHeight(map, 300.0f * kCell, 5.0f), kTerrainOutsideHeight);
  EXPECT_EQ(TerrainHeight(map, 5.0f, 300.0f * kCell), kTerrainOutsideHeight);
  EXPECT_EQ(TerrainHeight(nullptr, 5.0f, 5.0f, &kind), kTerrainOutsideHeight);
}

TEST(TerrainHeight, AFullSizeMapIsReadWithinItsGrid) {
  MapBuilder b(256, 256, kCell);
  b.SetLevel(255, 255, 7);
  b.SetLevel(255, 100, 3);
  b.SetLevel(255, 101, 5);
  const MapData* map = b.Build();
  ASSERT_EQ(map->cellCount, 256 * 256);
  // The last cell's corners beyond the grid take its own level.
  EXPECT_FLOAT_EQ(TerrainHeight(map, 255.5f * kCell, 255.5f * kCell), 7.0f);
  // The last column: its x + 1 corners stay in the column.
  EXPECT_NEAR(TerrainHeight(map, 255.9f * kCell, 100.5f * kCell), 4.0f, 1e-4f);
  EXPECT_EQ(TerrainCellFlag(map, 255, 255), 0);
  const MapCell* cell = nullptr;
  const TileEntry* entry = nullptr;
  float top = 0, corners[4] = {};
  EXPECT_EQ(TerrainCellBelowTop(map, 6.0f, 255, 255, &cell, &entry, &top, corners), 1);
  EXPECT_EQ(top, 7.0f);
  EXPECT_EQ(TerrainHeight(map, 256.0f * kCell, 5.0f), kTerrainOutsideHeight);
}

TEST(TerrainSurface, RegionTreesGiveSurfaceKindsAndTilesTheirTerrainKind) {
  MapBuilder b(4, 4, kCell);
  TileDesc tile;
  tile.kind = 6;
  tile.attribute = 9;
  // Root: fz >= 0.5 goes to a vertical split (fx >= 0.5: kind 2, else kind 3); the rest
  // is kind 1.
  tile.regions = {RegionDesc::Split(0.0f, 0.5f, 1, 2), RegionDesc::Split(kFloatMax, 0.5f, 3, 4),
                  RegionDesc::Leaf(1), RegionDesc::Leaf(2), RegionDesc::Leaf(3)};
  b.SetTile(1, 1, b.AddTile(tile));
  b.SetTile(2, 1, b.AddPlainTile(5));
  TileDesc broken;  // a tree ending in a missing child
  broken.regions = {RegionDesc::Split(0.0f, 0.5f, 1, -1), RegionDesc::Leaf(8)};
  b.SetTile(3, 1, b.AddTile(broken));
  const MapData* map = b.Build();

  struct Case {
    float x, z;
    std::uint8_t kind;
  } cases[] = {{12.0f, 12.0f, 1}, {18.0f, 14.9f, 1}, {14.0f, 16.0f, 3}, {16.0f, 16.0f, 2},
               {15.0f, 15.0f, 2}, {25.0f, 15.0f, 5}, {35.0f, 18.0f, 8}, {35.0f, 12.0f, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(TerrainSurfaceKind(map, c.x, c.z), c.kind) << c.x << ", " << c.z;
    std::uint8_t kind = 99;
    TerrainHeight(map, c.x, c.z, &kind);
    EXPECT_EQ(kind, c.kind) << c.x << ", " << c.z;
  }
  std::uint8_t attribute = 0;
  EXPECT_EQ(TerrainSurface(map, 15.0f, 15.0f, &attribute), 6);
  EXPECT_EQ(attribute, 9);
}

// Cell (1, 1) with flat corners at height 0 and a centre vertex 10 units up: four
// triangles ABE (kind 1), BCE (2), CDE (3), DAE (5), wound so their normals face up.
MapBuilder PyramidMap(std::uint8_t badVertex = 0) {
  MapBuilder b(4, 4, kCell);
  TileDesc tile;
  tile.vertices = {{0, 0, 0}, {kCell, 0, 0}, {kCell, 0, kCell}, {0, 0, kCell}, {5, 0, 5}};
  tile.heights = {2560};
  // A = 0, B = 1, C = 2, D = 3, E = 4.
  tile.regions = {RegionDesc::Split(1.0f, 0.0f, 1, 2),          // fz >= fx: the D side
                  RegionDesc::Split(-1.0f, 1.0f, 3, 4),         // fz >= 1 - fx: CDE, else DAE
                  RegionDesc::Split(-1.0f, 1.0f, 5, 6),         // BCE, else ABE
                  RegionDesc::Leaf(3, 2, 4, 3), RegionDesc::Leaf(5, 3, 4, 0),
                  RegionDesc::Leaf(2, 1, 4, 2), RegionDesc::Leaf(1, 0, 4, badVertex ? badVertex : 1)};
  b.SetTile(1, 1, b.AddTile(tile));
  return b;
}

TEST(TerrainHeight, SubdividedCellsUseTheirTreesTrianglesAndRawNormals) {
  MapBuilder b = PyramidMap();
  MapData* map = b.Build();
  struct Case {
    float fx, fz;
    float height;
    std::uint8_t kind;
  } cases[] = {{0.5f, 0.5f, 10.0f, 3}, {0.5f, 0.25f, 5.0f, 1}, {0.75f, 0.5f, 5.0f, 2},
               {0.5f, 0.75f, 5.0f, 3}, {0.25f, 0.5f, 5.0f, 5}, {0.1f, 0.05f, 1.0f, 1}};
  for (const Case& c : cases) {
    std::uint8_t kind = 99;
    const float h = TerrainHeight(map, (1 + c.fx) * kCell, (1 + c.fz) * kCell, &kind);
    EXPECT_NEAR(h, c.height, 1e-4f) << c.fx << ", " << c.fz;
    EXPECT_EQ(kind, c.kind) << c.fx << ", " << c.fz;
  }
  // The triangle's raw cross product, not a unit vector; the point is its first vertex.
  Vec3 point{}, normal{};
  TerrainHeightNormal(map, 15.0f, 12.5f, nullptr, &point, &normal);
  EXPECT_FLOAT_EQ(normal.x, 0.0f);
  EXPECT_FLOAT_EQ(normal.y, 50.0f);
  EXPECT_FLOAT_EQ(normal.z, -100.0f);
  EXPECT_FLOAT_EQ(point.x, 10.0f);
  EXPECT_FLOAT_EQ(point.z, 10.0f);
  // The extra vertex's height is written into the tile's vertex array.
  EXPECT_FLOAT_EQ(map->tiles[1].vertices[4].y, 10.0f);

  EXPECT_EQ(TerrainCellFlag(map, 1, 1), 1);
  EXPECT_EQ(TerrainCellFlag(map, 2, 1), 0);
  EXPECT_TRUE(map->cellFlags[1 * 256 + 1] & kCellRaised);
}

TEST(TerrainHeight, ATreeNamingAMissingVertexFallsBackToThePlainCell) {
  MapBuilder b = PyramidMap(9);
  const MapData* map = b.Build();
  EXPECT_FLOAT_EQ(TerrainHeight(map, 15.0f, 12.5f), 0.0f);
  EXPECT_NEAR(TerrainHeight(map, 17.5f, 15.0f), 5.0f, 1e-4f);  // BCE still answers
}

// The height alone is TerrainHeight's to the bit, on every kind of cell: both plain
// triangulations on slopes, a subdivided cell, one whose tree names a missing vertex,
// a damaged cell, outside the map and below its low edge; and it leaves the normal of
// the query before in the map.
TEST(TerrainHeightAlone, IsTerrainHeightToTheBitAndLeavesTheLastNormal) {
  MapBuilder plain0 = SlopedCellMap(0), plain1 = SlopedCellMap(1), pyramid = PyramidMap(), broken = PyramidMap(9);
  MapBuilder damaged(4, 4, kCell);
  damaged.SetTile(2, 2, 999);
  const MapData* maps[] = {plain0.Build(), plain1.Build(), pyramid.Build(), broken.Build(), damaged.Build()};
  int compared = 0;
  for (const MapData* map : maps) {
    // A grid of points a little finer than the cells, from beyond the low edge to
    // beyond the high one, off the cell lines.
    for (float z = -12.3f; z < 5 * kCell; z += 0.77f)
      for (float x = -12.1f; x < 5 * kCell; x += 0.73f) {
        const float want = TerrainHeight(map, x, z);
        map->lastNormal = {1.0f, 2.0f, 3.0f};
        const float got = TerrainHeightAlone(map, x, z);
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << x << ", " << z << ": " << got << " against " << want;
        ASSERT_EQ(map->lastNormal.y, 2.0f) << x << ", " << z;
        ++compared;
      }
  }
  EXPECT_GT(compared, 20000);
  EXPECT_EQ(TerrainHeightAlone(nullptr, 5.0f, 5.0f), kTerrainOutsideHeight);
}

TEST(TerrainCellBelowTop, RaisedCellsReachTheirHighestVertex) {
  MapBuilder b = PyramidMap();
  b.SetLevel(3, 3, 4);
  const MapData* map = b.Build();
  const MapCell* cell = nullptr;
  const TileEntry* entry = nullptr;
  float top = -1, corners[4] = {-1, -1, -1, -1};

  EXPECT_EQ(TerrainCellBelowTop(map, 9.0f, 1, 1, &cell, &entry, &top, corners), 1);
  EXPECT_EQ(top, 10.0f);
  EXPECT_EQ(cell, &map->cells[257]);
  EXPECT_EQ(entry, &map->tileEntries[1]);
  EXPECT_EQ(corners[2], 0.0f);

  corners[0] = -1;
  EXPECT_EQ(TerrainCellBelowTop(map, 11.0f, 1, 1, &cell, &entry, &top, corners), 0);
  EXPECT_EQ(corners[0], -1.0f);  // not filled above the top

  EXPECT_EQ(TerrainCellBelowTop(map, 3.0f, 2, 2, &cell, &entry, &top, corners), 1);
  EXPECT_EQ(top, 4.0f);
  EXPECT_EQ(corners[2], 4.0f);
  EXPECT_EQ(TerrainCellBelowTop(map, 4.0f, 2, 2, &cell, &entry, &top, corners), 0);

  cell = nullptr;
  EXPECT_EQ(TerrainCellBelowTop(map, 0.0f, 4, 0, &cell, &entry, &top, corners), 0);
  EXPECT_EQ(TerrainCellBelowTop(map, 0.0f, -1, 0, &cell, &entry, &top, corners), 0);
  EXPECT_EQ(cell, nullptr);
}

TEST(TerrainSegmentHit, FindsTheGroundOrTheWaterSurface) {
  MapBuilder b(4, 4, kCell);
  b.FillLevels(5);
  b.SetLevel(0, 3, 0);  // around corner (0, 3) the ground lies under water
  b.SetLevel(1, 3, 0);
  b.SetLevel(0, 4, 0);
  b.SetLevel(1, 4, 0);
  for (int l = 0; l < 5; ++l) b.altitudes[l] = -20.0f;
  const MapData* map = b.Build();
  const Vec3 down = {0, -1, 0}, up = {0, 1, 0}, east = {1, 0, 0};
  struct Case {
    Vec3 origin, direction;
    float length;
    float expected;
    float tolerance;
  } cases[] = {
      {{15, 20, 15}, down, 30.0f, 15.0f, 1.0f},    // down onto the ground at 5
      {{15, 2, 15}, up, 10.0f, 3.0f, 0.4f},        // up out of the ground
      {{15, 20, 15}, down, 10.0f, 11.0f, 0.0f},    // wholly above: length + 1
      {{15, 2, 15}, east, 10.0f, 11.0f, 0.0f},     // wholly below: length + 1
      {{5, 10, 35}, down, 30.0f, 10.0f, 1.0f},     // stops at the water surface
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(TerrainSegmentHit(map, c.origin, c.direction, c.length, 4), c.expected, c.tolerance)
        << c.origin.x << ", " << c.origin.y << ", " << c.origin.z;
  }
  // More steps bring the answer closer.
  EXPECT_NEAR(TerrainSegmentHit(map, {15, 20, 15}, down, 30.0f, 20), 15.0f, 1e-3f);
  EXPECT_NEAR(TerrainSegmentHit(map, {15, 20, 15}, down, 30.0f, -3), 15.0f, 15.0f);
}

TEST(TerrainBinding, TheWaterLevelIsTheFirstLevelAboveZero) {
  float table[256];
  for (int l = 0; l < 256; ++l) table[l] = float(l) - 10.5f;
  TerrainSetHeightTable(table);
  EXPECT_EQ(TerrainWaterLevel(), 11);
  EXPECT_EQ(TerrainBoundHeightTable(), table);
  float dry[256];
  for (float& h : dry) h = -1.0f;
  TerrainSetHeightTable(dry);  // no level above 0: the previous level stays
  EXPECT_EQ(TerrainWaterLevel(), 11);
  TerrainSetHeightTable(nullptr);
  EXPECT_EQ(TerrainBoundHeightTable(), nullptr);
  EXPECT_EQ(TerrainWaterLevel(), 11);
}

}  // namespace
