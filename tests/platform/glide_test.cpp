/*
 * Draws small shapes through plat::Glide and compares single 16-bit colour and depth values, or
 * whole buffers, with what the modes in force should give. The library keeps its state between
 * calls, so GlideTest opens a 320x200 board before each of its tests, sets a plain state over a
 * blue clear and shuts down afterwards; the GlideBoard tests open boards themselves. Test
 * controls, set through SetTestControls, make the board fail, change its make-up or choose the
 * rasteriser. The two long comparisons draw the same triangles with the reference pipeline first
 * and then with each available rasteriser build, and expect equal buffers.
 */
#include "platform/glide/glide.h"

#include "bench/graphics/glide_scene.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace G = plat::Glide;

// Takes depth as w and texture coordinates as plain s and t, and stores them as the library wants
// them: divided by w, next to 1/w. With w 2 and s 256, oow is 0.5 and the stored s is 128. w must
// not be 0.
G::Vertex V(float x, float y, float w = 2.0f, float r = 255, float g = 0, float b = 0, float a = 128, float s = 0,
            float t = 0) {
  G::Vertex v{};
  v.x = x, v.y = y, v.r = r, v.g = g, v.b = b, v.a = a;
  v.oow = 1.0f / w;
  v.tmu[0] = {s * v.oow, t * v.oow, v.oow};
  return v;
}

// A board opened at 320x200 drawing into the back buffer, with a plain state.
class GlideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The controls are global, so a failure or rasteriser choice from an earlier test is wiped
    // before the library starts.
    G::SetTestControls({});
    G::Init();
    ASSERT_TRUE(G::WinOpen(nullptr, G::kRes320x200, G::kRefresh60Hz, G::kColorArgb, G::kOriginUpperLeft, 2, 1));
    G::RenderBuffer(G::kBufferBack);
    PlainState();
    // The blue clear reads back as 0x001F with depth 0xFFFF. Many tests take these two values as
    // the sign that nothing was drawn at a pixel.
    G::BufferClear(0x000000FF, 0, 0xFFFF);
  }
  // Recording is switched off before the log is emptied, so neither the setting nor old calls
  // reach the next test.
  void TearDown() override {
    G::SetRecording(false);
    G::ClearRecording();
    G::Shutdown();
  }
  // The state each pipeline case starts from: no blending, fog, culling or chroma key, a depth
  // test that passes everything, and the vertex colour as output. A mode that a new case changes
  // has to be put back here, or it stays in force for the cases after it.
  static void PlainState() {
    G::DepthBufferMode(G::kDepthWBuffer);
    G::DepthBufferFunction(G::kCmpAlways);
    G::DepthMask(true);
    G::DepthBiasLevel(0);
    G::CullMode(G::kCullOff);
    G::AlphaBlendFunction(G::kBlendOne, G::kBlendZero, G::kBlendZero, G::kBlendZero);
    G::ChromakeyMode(G::kChromaOff);
    G::FogMode(G::kFogOff);
    G::AlphaControlsIteratedLighting(false);
    G::ConstantColorValue(0);
    G::ColorCombineForm(G::kColorFormIterated);
    G::AlphaSource(G::kAlphaSourceConstant);
    G::TexCombineFunction(0, G::kTexCombineDecal);
    G::TexFilterMode(0, G::kFilterPoint, G::kFilterPoint);
    G::TexClampMode(0, G::kClampWrap, G::kClampWrap);
    G::TexMipMapMode(0, G::kMipMapNearest, false);
  }
  // An 8x8 texture of one texel value, downloaded at `start` and made the source.
  static void UniformTexture(int format, std::uint16_t texel, std::uint32_t start = 0) {
    // Four levels, 8x8, 4x4, 2x2 and 1x1, make 64 + 16 + 4 + 1 = 85 texels. The vector is gone
    // when this returns, which is fine because drawing reads the downloaded copy in texture memory
    // and not the caller's texels.
    std::vector<std::uint16_t> texels(64 + 16 + 4 + 1, texel);
    // Level numbers count down from 256 texels: 0 is 256 wide, and 5 is 256 >> 5 = 8 wide. The
    // smallest level comes first in the structure.
    G::TexInfo info{G::kLod1, 5, G::kAspect1x1, format, texels.data()};
    G::TexDownloadMipMap(0, start, G::kEvenOddBoth, &info);
    G::TexSource(0, start, G::kEvenOddBoth, &info);
  }
  // A 16x16 square at the origin at depth w.
  static void Square(float w, float r = 255, float g = 0, float b = 0, float a = 128) {
    // Texture coordinates run from 0 to 256 over the whole texture whatever its size, so the 8x8
    // texture spans the 16 pixels once. Both triangles go round the same way and share the
    // diagonal from v0 to v2.
    G::Vertex v0 = V(0, 0, w, r, g, b, a, 0, 0), v1 = V(16, 0, w, r, g, b, a, 256, 0),
              v2 = V(16, 16, w, r, g, b, a, 256, 256), v3 = V(0, 16, w, r, g, b, a, 0, 256);
    G::DrawTriangle(&v0, &v1, &v2);
    G::DrawTriangle(&v0, &v2, &v3);
  }
  // Reads the back buffer with a fixed row length of 320, so this and Depth only suit a board
  // opened at 320 pixels wide. Drawing sent to the front buffer does not show here.
  static std::uint16_t Pixel(int x, int y) { return G::BackBuffer()[y * 320 + x]; }
  static std::uint16_t Depth(int x, int y) { return G::DepthBuffer()[y * 320 + x]; }
};

// One square drawn under one set of modes. setup runs after the plain state and the clear, w is
// the depth of the whole square, and color and depth are what pixel (5, 5) must hold afterwards. A
// dropped fragment is expected to leave both buffers as they were cleared.
struct PipelineCase {
  const char* name;
  std::function<void()> setup;
  float w;
  std::uint16_t color;
  std::uint16_t depth;
};

// The expected depths hold the exponent of w in the top four bits and the first 12 bits of its
// fraction below: w 2 gives 0x1000, 8 gives 0x3000, 32 gives 0x5000 and 256 gives 0x8000.
TEST_F(GlideTest, PipelineCases) {
  // Fog grows in a line from nearW to farW. For w 8 between 4 and 16 it is (8 - 4) / (16 - 4), a
  // third of the way from red to white: green 21 of 63 and blue 10 of 31, which is the 0xFAAA
  // expected below.
  auto fog = [](float nearW, float farW) {
    // Static, so the table outlives this call and is still there when the square is drawn.
    static std::uint8_t table[64];
    G::FogGenerateLinear(table, nearW, farW);
    G::FogTableSet(table);
    G::FogColorValue(0x00FFFFFF);
    G::FogMode(G::kFogWithTable);
  };
  // Clears colour as well as depth, so the blue is given again and a fragment that fails the test
  // still leaves 0x001F. With depth 0x0FF5 stored, a square at w 2 (0x1000) would fail
  // less-or-equal, but a bias of -16 makes it 0x0FF0 and it passes.
  auto clearDepth = [](std::uint16_t d) { G::BufferClear(0x000000FF, 0, d); };
  const PipelineCase cases[] = {
      // Colour combine forms (vertex colour red, alpha 128).
      {"constant", [] { G::ColorCombineForm(G::kColorFormConstant), G::ConstantColorValue(0x0000FF00); }, 2, 0x07E0,
       0x1000},
      {"iterated", [] {}, 2, 0xF800, 0x1000},
      {"texture", [] { UniformTexture(G::kTexRgb565, 0xF81F), G::ColorCombineForm(G::kColorFormTexture); }, 2, 0xF81F,
       0x1000},
      {"texture x constant",
       [] {
         UniformTexture(G::kTexRgb565, 0xFFFF), G::ColorCombineForm(G::kColorFormTextureTimesConstant);
         // White times 0x80 leaves 128 in each channel; cut to 5, 6 and 5 bits that is 16, 32 and
         // 16, or 0x8410.
         G::ConstantColorValue(0x00808080);
       },
       2, 0x8410, 0x1000},
      {"texture x iterated",
       [] { UniformTexture(G::kTexRgb565, 0xFFFF), G::ColorCombineForm(G::kColorFormTextureTimesIterated); }, 2,
       0xF800, 0x1000},
      {"text combine: texel x constant",
       [] {
         UniformTexture(G::kTexRgb565, 0xFFFF);
         // The other input, the texel, is scaled by the local one, the constant. This must give
         // the same 0x8410 as the ready-made form in the case before the last.
         G::ColorCombine(G::kCombineFuncScaleOther, G::kCombineFactorLocal, G::kCombineLocalConstant,
                         G::kCombineOtherTexture, false);
         G::ConstantColorValue(0x00808080);
       },
       2, 0x8410, 0x1000},
      // Alpha forms over the blue clear with source-alpha blending.
      {"iterated alpha",
       [] {
         // The vertex alpha 128 weighs red over blue: red keeps 128, which is 16 in five bits, and
         // blue keeps 127, which is 15. Together they are 0x800F.
         G::AlphaCombine(G::kCombineFuncLocal, G::kCombineFactorZero, G::kCombineLocalIterated,
                         G::kCombineOtherConstant, false);
         G::AlphaBlendFunction(G::kBlendSrcAlpha, G::kBlendOneMinusSrcAlpha, 0, 0);
       },
       2, 0x800F, 0x1000},
      {"constant alpha",
       [] {
         G::AlphaCombine(G::kCombineFuncLocal, G::kCombineFactorOne, G::kCombineLocalConstant,
                         G::kCombineOtherConstant, false);
         // Alpha comes from the top byte, 0x40: red 64 becomes 8 and the blue left over, 191,
         // becomes 23, giving 0x4017.
         G::ConstantColorValue(0x40000000);
         G::AlphaBlendFunction(G::kBlendSrcAlpha, G::kBlendOneMinusSrcAlpha, 0, 0);
       },
       2, 0x4017, 0x1000},
      {"texel alpha x (1 - constant alpha)",
       [] {
         UniformTexture(G::kTexArgb4444, 0xFFFF);
         // The alpha is the texel's 255 scaled by one minus the constant 128, so 127. Red then
         // becomes 15 and blue 16, or 0x7810, the mirror of the vertex alpha case. The colour is
         // still the vertex red, since only the alpha unit is changed here.
         G::AlphaCombine(G::kCombineFuncScaleOther, G::kCombineFactorOneMinusLocalAlpha, G::kCombineLocalConstant,
                         G::kCombineOtherTexture, false);
         G::ConstantColorValue(0x80000000);
         G::AlphaBlendFunction(G::kBlendSrcAlpha, G::kBlendOneMinusSrcAlpha, 0, 0);
       },
       2, 0x7810, 0x1000},
      // Chroma key on the texel colour.
      {"chroma key black drops a black texel",
       [] {
         UniformTexture(G::kTexRgb565, 0x0000), G::ColorCombineForm(G::kColorFormTexture);
         // A keyed texel drops the whole fragment: the expected depth stays at the cleared 0xFFFF
         // too, not just the colour.
         G::ChromakeyMode(G::kChromaOn), G::ChromakeyValue(0);
       },
       2, 0x001F, 0xFFFF},
      {"chroma key black keeps a yellow texel",
       [] {
         UniformTexture(G::kTexRgb565, 0xFFE0), G::ColorCombineForm(G::kColorFormTexture);
         G::ChromakeyMode(G::kChromaOn), G::ChromakeyValue(0);
       },
       2, 0xFFE0, 0x1000},
      {"chroma key yellow drops a yellow texel",
       [] {
         UniformTexture(G::kTexRgb565, 0xFFE0), G::ColorCombineForm(G::kColorFormTexture);
         // The key is given with 8 bits a channel while the texel has 5, 6 and 5. 0xFFE0 has red
         // and green at their top values, so it has to match 0x00FFFF00.
         G::ChromakeyMode(G::kChromaOn), G::ChromakeyValue(0x00FFFF00);
       },
       2, 0x001F, 0xFFFF},
      {"chroma key yellow keeps a black texel",
       [] {
         UniformTexture(G::kTexRgb565, 0x0000), G::ColorCombineForm(G::kColorFormTexture);
         G::ChromakeyMode(G::kChromaOn), G::ChromakeyValue(0x00FFFF00);
       },
       2, 0x0000, 0x1000},
      {"chroma key off draws black",
       [] { UniformTexture(G::kTexRgb565, 0x0000), G::ColorCombineForm(G::kColorFormTexture); }, 2, 0x0000, 0x1000},
      // Alpha-controlled lighting: texels with the alpha bit take the constant colour.
      {"lighting, texel alpha bit set",
       [] {
         UniformTexture(G::kTexArgb1555, 0xFFFF), G::ColorCombineForm(G::kColorFormTextureTimesIterated);
         // The top bit of 0xFFFF is the alpha bit, so the constant green takes the place of the
         // vertex red and the white texel shows it unchanged.
         G::AlphaControlsIteratedLighting(true), G::ConstantColorValue(0x0000FF00);
       },
       2, 0x07E0, 0x1000},
      {"lighting, texel alpha bit clear",
       [] {
         // 0x7FFF is the same white with the alpha bit clear, so the vertex red stays in use.
         UniformTexture(G::kTexArgb1555, 0x7FFF), G::ColorCombineForm(G::kColorFormTextureTimesIterated);
         G::AlphaControlsIteratedLighting(true), G::ConstantColorValue(0x0000FF00);
       },
       2, 0xF800, 0x1000},
      // Fog from 4 to 16 towards white.
      {"fog below near", [&] { fog(4, 16); }, 2, 0xF800, 0x1000},
      {"fog between", [&] { fog(4, 16); }, 8, 0xFAAA, 0x3000},
      {"fog beyond far", [&] { fog(4, 16); }, 32, 0xFFFF, 0x5000},
      // Depth: compares, bias, compare-to-bias, mask.
      {"less-or-equal passes on equal", [&] { clearDepth(0x1000), G::DepthBufferFunction(G::kCmpLessEqual); }, 2,
       0xF800, 0x1000},
      {"less-or-equal fails behind", [&] { clearDepth(0x0FFF), G::DepthBufferFunction(G::kCmpLessEqual); }, 2,
       0x001F, 0x0FFF},
      {"always passes behind", [&] { clearDepth(0x0000); }, 2, 0xF800, 0x1000},
      {"bias brings a fragment forward",
       [&] { clearDepth(0x0FF5), G::DepthBufferFunction(G::kCmpLessEqual), G::DepthBiasLevel(-16); }, 2, 0xF800,
       0x0FF0},
      {"bias saturates at the far end",
       [&] { clearDepth(0xFFFF), G::DepthBufferFunction(G::kCmpLessEqual), G::DepthBiasLevel(0x7FFF); }, 256,
       0xF800, 0xFFFF},
      {"compare-to-bias fails",
       [&] {
         clearDepth(0x1FFF), G::DepthBufferFunction(G::kCmpLessEqual);
         // In this mode the bias itself is compared, not the square's depth. 0x2000 is behind the
         // stored 0x1FFF and fails, though the square's own 0x1000 would have passed.
         G::DepthBufferMode(G::kDepthWBufferCompareToBias), G::DepthBiasLevel(0x2000);
       },
       2, 0x001F, 0x1FFF},
      {"compare-to-bias passes and stores the bias",
       [&] {
         clearDepth(0xB000), G::DepthBufferFunction(G::kCmpLessEqual);
         // 0xA000 is in front of 0xB000, so the square is drawn, and the bias is also what the
         // depth buffer receives.
         G::DepthBufferMode(G::kDepthWBufferCompareToBias), G::DepthBiasLevel(0xA000);
       },
       2, 0xF800, 0xA000},
      {"mask off keeps the depth", [] { G::DepthMask(false); }, 2, 0xF800, 0xFFFF},
  };
  for (const PipelineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The order matters: the clear comes after the plain state and before setup, because some
    // setups clear again with a depth of their own.
    PlainState();
    G::BufferClear(0x000000FF, 0, 0xFFFF);
    c.setup();
    Square(c.w);
    EXPECT_EQ(Pixel(5, 5), c.color) << std::hex << Pixel(5, 5);
    EXPECT_EQ(Depth(5, 5), c.depth) << std::hex << Depth(5, 5);
    // The right and bottom edges are left out, so the square covers 0 to 15 and its far corner at
    // (16, 16) is still blue.
    EXPECT_EQ(Pixel(16, 16), 0x001F) << "the square covers 16x16 pixels only";
  }
}

TEST_F(GlideTest, DepthCalibrationReadBackIsTheIdentity) {
  G::DepthBufferFunction(G::kCmpAlways);
  int mismatches = 0;
  for (std::uint32_t i = 0; i < 4096; ++i) {
    // Builds w from its float bits: 0x7F000 << 11 is 1.0, and i fills the top 12 bits of the
    // fraction. So w runs from 1 up to just below 2, where the depth must equal i; i 2048 gives w
    // 1.5 and depth 0x800.
    std::uint32_t bits = (i | 0x7F000u) << 11;
    float w;
    std::memcpy(&w, &bits, 4);
    G::Vertex v{};
    // The point is drawn with 1/w, so the test also shows that the rounding of the division never
    // moves the stored value to a neighbour. x and y are 0, hence the read of pixel (0, 0).
    v.oow = 1.0f / w;
    G::DrawPoint(&v);
    std::uint16_t value = 0;
    ASSERT_TRUE(G::LfbReadRegion(G::kBufferAux, 0, 0, 1, 1, 2, &value));
    // Counted rather than expected one by one, so a wrong calibration gives one number instead of
    // thousands of failures.
    mismatches += value != i;
  }
  EXPECT_EQ(mismatches, 0);
  // The decal pass's own formula gives the same value from w's bits.
  for (float w : {1.5f, 3.25f, 200.0f, 300.0f, 60000.0f}) {
    std::uint32_t bits;
    std::memcpy(&bits, &w, 4);
    // The float's exponent is stored 127 too high; adding 1 makes that 128, whose excess falls
    // away in the cut to 16 bits. For 3.25 the exponent field 128 becomes 129, of which 1 is left,
    // and the fraction 0.625 gives 0xA00, so the depth is 0x1A00.
    std::uint16_t fromTable = std::uint16_t(((bits >> 11) & 0xFFF) | ((((bits >> 23) & 0xFF) + 1) << 12));
    EXPECT_EQ(fromTable, G::DepthOfW(w)) << w;
  }
  // Outside the range the value is held at its ends: below 1 it is 0, and past 65536 it is 0xFFFF.
  // Without this the exponent would wrap and a far w would come out near.
  EXPECT_EQ(G::DepthOfW(0.5f), 0);
  EXPECT_EQ(G::DepthOfW(70000.0f), 0xFFFF);
  // The top bit changes exactly at w 256, where the depth is 0x8000; 255 gives 0x7FE0.
  EXPECT_TRUE(G::DepthOfW(256.0f) & 0x8000);
  EXPECT_FALSE(G::DepthOfW(255.0f) & 0x8000);
}

TEST_F(GlideTest, ClearStaysInsideTheClipWindow) {
  // The window includes its left and top edges but not its right and bottom ones, so the last
  // pixel inside is (29, 39).
  G::ClipWindow(10, 20, 30, 40);
  G::BufferClear(0x00FF0000, 0, 0x1234);
  EXPECT_EQ(Pixel(10, 20), 0xF800);
  EXPECT_EQ(Pixel(29, 39), 0xF800);
  EXPECT_EQ(Depth(29, 39), 0x1234);
  // Four pixels, each just outside a different side: left, top, right and bottom. Their depth must
  // also be as SetUp left it, since the clear is limited in both buffers.
  for (auto [x, y] : {std::pair{9, 20}, {10, 19}, {30, 39}, {29, 40}}) {
    EXPECT_EQ(Pixel(x, y), 0x001F) << x << "," << y;
    EXPECT_EQ(Depth(x, y), 0xFFFF) << x << "," << y;
  }
  // Drawing is limited the same way.
  G::Vertex a = V(0, 0), b = V(100, 0), c = V(0, 100);
  // (9, 25) lies well inside this triangle and one pixel left of the window, so only the window
  // can keep it blue.
  G::DrawTriangle(&a, &b, &c);
  EXPECT_EQ(Pixel(9, 25), 0x001F);
  EXPECT_EQ(Pixel(12, 25), 0xF800);
}

TEST_F(GlideTest, CullingDropsNegativeArea) {
  G::CullMode(G::kCullNegative);
  // Positive area in screen pixels with y down: (x1-x0)(y2-y0) - (x2-x0)(y1-y0) > 0.
  G::Vertex a = V(0, 0), b = V(10, 0), c = V(0, 10);
  // The order a, c, b has area 0 * 0 - 10 * 10 = -100 and is dropped. It goes first, while the
  // pixel is still blue; the same corners as a, b, c give +100 and are drawn.
  G::DrawTriangle(&a, &c, &b);
  EXPECT_EQ(Pixel(2, 2), 0x001F);
  G::DrawTriangle(&a, &b, &c);
  EXPECT_EQ(Pixel(2, 2), 0xF800);
}

TEST_F(GlideTest, AdjacentTrianglesCoverEachPixelOnce) {
  G::AlphaBlendFunction(G::kBlendSrcAlpha, G::kBlendOneMinusSrcAlpha, 0, 0);
  G::AlphaSource(G::kAlphaSourceIterated);
  // Over black, white at alpha 128 gives 0x8410 when drawn once. A second pass would add about
  // half of the rest and give another value, which the loop below counts as twice.
  G::BufferClear(0, 0, 0xFFFF);
  // Two triangles of a quad with a slanted shared edge, drawn at half alpha over
  // black: a pixel drawn twice would be brighter.
  G::Vertex a = V(1.25f, 1.5f, 2, 255, 255, 255, 128), b = V(40.5f, 3.0f, 2, 255, 255, 255, 128),
            c = V(37.0f, 33.75f, 2, 255, 255, 255, 128), d = V(2.0f, 30.0f, 2, 255, 255, 255, 128);
  G::DrawTriangle(&a, &b, &c);
  G::DrawTriangle(&a, &c, &d);
  int twice = 0, once = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 45; ++x) {
      std::uint16_t p = Pixel(x, y);
      if (p == 0) continue;
      if (p == 0x8410) ++once;
      else ++twice;
    }
  EXPECT_EQ(twice, 0);
  // The quad has an area of about 1103 pixels, so this makes sure that both triangles were really
  // drawn and the zero above means something.
  EXPECT_GT(once, 900);
}

TEST_F(GlideTest, LinesStopBeforeTheirEndPixel) {
  G::Vertex a = V(2, 2), b = V(6, 2), c = V(6, 8), d = V(2, 1);
  // The start pixel is drawn and the end pixel is left to the next line, so chained lines draw
  // each joint once: (6, 2) stays blue here until the line from b begins there.
  G::DrawLine(&a, &b);
  EXPECT_EQ(Pixel(2, 2), 0xF800);
  EXPECT_EQ(Pixel(5, 2), 0xF800);
  EXPECT_EQ(Pixel(6, 2), 0x001F);
  G::DrawLine(&b, &c);  // down the right side
  EXPECT_EQ(Pixel(6, 2), 0xF800);
  EXPECT_EQ(Pixel(6, 7), 0xF800);
  EXPECT_EQ(Pixel(6, 8), 0x001F);
  G::Vertex e = V(2, 8);
  G::DrawLine(&e, &d);  // up the left side, ending one above the top
  EXPECT_EQ(Pixel(2, 8), 0xF800);
  EXPECT_EQ(Pixel(2, 2), 0xF800);
  EXPECT_EQ(Pixel(2, 1), 0x001F);
}

TEST_F(GlideTest, PolygonIsAFan) {
  G::Vertex v[4] = {V(0, 0), V(20, 0), V(20, 10), V(0, 10)};
  int order[4] = {0, 1, 2, 3};
  // The corners are joined to the first one: 0, 1, 2 and then 0, 2, 3. (18, 1) lies in the first
  // triangle and (1, 8) in the second, on either side of the diagonal.
  G::DrawPolygon(4, order, v);
  EXPECT_EQ(Pixel(1, 8), 0xF800);
  EXPECT_EQ(Pixel(18, 1), 0xF800);
  EXPECT_EQ(Pixel(20, 5), 0x001F);
}

TEST_F(GlideTest, TextureMemoryHoldsWhatWasDownloadedAtAnAddress) {
  G::ColorCombineForm(G::kColorFormTexture);
  std::vector<std::uint16_t> a(85, 0xF800), b(85, 0x07E0);
  G::TexInfo infoA{G::kLod1, 5, G::kAspect1x1, G::kTexRgb565, a.data()};
  G::TexInfo infoB{G::kLod1, 5, G::kAspect1x1, G::kTexRgb565, b.data()};
  const std::uint32_t size = G::TexCalcMemRequired(G::kLod1, 5, G::kAspect1x1, G::kTexRgb565);
  EXPECT_EQ(size, 176u);  // 85 texels of 2 bytes, rounded to 8
  G::TexDownloadMipMap(0, 0, G::kEvenOddBoth, &infoA);
  // The size returned for A is the next free address, so the two textures lie side by side and
  // neither download may spoil the other.
  G::TexDownloadMipMap(0, size, G::kEvenOddBoth, &infoB);
  // The source reads texture memory, not the caller's copy.
  std::fill(a.begin(), a.end(), 0x001F);
  G::TexSource(0, 0, G::kEvenOddBoth, &infoA);
  Square(2);
  EXPECT_EQ(Pixel(5, 5), 0xF800);
  G::TexSource(0, size, G::kEvenOddBoth, &infoB);
  Square(2);
  EXPECT_EQ(Pixel(5, 5), 0x07E0);
  // B downloaded over A's address, A not downloaded again: A's source shows B.
  G::TexDownloadMipMap(0, 0, G::kEvenOddBoth, &infoB);
  G::TexSource(0, 0, G::kEvenOddBoth, &infoA);
  Square(2);
  EXPECT_EQ(Pixel(5, 5), 0x07E0);
  // The memory range and its bounds.
  EXPECT_EQ(G::TexMinAddress(0), 0u);
  EXPECT_EQ(G::TexMaxAddress(0), 4u << 20);
  // A single 1x1 level needs 2 bytes but still takes 8, as sizes are rounded up.
  EXPECT_EQ(G::TexCalcMemRequired(G::kLod1, G::kLod1, G::kAspect1x1, G::kTexRgb565), 8u);
}

TEST_F(GlideTest, OutOfRangeTextureCallsReportAndReadNothing) {
  // Static because the callback is a lambda without captures and cannot reach a local vector. It
  // is emptied so that a repeated run of the test counts from zero.
  static std::vector<std::string> errors;
  errors.clear();
  G::SetErrorCallback([](const char* message, int fatal) { errors.push_back(message); });
  std::vector<std::uint16_t> big(256 * 256 * 2, 0xFFFF);
  // One level of 256x256 takes 131072 bytes, so starting it 100 bytes before the end of the 4 MB
  // runs over. The download and the source call must each report that.
  G::TexInfo info{0, 0, G::kAspect1x1, G::kTexRgb565, big.data()};
  G::TexDownloadMipMap(0, (4u << 20) - 100, G::kEvenOddBoth, &info);
  G::TexSource(0, (4u << 20) - 100, G::kEvenOddBoth, &info);
  G::TexSource(0, 0, G::kEvenOddBoth, nullptr);
  // Both the level order (the smallest level has to carry the higher number) and the aspect are
  // out of range; with the two calls above and the null one this makes four errors.
  G::TexInfo bad{3, 5, 9, G::kTexRgb565, big.data()};
  G::TexDownloadMipMap(0, 0, G::kEvenOddBoth, &bad);
  EXPECT_EQ(errors.size(), 4u);
  G::ColorCombineForm(G::kColorFormTexture);
  Square(2);  // no source: nothing read out of bounds
  std::uint16_t out[4];
  // The first read runs past the right edge, 318 + 4 being more than 320. The second has a row
  // length of 6 bytes for 4 pixels, which need 8. The third names no known buffer.
  EXPECT_FALSE(G::LfbReadRegion(G::kBufferFront, 318, 0, 4, 1, 8, out));
  EXPECT_FALSE(G::LfbReadRegion(G::kBufferFront, 0, 0, 4, 1, 6, out));
  EXPECT_FALSE(G::LfbReadRegion(7, 0, 0, 1, 1, 2, out));
}

TEST_F(GlideTest, MipLevelFollowsTheTexelsPerPixel) {
  // A 256x256 texture whose levels have different colours: at 1:1 the largest
  // level shows, at 4 texels a pixel level 2.
  std::vector<std::uint16_t> texels;
  const std::uint16_t colours[9] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0xF81F, 0x07FF, 0xFFFF, 0x8410, 0x0000};
  // Levels are laid end to end from the largest down, level lod being 256 >> lod on a side and
  // filled with colours[lod].
  for (int lod = 0; lod <= 8; ++lod) texels.insert(texels.end(), std::size_t((256 >> lod) * (256 >> lod)), colours[lod]);
  G::TexInfo info{G::kLod1, G::kLod256, G::kAspect1x1, G::kTexRgb565, texels.data()};
  G::TexDownloadMipMap(0, 0, G::kEvenOddBoth, &info);
  G::TexSource(0, 0, G::kEvenOddBoth, &info);
  G::ColorCombineForm(G::kColorFormTexture);
  // Stretches the given run of texture coordinates over size pixels, so texels / size is the
  // number of texels stepped per pixel.
  auto quad = [](float size, float texels) {
    G::Vertex v0 = V(0, 0, 2, 0, 0, 0, 0, 0, 0), v1 = V(size, 0, 2, 0, 0, 0, 0, texels, 0),
              v2 = V(size, size, 2, 0, 0, 0, 0, texels, texels), v3 = V(0, size, 2, 0, 0, 0, 0, 0, texels);
    G::DrawTriangle(&v0, &v1, &v2);
    G::DrawTriangle(&v0, &v2, &v3);
  };
  quad(64, 64);
  EXPECT_EQ(Pixel(10, 10), 0xF800);
  // 256 / 64 is 4 texels a pixel, two halvings, so level 2 is picked. Its colour is also that of
  // the clear, but the quad before left red at this pixel, so 0x001F can only come from this draw.
  quad(64, 256);
  EXPECT_EQ(Pixel(10, 10), 0x001F);
  // Without mipmaps the same quad falls back to the largest level.
  G::TexMipMapMode(0, G::kMipMapDisable, false);
  quad(64, 256);
  EXPECT_EQ(Pixel(10, 10), 0xF800);
}

TEST_F(GlideTest, BilinearFilterMixesNeighbours) {
  // 2x1 texels... an 8x8 texture with left half black, right half white, magnified.
  std::vector<std::uint16_t> texels(85, 0);
  // Only the 8x8 level gets its white half; the smaller ones stay black, as a magnified texture
  // does not use them.
  for (int y = 0; y < 8; ++y)
    for (int x = 4; x < 8; ++x) texels[std::size_t(y * 8 + x)] = 0xFFFF;
  G::TexInfo info{G::kLod1, 5, G::kAspect1x1, G::kTexRgb565, texels.data()};
  G::TexDownloadMipMap(0, 0, G::kEvenOddBoth, &info);
  G::TexSource(0, 0, G::kEvenOddBoth, &info);
  // Clamped, because with wrapping the last column would be mixed with the first: pixel 250 lies
  // beyond the centre of the last texel, at 240, and would turn grey.
  G::TexClampMode(0, G::kClampClamp, G::kClampClamp);
  G::TexFilterMode(0, G::kFilterBilinear, G::kFilterBilinear);
  G::ColorCombineForm(G::kColorFormTexture);
  G::Vertex v0 = V(0, 0, 2, 0, 0, 0, 0, 0, 0), v1 = V(256, 0, 2, 0, 0, 0, 0, 256, 0),
            v2 = V(256, 64, 2, 0, 0, 0, 0, 256, 256);
  G::DrawTriangle(&v0, &v1, &v2);
  EXPECT_EQ(Pixel(10, 1), 0x0000);
  EXPECT_EQ(Pixel(250, 1), 0xFFFF);
  // Each texel is 32 pixels wide and the halves meet at 128, midway between the texel centres at
  // 112 and 144, so this pixel must be a mix of black and white.
  std::uint16_t middle = Pixel(128, 1);
  EXPECT_NE(middle, 0x0000);
  EXPECT_NE(middle, 0xFFFF);
}

TEST_F(GlideTest, SwapPresentsTheFrontBufferAndReadsReturnIt) {
  int presented = 0;
  std::uint16_t seen = 0;
  // The presenter refers to this test's locals, which is why it is taken away again at the end,
  // before they go and before TearDown runs.
  G::SetPresenter([&](const std::uint16_t* pixels, int width, int height) {
    ++presented;
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    seen = pixels[0];
  });
  G::BufferClear(0x00FF0000, 0, 0xFFFF);
  G::BufferSwap(1);
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(seen, 0xF800);
  std::uint16_t row[320];
  ASSERT_TRUE(G::LfbReadRegion(G::kBufferFront, 0, 0, 320, 1, 2048, row));
  // The last pixel of the row shows that the whole width arrived, not just its start.
  EXPECT_EQ(row[319], 0xF800);
  // Drawing into the front buffer shows in its reads at once.
  G::RenderBuffer(G::kBufferFront);
  G::BufferClear(0x0000FF00, 0, 0xFFFF);
  ASSERT_TRUE(G::LfbReadRegion(G::kBufferFront, 0, 0, 1, 1, 2, row));
  EXPECT_EQ(row[0], 0x07E0);
  G::SetPresenter(nullptr);
}

TEST_F(GlideTest, RecordingLogsEveryCallWithItsArguments) {
  G::SetRecording(true);
  G::DepthBufferMode(G::kDepthWBufferCompareToBias);
  G::DepthBiasLevel(-24);
  G::ConstantColorValue(0x80FFFFFF);
  G::Vertex a = V(0, 0), b = V(4, 0), c = V(0, 4);
  G::DrawTriangle(&a, &b, &c);
  G::BufferSwap(1);
  const auto& calls = G::RecordedCalls();
  // Three state calls, one triangle and one swap; V only fills in a structure and leaves no entry.
  ASSERT_EQ(calls.size(), 5u);
  // Modes are logged as their numbers, biases with their sign and colours as eight hexadecimal
  // digits.
  EXPECT_EQ(calls[0].Text(), "DepthBufferMode(4)");
  EXPECT_EQ(calls[1].Text(), "DepthBiasLevel(-24)");
  EXPECT_EQ(calls[2].Text(), "ConstantColorValue(0x80FFFFFF)");
  EXPECT_EQ(calls[3].name, "DrawTriangle");
  // The second corner, at (4, 0), has to appear in the text, which shows that the vertices are
  // logged by value and not as addresses.
  EXPECT_NE(calls[3].args.find("{4,0 "), std::string::npos) << calls[3].args;
  EXPECT_EQ(calls[4].Text(), "BufferSwap(1)");
}

TEST(GlideBoard, QueriesOpenAndFailuresFollowTheTestControls) {
  G::TestControls controls;
  // Having no board is an answer, not a failure: the query succeeds and reports a count of 0.
  controls.boardCount = 0;
  G::SetTestControls(controls);
  G::HwConfig hw;
  EXPECT_TRUE(G::QueryBoards(&hw));
  EXPECT_EQ(hw.boardCount, 0);
  // Back to the defaults before one setting is changed, so the board count of 0 does not carry
  // over.
  controls = {};
  controls.texelUnits = 1;
  G::SetTestControls(controls);
  G::Init();
  ASSERT_TRUE(G::QueryHardware(&hw));
  EXPECT_EQ(hw.boardCount, 1);
  EXPECT_EQ(hw.boards[0].type, G::kBoardVoodoo);
  EXPECT_EQ(hw.boards[0].texelUnits, 1);
  // Resolution number, width and height. The numbers have gaps, and 2, which lies in one, must be
  // refused further down.
  const int sizes[][3] = {{0, 320, 200}, {1, 320, 240}, {3, 512, 384}, {6, 640, 400},
                          {7, 640, 480}, {8, 800, 600}, {9, 960, 720}};
  for (const auto& s : sizes) {
    ASSERT_TRUE(G::WinOpen(nullptr, s[0], 0, 0, 0, 2, 1)) << s[0];
    EXPECT_EQ(G::ScreenWidth(), std::uint32_t(s[1]));
    EXPECT_EQ(G::ScreenHeight(), std::uint32_t(s[2]));
    G::WinClose();
  }
  EXPECT_FALSE(G::WinOpen(nullptr, 2, 0, 0, 0, 2, 1));
  // The controls may change while the library runs: the same calls that worked above now fail
  // without a new Init.
  controls.failWinOpen = controls.failQueryHardware = true;
  G::SetTestControls(controls);
  EXPECT_FALSE(G::QueryHardware(&hw));
  EXPECT_FALSE(G::WinOpen(nullptr, G::kRes640x480, 0, 0, 0, 2, 1));
  G::Shutdown();
  // A shut-down library can be started again (probe, then the module).
  G::SetTestControls({});
  G::Init();
  EXPECT_TRUE(G::WinOpen(nullptr, G::kRes640x480, 0, 0, 0, 2, 1));
  G::Shutdown();
}

// Texture memory starts cleared after every start of the library, also when it is
// kept over a shut-down and texels were written before.
TEST_F(GlideTest, TextureMemoryIsClearAfterARestart) {
  G::ColorCombineForm(G::kColorFormTexture);
  UniformTexture(G::kTexRgb565, 0xFFFF);
  Square(2.0f);
  EXPECT_EQ(Pixel(8, 8), 0xFFFF);
  for (int restart = 0; restart < 2; ++restart) {  // after texels, then after none
    G::Shutdown();
    G::Init();
    ASSERT_TRUE(G::WinOpen(nullptr, G::kRes320x200, G::kRefresh60Hz, G::kColorArgb, G::kOriginUpperLeft, 2, 1));
    PlainState();
    G::BufferClear(0x000000FF, 0, 0xFFFF);
    G::ColorCombineForm(G::kColorFormTexture);
    // No texels are passed, since the source only names a place, level range and format in texture
    // memory.
    G::TexInfo info{G::kLod1, 5, G::kAspect1x1, G::kTexRgb565, nullptr};
    G::TexSource(0, 0, G::kEvenOddBoth, &info);  // the same place, nothing downloaded
    Square(2.0f);
    // Black differs from the blue clear and from the white texels written earlier, so it shows
    // that the square was drawn and read cleared memory.
    EXPECT_EQ(Pixel(8, 8), 0x0000) << "restart " << restart;
  }
}

TEST(GlideFog, TableCurveAndLinearTable) {
  EXPECT_FLOAT_EQ(G::FogTableIndexToW(0), 1.0f);
  // The values checked here fit 2^(3 + i / 4) / (8 - i % 4), with whole division: four steps for
  // each doubling of w. Index 60 gives 2^18 / 8 and index 63 gives 2^18 / 5.
  EXPECT_FLOAT_EQ(G::FogTableIndexToW(59), 32768.0f / 5 * 4);  // 2^17 / 5
  EXPECT_FLOAT_EQ(G::FogTableIndexToW(60), 32768.0f);
  EXPECT_FLOAT_EQ(G::FogTableIndexToW(63), 52428.8f);
  std::uint8_t table[64];
  // Index 0 stands for w 1, nearer than 10, and index 63 for about 52429, beyond 1000, so the ends
  // are no fog and full fog. Between them the table may never fall.
  G::FogGenerateLinear(table, 10, 1000);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[63], 255);
  for (int i = 1; i < 64; ++i) EXPECT_GE(table[i], table[i - 1]);
}

// The span rasteriser of triangles against the per-fragment reference pipeline: the
// same random triangles (perspective, clipped, overlapping, off the texture's edges)
// under every group of modes must leave the same colour and depth buffers, bit for
// bit.
TEST_F(GlideTest, SpanRasteriserMatchesTheReferencePipeline) {
  // A fixed start makes a failure repeatable. The low 8 bits of the state are dropped because in a
  // generator of this kind they repeat after few steps.
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  auto real = [&](float lo, float hi) { return lo + (hi - lo) * float(next(1 << 20)) / float(1 << 20); };
  // Textures of every decoded kind: 64x32 with all levels, random texels.
  auto texture = [&](int format) {
    // The levels from 64x32 down to 1x1 hold 2731 texels, so 4096 are enough for each format used.
    std::vector<std::uint16_t> texels(64 * 32 * 2);
    for (auto& t : texels) t = std::uint16_t(next(65536));
    std::vector<std::uint32_t> palette(256);
    for (auto& e : palette) e = next(1u << 24);
    // The palette is drawn and downloaded for every format, though only the palette ones read it.
    G::TexDownloadTable(0, G::kTablePalette, palette.data());
    G::TexInfo info{G::kLod1, G::kLod256 + 2, G::kAspect2x1, format, texels.data()};
    G::TexDownloadMipMap(0, 0, G::kEvenOddBoth, &info);
    G::TexSource(0, 0, G::kEvenOddBoth, &info);
  };
  struct Modes {
    const char* name;
    std::function<void()> setup;
    // Gives all three corners the first corner's colour and alpha, so that no colour changes over
    // the triangle.
    bool oneColour = false;  // every vertex the same colour (a constant iterated colour)
  };
  static std::uint8_t fogTable[64];
  const Modes modes[] = {
      {"iterated, depth less", [] { G::DepthBufferFunction(G::kCmpLess); }},
      {"constant, no depth test", [] { G::DepthBufferMode(G::kDepthDisable), G::ColorCombineForm(G::kColorFormConstant), G::ConstantColorValue(0x00336699); }},
      {"565 bilinear wrap, mipmaps, x iterated, fog",
       [&] {
         texture(G::kTexRgb565), G::ColorCombineForm(G::kColorFormTextureTimesIterated);
         G::TexFilterMode(0, G::kFilterBilinear, G::kFilterBilinear), G::TexMipMapMode(0, G::kMipMapNearestDither, false);
         G::FogGenerateLinear(fogTable, 2, 900), G::FogTableSet(fogTable), G::FogColorValue(0x00405060);
         G::FogMode(G::kFogWithTable), G::DepthBufferFunction(G::kCmpLessEqual);
       }},
      {"565 point, clamp s, minified bilinear only, lod bias",
       [&] {
         texture(G::kTexRgb565), G::ColorCombineForm(G::kColorFormTexture), G::TexClampMode(0, G::kClampClamp, G::kClampWrap);
         G::TexFilterMode(0, G::kFilterBilinear, G::kFilterPoint), G::TexLodBiasValue(0, 0.75f);
       }},
      {"565 bilinear clamp, no mipmaps, greater",
       [&] {
         texture(G::kTexRgb565), G::ColorCombineForm(G::kColorFormTextureTimesConstant), G::ConstantColorValue(0x80C08040);
         G::TexClampMode(0, G::kClampClamp, G::kClampClamp), G::TexFilterMode(0, G::kFilterBilinear, G::kFilterBilinear);
         // The depth starts at 0 here because the test is greater: from the usual 0x8000 only
         // fragments with w above 256 would pass.
         G::TexMipMapMode(0, G::kMipMapDisable, false), G::DepthBufferFunction(G::kCmpGreater), G::BufferClear(0, 0, 0);
       }},
      {"1555 bilinear, lighting, chroma key, alpha blend",
       [&] {
         texture(G::kTexArgb1555), G::ColorCombineForm(G::kColorFormTextureTimesIterated);
         G::AlphaControlsIteratedLighting(true), G::ConstantColorValue(0x4000FF00);
         G::TexFilterMode(0, G::kFilterBilinear, G::kFilterBilinear), G::ChromakeyMode(G::kChromaOn);
         G::ChromakeyValue(0), G::AlphaSource(G::kAlphaSourceTexture);
         G::AlphaBlendFunction(G::kBlendSrcAlpha, G::kBlendOneMinusSrcAlpha, 0, 0);
       }},
      {"4444 point, texel alpha x (1 - constant), bias",
       [&] {
         texture(G::kTexArgb4444), G::ColorCombineForm(G::kColorFormTexture), G::ConstantColorValue(0x60000000);
         G::AlphaCombine(G::kCombineFuncScaleOther, G::kCombineFactorOneMinusLocalAlpha, G::kCombineLocalConstant,
                         G::kCombineOtherTexture, false);
         G::AlphaBlendFunction(G::kBlendSrcAlpha, G::kBlendOneMinusSrcAlpha, 0, 0), G::DepthBiasLevel(-300);
         G::DepthBufferFunction(G::kCmpLessEqual), G::TexMipMapMode(0, G::kMipMapNearest, false);
       }},
      {"4444 bilinear, texel alpha x iterated, chroma yellow",
       [&] {
         texture(G::kTexArgb4444), G::ColorCombineForm(G::kColorFormTextureTimesIterated);
         G::AlphaCombine(G::kCombineFuncScaleOther, G::kCombineFactorLocal, G::kCombineLocalIterated,
                         G::kCombineOtherTexture, false);
         G::TexFilterMode(0, G::kFilterBilinear, G::kFilterBilinear), G::ChromakeyMode(G::kChromaOn);
         G::ChromakeyValue(0x00FFFF00), G::AlphaBlendFunction(G::kBlendSrcAlpha, G::kBlendOneMinusSrcAlpha, 0, 0);
       }},
      {"palette bilinear, texel alpha x constant, add blend",
       [&] {
         texture(G::kTexPalette8), G::ColorCombineForm(G::kColorFormTexture), G::ConstantColorValue(0xA0000000);
         G::AlphaCombine(G::kCombineFuncScaleOther, G::kCombineFactorLocal, G::kCombineLocalConstant,
                         G::kCombineOtherTexture, false);
         G::TexFilterMode(0, G::kFilterBilinear, G::kFilterBilinear), G::AlphaBlendFunction(G::kBlendOne, G::kBlendOne, 0, 0);
       }},
      {"alpha-palette 88 point, one + colour blend, not equal",
       [&] {
         texture(G::kTexAlphaPalette88), G::ColorCombineForm(G::kColorFormTexture), G::AlphaSource(G::kAlphaSourceTexture);
         G::AlphaBlendFunction(G::kBlendDstAlpha, G::kBlendSrcColor, 0, 0), G::DepthBufferFunction(G::kCmpNotEqual);
       }},
      {"compare to bias, mask off, iterated alpha blend",
       [] {
         // The bias 0x7000 is less than the cleared 0x8000, and with the mask off the depth never
         // changes, so every fragment in the window passes and overlaps are blended.
         G::DepthBufferMode(G::kDepthWBufferCompareToBias), G::DepthBiasLevel(0x7000), G::DepthMask(false);
         G::DepthBufferFunction(G::kCmpLess), G::AlphaSource(G::kAlphaSourceIterated);
         G::AlphaBlendFunction(G::kBlendSrcAlpha, G::kBlendOneMinusSrcAlpha, 0, 0);
       }},
      {"texture form without a source, chroma white, fog",
       [&] {
         G::TexSource(0, 0, G::kEvenOddBoth, nullptr), G::ColorCombineForm(G::kColorFormTexture), G::ChromakeyMode(G::kChromaOn), G::ChromakeyValue(0x00FFFFFF);
         G::FogGenerateLinear(fogTable, 1, 60), G::FogTableSet(fogTable), G::FogMode(G::kFogWithTable);
       }},
      {"565 bilinear wrap, mipmaps, x one iterated colour, fog, constant alpha (the world's form)",
       [&] {
         texture(G::kTexRgb565), G::ColorCombineForm(G::kColorFormTextureTimesIterated);
         G::AlphaSource(G::kAlphaSourceConstant), G::TexFilterMode(0, G::kFilterBilinear, G::kFilterBilinear);
         G::TexMipMapMode(0, G::kMipMapNearestDither, false), G::FogGenerateLinear(fogTable, 1, 1000);
         G::FogTableSet(fogTable), G::FogColorValue(0x00A8B4C8), G::FogMode(G::kFogWithTable);
       },
       true},
      {"565 bilinear clamp, mipmaps, texture as it is, fog, depth mask off, less or equal",
       [&] {
         texture(G::kTexRgb565), G::ColorCombineForm(G::kColorFormTexture), G::TexClampMode(0, G::kClampClamp, G::kClampClamp);
         G::TexFilterMode(0, G::kFilterBilinear, G::kFilterBilinear), G::TexMipMapMode(0, G::kMipMapNearest, false);
         G::FogGenerateLinear(fogTable, 1, 300), G::FogTableSet(fogTable), G::FogColorValue(0x00C08040);
         G::FogMode(G::kFogWithTable), G::DepthMask(false), G::DepthBufferFunction(G::kCmpLessEqual);
       }},
      {"palette bilinear, one iterated colour and alpha, alpha blend",
       [&] {
         texture(G::kTexPalette8), G::ColorCombineForm(G::kColorFormTextureTimesIterated);
         G::AlphaSource(G::kAlphaSourceIterated), G::TexFilterMode(0, G::kFilterBilinear, G::kFilterBilinear);
         G::AlphaBlendFunction(G::kBlendSrcAlpha, G::kBlendOneMinusSrcAlpha, 0, 0);
       },
       true},
  };
  for (const Modes& m : modes) {
    SCOPED_TRACE(m.name);
    // The same triangles through both pipelines from the same start.
    std::vector<G::Vertex> vertices;
    for (int i = 0; i < 120; ++i) {
      // One triangle in ten reaches up to 300 pixels from its centre and so often crosses the clip
      // window; the centres themselves may lie 40 pixels off the screen.
      const bool big = i % 10 == 0;
      const float cx = real(-40, 360), cy = real(-40, 240), size = big ? 300.0f : real(1, 60);
      // Every fourth triangle at one w (parallel to the screen, as text and panels are).
      const float flatW = i % 4 == 1 ? real(1, 200) : 0.0f;
      // In one-colour modes every fifth triangle white (or brighter, as the combine
      // clamps), or all but white.
      const bool white = m.oneColour && i % 5 == 2;
      for (int k = 0; k < 3; ++k) {
        const float w = flatW > 0 ? flatW : real(1, i % 3 == 0 ? 3000.0f : 40.0f);
        // Red goes below 0 and above 255 to reach the clamping. C++ leaves open in which order
        // these arguments draw their numbers, so another compiler may make other triangles; the
        // comparison does not suffer, as the runs share this list.
        G::Vertex v = V(cx + real(-size, size), cy + real(-size, size), w, real(-20, 300), real(0, 255), real(0, 255),
                        real(0, 255), real(-600, 600), real(-600, 600));
        // i 7 is exactly white, i 2 has green 300, which must clamp to white, and i 27 has blue
        // 254.9, which is just short of it.
        if (white) v.r = 255, v.g = i % 2 ? 255.0f : 300.0f, v.b = i % 3 ? 255.0f : 254.9f;
        // Copies from the corner before, which belongs to the same triangle because k is above 0.
        if (m.oneColour && k > 0) v.r = vertices.back().r, v.g = vertices.back().g, v.b = vertices.back().b, v.a = vertices.back().a;
        vertices.push_back(v);
      }
    }
    // The reference, then every build of the span rasteriser this processor runs.
    std::vector<int> paths = {G::kRasterAuto};
    for (int path : {G::kRasterPortable, G::kRasterSse2, G::kRasterAvx2, G::kRasterAvx512})
      if (G::RasterPathAvailable(path)) paths.push_back(path);
    // For each run, the colour buffer at 0 and the depth buffer at 1.
    std::vector<std::array<std::vector<std::uint16_t>, 2>> results(paths.size());
    for (std::size_t run = 0; run < paths.size(); ++run) {
      G::TestControls controls;
      controls.referenceRaster = run == 0;
      controls.rasterPath = paths[run];
      G::SetTestControls(controls);
      // The setups draw texels from the same generator. Going back to this value after each run
      // also keeps the next mode's triangles the same however many builds the processor can run.
      const std::uint32_t keep = seed;
      PlainState();
      // The whole screen is cleared before the window is narrowed, so a build that writes outside
      // the window shows up as a difference in the border.
      G::ClipWindow(0, 0, 320, 200);
      G::BufferClear(0x00102030, 0, 0x8000);
      G::ClipWindow(3, 2, 317, 199);
      m.setup();
      for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
        G::DrawTriangle(&vertices[i], &vertices[i + 1], &vertices[i + 2]);
      seed = keep;  // the texture set-up draws the same texels again
      results[run][0].assign(G::BackBuffer(), G::BackBuffer() + 320 * 200);
      results[run][1].assign(G::DepthBuffer(), G::DepthBuffer() + 320 * 200);
    }
    // Puts the automatic choice back before the next mode and the next test.
    G::SetTestControls({});
    int drawn = 0;
    // 0x00102030 cut to 5, 6 and 5 bits is 2, 8 and 6, or 0x1106. Only the reference is counted:
    // if it drew nothing, equal buffers would prove nothing.
    for (int i = 0; i < 320 * 200; ++i) drawn += results[0][0][std::size_t(i)] != 0x1106;  // the clear colour
    EXPECT_GT(drawn, 1000) << "the triangles draw something";
    for (std::size_t run = 1; run < paths.size(); ++run) {
      SCOPED_TRACE(testing::Message() << "rasteriser build " << paths[run]);
      int colourDiffer = 0, depthDiffer = 0;
      for (int i = 0; i < 320 * 200; ++i) {
        colourDiffer += results[0][0][std::size_t(i)] != results[run][0][std::size_t(i)];
        depthDiffer += results[0][1][std::size_t(i)] != results[run][1][std::size_t(i)];
      }
      EXPECT_EQ(colourDiffer, 0);
      EXPECT_EQ(depthDiffer, 0);
    }
  }
}

}  // namespace

// The benchmarks' standard scene (square to the eye, and slanted so that w changes
// over every triangle) in the Glide module's world modes: every build of the span
// rasteriser the processor runs gives the reference pipeline's every colour and depth.
TEST(GlideBoard, StandardSceneMatchesTheReferenceOnEveryRasteriserBuild) {
  G::SetTestControls({});
  G::Init();
  ASSERT_TRUE(G::WinOpen(nullptr, G::kRes640x480, 0, 0, 0, 2, 1));
  const std::vector<std::uint16_t> texels = bench::GlideSceneTexels();
  // Set once for all runs: the loop below changes only the rasteriser and the triangles.
  bench::SetGlideSceneState(texels);
  std::vector<int> paths = {G::kRasterAuto};
  for (int path : {G::kRasterPortable, G::kRasterSse2, G::kRasterAvx2, G::kRasterAvx512})
    if (G::RasterPathAvailable(path)) paths.push_back(path);
  // This many values are copied from each buffer, so the scene's size must not exceed the 640x480
  // the board was opened at.
  constexpr int kPixels = bench::kSceneWidth * bench::kSceneHeight;
  for (bool slanted : {false, true}) {
    SCOPED_TRACE(slanted ? "slanted" : "square to the eye");
    const std::vector<G::Vertex> vertices = bench::GlideSceneVertices(bench::StandardScene(slanted));
    std::vector<std::array<std::vector<std::uint16_t>, 2>> results(paths.size());
    for (std::size_t run = 0; run < paths.size(); ++run) {
      G::TestControls controls;
      // As in the random test, run 0 is the reference and the later runs force one build each.
      controls.referenceRaster = run == 0;
      controls.rasterPath = paths[run];
      G::SetTestControls(controls);
      bench::DrawGlideScene(vertices);
      // The colours are taken from the front buffer here, unlike in the random test, which reads
      // the back buffer.
      results[run][0].assign(G::FrontBuffer(), G::FrontBuffer() + kPixels);
      results[run][1].assign(G::DepthBuffer(), G::DepthBuffer() + kPixels);
    }
    int untouched = 0;
    // A depth still at 0xFFFF counts as not covered. Fewer than a tenth of the pixels may be so,
    // or the comparison would mostly look at background.
    for (int i = 0; i < kPixels; ++i) untouched += results[0][1][std::size_t(i)] == 0xFFFF;
    EXPECT_LT(untouched, kPixels / 10) << "the scene covers the screen";
    for (std::size_t run = 1; run < paths.size(); ++run) {
      SCOPED_TRACE(testing::Message() << "rasteriser build " << paths[run]);
      int colourDiffer = 0, depthDiffer = 0;
      for (int i = 0; i < kPixels; ++i) {
        colourDiffer += results[0][0][std::size_t(i)] != results[run][0][std::size_t(i)];
        depthDiffer += results[0][1][std::size_t(i)] != results[run][1][std::size_t(i)];
      }
      EXPECT_EQ(colourDiffer, 0);
      EXPECT_EQ(depthDiffer, 0);
    }
  }
  // The last run left a forced build in the controls, which would otherwise pass to whatever test
  // comes next.
  G::SetTestControls({});
  G::Shutdown();
}
