#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/screen/soft/soft_test_support.h"

namespace {

using namespace softtest;

struct V {
  float x, y, s = 0, t = 0, depth = 10, invW = 1;
};

class FillerTest : public SoftRasterTest {
 protected:
  void SetUp() override {
    SoftRasterTest::SetUp();
    // A 4x4 picture whose texel (x, y) is kColours[(x + y) % 4].
    texture_ = Texture(Picture8(4, 4, [](int x, int y) { return kColours[(x + y) % 4]; }));
  }
  static constexpr std::uint8_t kColours[4] = {kRed, kGreen, kBlue, kYellow};

  void Textured() {
    RasterEnable(kGlTexture2d);
    SetTextureObject(BmpReaderTextureObject(texture_.get()));
  }
  void Primitive(int mode, std::initializer_list<V> vertices) {
    RasterBegin(mode);
    for (const V& v : vertices) {
      RasterTexCoord(v.s, v.t);
      RasterInvW(v.invW);
      RasterVertex(v.x, v.y, v.depth);
    }
    RasterEnd();
  }
  // The 8x8 square at (0, 0) showing the picture once.
  void Square(float depth = 10) {
    Primitive(kGlQuads, {{0, 0, 0, 0, depth}, {8, 0, 1, 0, depth}, {8, 8, 1, 1, depth}, {0, 8, 0, 1, depth}});
  }
  // Puts three vertices into the list and runs a filler on them, as the device layer does.
  void Direct(void (*filler)(int, int, int, int), V a, V b, V c) {
    ValidateRasterState();
    const V v[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) g_raster.vertices[i] = {v[i].x, v[i].y, v[i].depth, v[i].s, v[i].t, v[i].invW};
    filler(0, 1, 2, 2);
  }
  // Checks the square's 8x8 pixels against texel columns and rows per pixel.
  void ExpectSquare(const int (&map)[8]) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(Pixel(x, y), kColours[(map[x] + map[y]) % 4]) << x << "," << y;
    EXPECT_EQ(Pixel(8, 3), kBlack);
    EXPECT_EQ(Pixel(3, 8), kBlack);
  }
  std::set<std::pair<int, int>> Covered(std::uint8_t background = kBlack) const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < g_display.height; ++y)
      for (int x = 0; x < g_display.width; ++x)
        if (Pixel(x, y) != background) out.insert({x, y});
    return out;
  }

  std::unique_ptr<BmpReader> texture_;
};

// Texel per pixel of the square: affine fillers start half a texel high (nearest
// texel of the rounded coordinate), the perspective filler truncates.
constexpr int kAffineTexels[8] = {0, 1, 1, 2, 2, 3, 3, 0};
constexpr int kPerspectiveTexels[8] = {0, 0, 1, 1, 2, 2, 3, 3};

TEST_F(FillerTest, FlatTriangleCoversPixelsByTheirCentres) {
  CurrentColorIndex = kRed;
  Primitive(kGlTriangles, {{1, 1}, {7, 1}, {1, 7}});
  EXPECT_EQ(g_raster.activeFiller, FillFlatSpans);
  EXPECT_EQ(Rows(kBlack, "#", {kRed}), (std::vector<std::string>{
                                          "................",
                                          ".#####..........",
                                          ".####...........",
                                          ".###............",
                                          ".##.............",
                                          ".#..............",
                                          "................",
                                          "................",
                                          "................",
                                          "................",
                                          "................",
                                          "................",
                                      }));
  // Centres on the left and top edges are drawn, on the right and bottom edges not.
  Clear(kBlack);
  Primitive(kGlQuads, {{2.5f, 2.5f}, {5.5f, 2.5f}, {5.5f, 4.5f}, {2.5f, 4.5f}});
  EXPECT_EQ(Covered(), (std::set<std::pair<int, int>>{{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}));
  // Twice the area below 1: nothing.
  Clear(kBlack);
  Primitive(kGlTriangles, {{1, 1}, {2, 1}, {1, 1.5f}});
  EXPECT_TRUE(Covered().empty());
}

// Side of point (px, py) against the edge a -> b (a above b): negative left of it.
double Side(const V& a, const V& b, double px, double py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

TEST_F(FillerTest, CoverageFollowsTheCentreRuleAndSharedEdgesAreDrawnOnce) {
  Open(24, 20);
  CurrentColorIndex = kWhite;
  std::uint32_t seed = 12345;
  auto next = [&](int range) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % std::uint32_t(range));
  };
  int mismatches = 0;
  for (int round = 0; round < 60; ++round) {
    const V corners[4] = {{next(96) / 4.0f, next(80) / 4.0f}, {next(96) / 4.0f, next(80) / 4.0f},
                          {next(96) / 4.0f, next(80) / 4.0f}, {next(96) / 4.0f, next(80) / 4.0f}};
    std::set<std::pair<int, int>> parts[2];
    for (int half = 0; half < 2; ++half) {
      const V& a = corners[0];
      const V& b = corners[1 + half];
      const V& c = corners[2 + half];
      Clear(kBlack);
      Primitive(kGlTriangles, {a, b, c});
      parts[half] = Covered();
      // The oracle: centres inside by the rule, allowing 1/100 pixel of stepping error.
      V s[3] = {a, b, c};
      std::sort(s, s + 3, [](const V& p, const V& q) { return p.y < q.y; });
      const double area = double(s[1].y - s[0].y) * (s[2].x - s[0].x) - double(s[1].x - s[0].x) * (s[2].y - s[0].y);
      if (std::abs(area) < 1) continue;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
          const double px = x + 0.5, py = y + 0.5;
          if (py < s[0].y || py >= s[2].y) {
            mismatches += parts[half].count({x, y});
            continue;
          }
          const V& u0 = py < s[1].y ? s[0] : s[1];
          const V& u1 = py < s[1].y ? s[1] : s[2];
          const double longSide = Side(s[0], s[2], px, py) / (s[2].y - s[0].y);
          const double shortSide = Side(u0, u1, px, py) / (u1.y - u0.y);
          const double left = area < 0 ? longSide : shortSide, right = area < 0 ? shortSide : longSide;
          const bool inside = left <= 0 && right > 0;
          const bool nearEdge = std::abs(left) < 0.01 || std::abs(right) < 0.01;
          if (inside != bool(parts[half].count({x, y})) && !nearEdge) ++mismatches;
        }
    }
    // Halves on both sides of their shared edge 0-2 never draw a pixel twice.
    const double side1 = Side(corners[0], corners[2], corners[1].x, corners[1].y);
    const double side3 = Side(corners[0], corners[2], corners[3].x, corners[3].y);
    if (side1 * side3 < 0)
      for (const auto& p : parts[0]) ASSERT_EQ(parts[1].count(p), 0u) << "round " << round;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(FillerTest, TexturedFillersMapTheSquare) {
  // Plain: no depth test.
  Textured();
  Square();
  EXPECT_EQ(g_raster.activeFiller, FillPlain);
  ExpectSquare(kAffineTexels);
  // Span path: depth test without the perspective hint.
  Clear(kBlack);
  RasterEnable(kGlDepthTest);
  Square();
  EXPECT_EQ(g_raster.activeFiller, FillTexturedSpans);
  ExpectSquare(kAffineTexels);
  EXPECT_EQ(Depth(3, 3), 10.0f);
  // Depth-tested with the perspective hint: near triangles perspective-correct...
  Clear(kBlack);
  ClearDepthBuffer();
  Hint(kGlPerspectiveCorrectionHint, kGlNicest);
  Square();
  EXPECT_EQ(g_raster.activeFiller, FillDepthTextured);
  ExpectSquare(kPerspectiveTexels);
  // ...and affine with the perspective setting off.
  Clear(kBlack);
  ClearDepthBuffer();
  g_perspectiveOn = false;
  Square();
  ExpectSquare(kAffineTexels);
  // Behind what is there: nothing.
  Clear(kBlack);
  Square(20);
  EXPECT_TRUE(Covered().empty());
}

TEST_F(FillerTest, PerspectiveThresholdFollowsTheDetailScale) {
  SetDetailDistanceScale(0.5f);  // threshold 150
  Textured();
  RasterEnable(kGlDepthTest);
  Hint(kGlPerspectiveCorrectionHint, kGlNicest);
  // Fog rows differ with depth; the texel pattern tells the fillers apart.
  // Perspective texels pair the pixels as 0 0 1 1 ..., affine ones as 0 1 1 2 ...
  auto perspective = [&](float depth) {
    Clear(kBlack);
    ClearDepthBuffer();
    Square(depth);
    const bool pairsFirst = Pixel(0, 0) == Pixel(1, 0), pairsSecond = Pixel(1, 0) == Pixel(2, 0);
    EXPECT_NE(pairsFirst, pairsSecond);
    return pairsFirst;
  };
  EXPECT_TRUE(perspective(140));
  EXPECT_FALSE(perspective(160));
  // Perspective: the middle of a square whose right side is four times farther
  // samples a fifth of the way across, not half-way.
  Clear(kBlack);
  ClearDepthBuffer();
  texture_ = Texture(Picture8(16, 16, [](int x, int) { return x; }));
  SetTextureObject(BmpReaderTextureObject(texture_.get()));
  Primitive(kGlQuads, {{0, 0, 0, 0, 10, 1}, {8, 0, 1, 0, 40, 0.25f}, {8, 8, 1, 1, 40, 0.25f}, {0, 8, 0, 1, 10, 1}});
  EXPECT_EQ(Pixel(4, 4), 3);  // trunc(16 x s) at x 4.5: s = 0.2
}

TEST_F(FillerTest, SpecialTexelsTransparentAndOwnerColour) {
  // Columns: red, transparent, owner colour, green.
  const std::uint8_t columns[4] = {kRed, kTexelTransparent, kTexelOwnerColour, kGreen};
  texture_ = Texture(Picture8(4, 4, [&](int x, int) { return columns[x]; }));
  CurrentColorIndex = kBlue;
  Textured();
  RasterEnable(kGlDepthTest);
  Hint(kGlPerspectiveCorrectionHint, kGlNicest);
  Clear(kWhite);
  Square();  // perspective: pixel columns 0,1 red; 2,3 transparent; 4,5 owner; 6,7 green
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(Pixel(1, y), kRed);
    EXPECT_EQ(Pixel(2, y), kWhite);
    EXPECT_EQ(Depth(2, y), kDepthFar);
    EXPECT_EQ(Pixel(4, y), kBlue);
    EXPECT_EQ(Depth(4, y), 10.0f);
    EXPECT_EQ(Pixel(7, y), kGreen);
  }
  // The span path leaves the owner colour texel as it is.
  Clear(kWhite);
  ClearDepthBuffer();
  Hint(kGlPerspectiveCorrectionHint, kGlFastest);
  Square();
  EXPECT_EQ(g_raster.activeFiller, FillTexturedSpans);
  EXPECT_EQ(Pixel(2, 1), kWhite);                  // affine column 1: transparent
  EXPECT_EQ(Pixel(4, 1), kTexelOwnerColour);       // affine column 2
  // A texture coordinate of 1.25 on a 64-texel picture samples column 16.
  texture_ = Texture(Picture8(64, 4, [](int x, int) { return x; }));
  SetTextureObject(BmpReaderTextureObject(texture_.get()));
  Hint(kGlPerspectiveCorrectionHint, kGlNicest);
  ClearDepthBuffer();
  const float s = 1.25f - 0.5f / 64;  // the pixel centre of column 0
  Primitive(kGlQuads, {{0, 0, s, 0, 5}, {1, 0, s + 1.0f / 64, 0, 5}, {1, 4, s + 1.0f / 64, 1, 5}, {0, 4, s, 1, 5}});
  EXPECT_EQ(Pixel(0, 1), 16);
}

TEST_F(FillerTest, TranslucentMixesAndNeverWritesDepth) {
  texture_ = Texture(Picture8(4, 4, [](int, int) { return kWhite; }));
  Textured();
  SetConstantIndex(kWhite);
  g_depthBuffer.depth[std::size_t(2) * g_depthBuffer.width + 2] = 5.0f;  // something nearer at (2, 2)
  LockSurface();
  Direct(FillTranslucent, {0, 0, 0, 0}, {8, 0, 1, 0}, {0, 8, 0, 1});
  UnlockSurface();
  // Half black, a quarter white constant, a quarter white texel: grey 128.
  EXPECT_EQ(Pixel(1, 1), 244);
  EXPECT_EQ(Pixel(2, 2), kBlack);
  EXPECT_EQ(Depth(1, 1), kDepthFar);
  // Unlocked: nothing is drawn.
  Clear(kBlack);
  Direct(FillTranslucent, {0, 0, 0, 0}, {8, 0, 1, 0}, {0, 8, 0, 1});
  EXPECT_TRUE(Covered().empty());
}

TEST_F(FillerTest, FlatSpansTestDepthAndFogOnTheSpanPath) {
  RasterEnable(kGlDepthTest);
  CurrentColorIndex = kRed;
  Primitive(kGlTriangles, {{0, 0, 0, 0, 50}, {8, 0, 0, 0, 50}, {0, 8, 0, 0, 50}});
  CurrentColorIndex = kGreen;
  Primitive(kGlTriangles, {{0, 0, 0, 0, 60}, {8, 0, 0, 0, 60}, {0, 8, 0, 0, 60}});
  EXPECT_EQ(Pixel(1, 1), kRed);
  Primitive(kGlTriangles, {{0, 0, 0, 0, 40}, {8, 0, 0, 0, 40}, {0, 8, 0, 0, 40}});
  EXPECT_EQ(Pixel(1, 1), kGreen);
  EXPECT_EQ(Depth(1, 1), 40.0f);
  // Fog on the span path needs the fog hint; far pixels take the fog colour.
  SetFogColorPacked(0x00FFFFFF);
  RasterEnable(kGlFog);
  Hint(kGlFogHint, kGlNicest);
  ClearDepthBuffer();
  CurrentColorIndex = kRed;
  Primitive(kGlTriangles, {{0, 0, 0, 0, 1000}, {8, 0, 0, 0, 1000}, {0, 8, 0, 0, 1000}});
  EXPECT_EQ(Pixel(1, 1), 252);  // red 97 % of the way to white: grey 248
  // Fogged texels of the fast filler: the same.
  Clear(kBlack);
  ClearDepthBuffer();
  Textured();
  Hint(kGlPerspectiveCorrectionHint, kGlNicest);
  Square(1000);
  EXPECT_EQ(g_raster.activeFiller, FillDepthTextured);
  EXPECT_EQ(Pixel(1, 1), 252);
}

TEST_F(FillerTest, FillerChoice) {
  struct Case {
    bool texture, depth, fog;
    int perspectiveHint, fogHint;
    TriangleFiller expected;
  } cases[] = {
      {false, true, true, kGlNicest, kGlNicest, FillFlatSpans},
      {true, true, false, kGlNicest, kGlDontCare, FillDepthTextured},
      {true, true, false, kGlFastest, kGlDontCare, FillTexturedSpans},
      {true, false, false, kGlNicest, kGlNicest, FillPlain},
      {true, true, true, kGlNicest, kGlNicest, FillDepthTextured},
      {true, true, true, kGlNicest, kGlFastest, FillPlain},
      {true, false, true, kGlNicest, kGlNicest, FillPlain},
  };
  for (const Case& c : cases) {
    ResetRasterState();
    if (c.texture) Textured();
    RasterSetCap(kGlDepthTest, c.depth);
    RasterSetCap(kGlFog, c.fog);
    Hint(kGlPerspectiveCorrectionHint, c.perspectiveHint);
    Hint(kGlFogHint, c.fogHint);
    ValidateRasterState();
    EXPECT_EQ(g_raster.activeFiller, c.expected) << c.texture << c.depth << c.fog << c.perspectiveHint << c.fogHint;
  }
  // Without a picture the texture draws flat; another filter mode draws nothing.
  ResetRasterState();
  RasterEnable(kGlTexture2d);
  ValidateRasterState();
  EXPECT_EQ(g_raster.activeFiller, FillFlatSpans);
  Textured();
  BmpReaderTextureObject(texture_.get())->magFilter = 9729;
  ValidateRasterState();
  EXPECT_EQ(g_raster.activeFiller, nullptr);
}

TEST_F(FillerTest, TrianglesReachingOffTheSurfaceAreCut) {
  CurrentColorIndex = kRed;
  RasterEnable(kGlDepthTest);
  Primitive(kGlTriangles, {{-50, -40}, {300, 5}, {8, 900}});
  Textured();
  Primitive(kGlTriangles, {{-1e9f, -3}, {1e9f, 2}, {5, 1e9f}});
  Hint(kGlPerspectiveCorrectionHint, kGlNicest);
  g_perspectiveOn = false;
  Primitive(kGlTriangles, {{-1e30f, -1e30f, 1e20f, -1e20f}, {1e30f, 0, 0, 0}, {0, 1e30f, 3e9f, 0}});
  RasterDisable(kGlDepthTest);
  Primitive(kGlTriangles, {{-20, -20, 0, 0}, {40, -20, 1e12f, 0}, {-20, 40, 0, -1e12f}});
  SUCCEED();  // the sanitizers check that nothing was written outside
}

TEST_F(FillerTest, QuadPlainDrawsTheMapPieces) {
  Textured();
  ValidateRasterState();
  const QuadVertex quad[4] = {{0, 0, 1, 0, 0}, {8, 0, 1, 1, 0}, {8, 8, 1, 1, 1}, {0, 8, 1, 0, 1}};
  g_lowResolution = true;  // not halved
  DrawQuadPlain(quad);
  g_lowResolution = false;
  ExpectSquare(kAffineTexels);
}

}  // namespace
