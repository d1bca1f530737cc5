/*
 * Checks what happens between RasterBegin and RasterEnd: how vertices are stored, which triangles
 * reach the filler, how errors are kept and which pixels lines set. Triangle tests swap the active
 * filler for one that records vertex indices, so culling and splitting are seen without any
 * drawing. The other tests read g_raster or the surface directly.
 */
#include <gtest/gtest.h>

#include <array>

#include "tests/screen/soft/soft_test_support.h"

namespace {

using namespace softtest;

// Global because a filler is a plain function pointer and cannot carry a reference to the fixture.
std::vector<std::array<int, 3>> g_filled;
void RecordFiller(int a, int b, int c, int) { g_filled.push_back({a, b, c}); }

class RasteriserTest : public SoftRasterTest {
 protected:
  // Draws a primitive with a filler that only records the triangles it is given.
  std::vector<std::array<int, 3>> Record(int mode, std::initializer_list<std::array<float, 2>> points) {
    g_filled.clear();
    RasterBegin(mode);
    // Set after RasterBegin so that a filler chosen there does not replace the recorder.
    g_raster.activeFiller = RecordFiller;
    for (auto p : points) RasterVertex(p[0], p[1], 10);
    RasterEnd();
    return g_filled;
  }
};

TEST_F(RasteriserTest, FacingAndQuadSplit) {
  EXPECT_TRUE(Record(kGlTriangles, {{0, 0}, {4, 4}, {8, 8}}).empty());  // collinear
  // Without culling both windings are drawn; only the triangle without area is dropped.
  EXPECT_EQ(Record(kGlTriangles, {{0, 0}, {0, 8}, {8, 0}}).size(), 1u);
  EXPECT_EQ(Record(kGlTriangles, {{0, 0}, {8, 0}, {0, 8}}).size(), 1u);
  RasterEnable(kGlCullFace);
  // A negative cross product (y pointing down) is a back face.
  EXPECT_EQ(Record(kGlTriangles, {{0, 0}, {8, 0}, {0, 8}}).size(), 1u);
  // The cross product of the two edges from the first vertex is 0 * 0 - 8 * 8 = -64; the order
  // used just before gives +64.
  EXPECT_TRUE(Record(kGlTriangles, {{0, 0}, {0, 8}, {8, 0}}).empty());  // back face
  EXPECT_TRUE(Record(kGlTriangles, {{0, 0}, {4, 4}, {8, 8}}).empty());
  auto quad = Record(kGlQuads, {{0, 0}, {8, 0}, {8, 8}, {0, 8}});
  ASSERT_EQ(quad.size(), 2u);
  // The quad is cut along the diagonal from vertex 1 to 3, and both halves keep its winding, so
  // they face the same way.
  EXPECT_EQ(quad[0], (std::array<int, 3>{0, 1, 3}));
  EXPECT_EQ(quad[1], (std::array<int, 3>{1, 2, 3}));
  EXPECT_TRUE(Record(kGlQuads, {{0, 0}, {0, 8}, {8, 8}, {8, 0}}).empty());
  // Nothing may be drawn, although vertices 0, 3 and 4 taken alone would face the front: 8 * 4 - 0
  // * 4 = 32.
  EXPECT_TRUE(Record(kGlPolygon, {{0, 0}, {0, 8}, {8, 8}, {8, 0}, {4, 4}}).empty());
}

TEST_F(RasteriserTest, KeepsTheFirstError) {
  RasterBegin(2);
  EXPECT_EQ(g_raster.error, kGlInvalidEnum);
  RasterEnd();  // nothing open: would be an invalid operation
  EXPECT_EQ(g_raster.error, kGlInvalidEnum);
  // The stored error blocks later ones, so it has to be cleared before the next case can show its
  // own.
  ResetRasterState();
  RasterEnd();
  EXPECT_EQ(g_raster.error, kGlInvalidOperation);
  ResetRasterState();
  Hint(kGlFogHint, 7);
  EXPECT_EQ(g_raster.error, kGlInvalidEnum);
  // A rejected hint value leaves the setting as it was.
  EXPECT_EQ(g_raster.fogHint, kGlDontCare);
}

TEST_F(RasteriserTest, VerticesAreClampedHalvedAndNeverOverflowTheList) {
  RasterBegin(kGlTriangles);
  // Texture coordinate and invW are current values, set once and copied into each vertex that
  // follows, as the third one shows below.
  RasterTexCoord(0.25f, 0.5f);
  RasterInvW(0.5f);
  RasterVertex(1, 2, 0.2f);
  RasterVertex(1, 2, 5000);
  // Halving happens as a vertex is added, so the flag affects only this one: (100, 60) is stored
  // as (50, 30).
  g_lowResolution = true;
  RasterVertex(100, 60, 10);
  g_lowResolution = false;
  EXPECT_EQ(g_raster.vertices[0].depth, 1.0f);
  EXPECT_EQ(g_raster.vertices[1].depth, 1000.0f);
  EXPECT_EQ(g_raster.vertices[2].x, 50.0f);
  EXPECT_EQ(g_raster.vertices[2].y, 30.0f);
  EXPECT_EQ(g_raster.vertices[2].s, 0.25f);
  EXPECT_EQ(g_raster.vertices[2].invW, 0.5f);
  for (int i = 0; i < 1000; ++i) RasterVertex(1, 1, 1);
  // Vertices beyond the limit are dropped and the count stops there.
  EXPECT_EQ(g_raster.count, kRasterMaxVertices);
  RasterEnd();
}

TEST_F(RasteriserTest, Lines) {
  CurrentColorIndex = kRed;
  RasterBegin(kGlLines);
  RasterVertex(0, 0, 1);
  RasterVertex(3, 1, 1);
  RasterVertex(5, 5, 1);  // zero length
  // With the fractions dropped both ends are pixel (5, 5), so the line has no length and sets
  // nothing.
  RasterVertex(5.7f, 5.2f, 1);
  RasterVertex(14, 10, 1);  // runs off the surface
  RasterVertex(40, 10, 1);
  RasterVertex(2, 2, 1);  // odd last vertex
  RasterEnd();
  EXPECT_EQ(Rows(kBlack, "#", {kRed}), (std::vector<std::string>{
                                          "##..............",
                                          "..#.............",
                                          "................",
                                          "................",
                                          "................",
                                          "................",
                                          "................",
                                          "................",
                                          "................",
                                          "................",
                                          "..............##",
                                          "................",
                                      }));
  // The line (0,0)-(3,1) sets (0,0), (1,0), (2,1).
  Clear(kBlack);
  // The same slope three rows lower: y rises by 1/3 per column, so it rounds to 3, 3 and 4. The
  // end point itself is left out, hence black at (3, 4).
  RasterBegin(kGlLines);
  RasterVertex(0, 3, 1);
  RasterVertex(3, 4, 1);
  RasterEnd();
  EXPECT_EQ(Pixel(0, 3), kRed);
  EXPECT_EQ(Pixel(1, 3), kRed);
  EXPECT_EQ(Pixel(2, 4), kRed);
  EXPECT_EQ(Pixel(3, 4), kBlack);
}

}  // namespace
