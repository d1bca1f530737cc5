#include <gtest/gtest.h>

#include "screen/core/draw/colour_tables.h"
#include "tests/screen/soft/soft_test_support.h"

namespace {

using namespace softtest;

plat::PaletteEntries Greys() {
  plat::PaletteEntries p{};
  for (int i = 0; i < 256; ++i) p[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  return p;
}

class PaletteTablesTest : public ::testing::Test {
 protected:
  // Leave the tables of the sample palette behind for the other tests.
  void TearDown() override { BuildShadeTables(SamplePaletteEntries()); }
};

TEST_F(PaletteTablesTest, DistinctGreys) {
  BuildShadeTables(Greys());
  // The search stops at the first entry nearer than distance 5: with greys one step
  // apart, an entry one grey below the colour (distance 3) already ends it.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(ShadeTable[63][i], 0) << i;
    EXPECT_EQ(BlendTable[i][i], i == 0 ? 0 : i - 1) << i;
  }
  EXPECT_EQ(ShadeTable[0][255], 251);  // 255 - trunc(255 / 64), then the early stop
  EXPECT_EQ(ShadeTable[31][200], 99);
  EXPECT_EQ(BlendTable[10][21], 14);
}

TEST_F(PaletteTablesTest, SamplePaletteSpotChecks) {
  CurrentColorIndex = 99;
  BuildShadeTables(SamplePaletteEntries());
  EXPECT_EQ(CurrentColorIndex, 0);
  // 2D colours: red, green, blue, white, grey, black, orange, yellow, dark green.
  const std::uint8_t expected2d[9] = {kRed, kGreen, kBlue, kWhite, 216, kBlack, 217, kYellow, 218};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Color2DIndexTable[i], expected2d[i]) << i;
  EXPECT_EQ(ColorEntryIndexTable[10], 35);   // cyan
  EXPECT_EQ(ColorEntryIndexTable[24], kWhite);
  EXPECT_EQ(ColorEntryIndexTable[25], kBlack);
  EXPECT_EQ(ColorEntryIndexTable[2], 229);   // 0xE3C763 is in the palette
  EXPECT_EQ(EffectColorIndexTable[0], kWhite);
  EXPECT_EQ(EffectColorIndexTable[25], 219);  // the first fire colour
  EXPECT_EQ(EffectColorIndexTable[63], kBlack);
  // The texture markers are never the result of a colour search.
  for (int k = 0; k < 64; ++k)
    for (int i = 0; i < 256; ++i) {
      ASSERT_NE(ShadeTable[k][i], kTexelTransparent);
      ASSERT_NE(ShadeTable[k][i], kTexelOwnerColour);
    }
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) ASSERT_LT(BlendTable[a][b], 253);
  // Shading barely moves the cube's colours at the first level and ends in black.
  EXPECT_EQ(ShadeTable[0][kRed], kRed);
  EXPECT_EQ(ShadeTable[63][kRed], kBlack);
  EXPECT_EQ(BlendTable[kBlack][kWhite], 244);  // grey 128 of the ramp
}

// The nearest-colour search against its plain form: entries in order, the first
// closer than a squared distance of 5 ends it, else the first of the closest.
TEST_F(PaletteTablesTest, NearestEntryAsThePlainSearchFindsIt) {
  auto plain = [](const plat::PaletteEntries& p, std::uint32_t rgb, int count) {
    const int r = int((rgb >> 16) & 255), g = int((rgb >> 8) & 255), b = int(rgb & 255);
    long best = 1L << 40;
    int result = 0;
    for (int i = 0; i < count; ++i) {
      const long d = long(r - p[i].red) * (r - p[i].red) + long(g - p[i].green) * (g - p[i].green) +
                     long(b - p[i].blue) * (b - p[i].blue);
      if (d < best) best = d, result = i;
      if (best < 5) break;
    }
    return result;
  };
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  plat::PaletteEntries coarse{};  // few distinct colours, many ties
  for (auto& e : coarse) e = {std::uint8_t(next() % 4 * 85), std::uint8_t(next() % 4 * 85), std::uint8_t(next() % 4 * 85), 0};
  plat::PaletteEntries spread{};
  for (auto& e : spread) e = {std::uint8_t(next()), std::uint8_t(next()), std::uint8_t(next()), 0};
  for (const plat::PaletteEntries& p : {SamplePaletteEntries(), Greys(), coarse, spread})
    for (int count : {0, 1, 9, 236, 253, 256})
      for (int k = 0; k < 300; ++k) {
        const std::uint32_t rgb = k < 256 ? (std::uint32_t(p[k].red) << 16 | std::uint32_t(p[k].green) << 8 | p[k].blue) + (k % 3)
                                          : next() & 0xFFFFFF;
        ASSERT_EQ(NearestPaletteIndex(p.data(), rgb, count), plain(p, rgb, count)) << count << " " << rgb;
      }
}

// The far triangles' one look-up follows both tables it stands for.
TEST_F(PaletteTablesTest, FogShadeTableFollowsTheFogAndShadeTables) {
  auto same = [] {
    for (int k = 0; k < 64; ++k)
      for (int i = 0; i < 256; ++i)
        if (FogShadeTable[k][i] != FogTable[k][ShadeTable[0][i]]) return false;
    return true;
  };
  BuildShadeTables(Greys());
  SetFogColorPacked(0x00804020);
  EXPECT_TRUE(same());
  BuildShadeTables(SamplePaletteEntries());  // a new palette: new shades
  EXPECT_TRUE(same());
  SetFogColorPacked(0x00FFFFFF);  // a new fog colour
  EXPECT_TRUE(same());
}

TEST_F(PaletteTablesTest, TwoDColoursAvoidTheTopEntries) {
  plat::PaletteEntries p = Greys();
  p[10] = {250, 0, 0, 0};
  p[240] = {255, 0, 0, 0};  // exact, but out of reach of the 2D colours
  BuildShadeTables(p);
  EXPECT_EQ(Color2DIndexTable[0], 10);
  EXPECT_EQ(ColorEntryIndexTable[4], 240);  // player colours may use every entry
}

TEST_F(PaletteTablesTest, FogTableIsRebuiltOnlyWhenTheColourChanges) {
  BuildShadeTables(SamplePaletteEntries());
  SetFogColorPacked(0x00FFFFFF);
  const int builds = FogTableBuildCount();
  SetFogColorPacked(0x00FFFFFF);
  EXPECT_EQ(FogTableBuildCount(), builds);
  // White fog: the first row keeps the colours, the last is the fog colour.
  EXPECT_EQ(FogTable[0][kRed], kRed);
  EXPECT_EQ(FogTable[63][kRed], kWhite);
  EXPECT_EQ(FogTable[63][kBlack], kWhite);
  SetFogColorPacked(0x00000000);
  EXPECT_EQ(FogTableBuildCount(), builds + 1);
  EXPECT_EQ(FogTable[63][kWhite], kBlack);
  EXPECT_EQ(FogTable[62][kWhite], 236);  // 97 % of the way: grey 8
}

std::uint32_t Pattern(int b0, int b1, int b2, int b3) {
  return std::uint32_t(b0) | (std::uint32_t(b1) << 8) | (std::uint32_t(b2) << 16) | (std::uint32_t(b3) << 24);
}

TEST_F(PaletteTablesTest, SkyGradientDithersTheEndsOfItsRuns) {
  // Greys 0, 4 and 17 in entries 0..2 and black elsewhere: from black to the
  // horizon grey 64 the 64 solid entries are 0 (3 times), 1 (8 times), 2 (53 times).
  plat::PaletteEntries p{};
  p[1] = {4, 4, 4, 0};
  p[2] = {17, 17, 17, 0};
  BuildShadeTables(p);
  BuildSkyGradient(0, 0, 0, 0x404040);
  const std::uint32_t* odd = SkyGradientTable.odd;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(odd[i], Pattern(0, 0, 0, 0)) << i;  // run of 3: no dither
  EXPECT_EQ(odd[3], Pattern(0, 1, 0, 1));
  EXPECT_EQ(odd[4], Pattern(0, 1, 0, 1));
  for (int i = 5; i < 9; ++i) EXPECT_EQ(odd[i], Pattern(1, 1, 1, 1)) << i;
  EXPECT_EQ(odd[9], Pattern(1, 2, 1, 2));
  EXPECT_EQ(odd[10], Pattern(1, 2, 1, 2));
  for (int i = 11; i < 24; ++i) EXPECT_EQ(odd[i], Pattern(1, 2, 1, 2)) << i;  // 53 / 4 = 13 entries
  for (int i = 24; i < 64; ++i) EXPECT_EQ(odd[i], Pattern(2, 2, 2, 2)) << i;  // the last run has no next
  EXPECT_EQ(SkyGradientTable.even[3], Pattern(1, 0, 1, 0));
  EXPECT_EQ(SkyGradientTable.even[9], Pattern(2, 1, 2, 1));

  // One colour all the way: both tables solid.
  BuildSkyGradient(4, 4, 4, 0x040404);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(SkyGradientTable.odd[i], Pattern(1, 1, 1, 1));
    EXPECT_EQ(SkyGradientTable.even[i], Pattern(1, 1, 1, 1));
  }
}

TEST_F(PaletteTablesTest, SkyGradientIndexGoesFromZenithToHorizon) {
  EXPECT_EQ(SkyGradientIndex(0, 1000, 0), 0);
  EXPECT_EQ(SkyGradientIndex(0, 0, 1000), 63);
  EXPECT_EQ(SkyGradientIndex(0, -1000, 0), 63);  // capped
}

class SkyFillTest : public SoftRasterTest {};

TEST_F(SkyFillTest, FillsTheViewRectangleWithRowPatterns) {
  Open(16, 12, kRed);
  BuildSkyGradient(0, 0, 0, 0x00FFFFFF);
  // A camera looking at the horizon: top corners above it, bottom ones below.
  SkyGradientView view;
  view.left = 2;
  view.top = 1;
  view.right = 13;
  view.bottom = 10;
  DrawSkyGradient(view);
  EXPECT_EQ(Pixel(1, 5), kRed);
  EXPECT_EQ(Pixel(14, 5), kRed);
  EXPECT_EQ(Pixel(5, 0), kRed);
  EXPECT_EQ(Pixel(5, 11), kRed);
  for (int y = 1; y <= 10; ++y)
    for (int x = 2; x <= 13; ++x) ASSERT_NE(Pixel(x, y), kRed) << x << "," << y;
  // The top rows are darker (nearer the zenith colour) than the bottom rows.
  const auto& palette = SoftSamplePalette();
  EXPECT_LT(palette[Pixel(6, 1)] & 255, palette[Pixel(6, 10)] & 255);
}

}  // namespace
