// The core's drawing device in its OpenGL form: a 2D scene drawn through the same
// device calls by the OpenGL device and by the Glide module's device gives the same
// picture, and the OpenGL forms of the combine, blend, clip and texture calls.
#include <GL/gl.h>

#include <cstdio>
#include <fstream>

#include "tests/opengl/gl_test_support.h"
#include "platform/glide/glide.h"
#include "screen/core/module/device.h"
#include "screen/glide/device_glide.h"
#include "screen/opengl/gl_device.h"

namespace gltest {
namespace {

DeviceVertex V(float x, float y, float r = 255, float g = 255, float b = 255, float a = 255) {
  DeviceVertex v{};
  v.x = x;
  v.y = y;
  v.r = r;
  v.g = g;
  v.b = b;
  v.a = a;
  v.oow = 1.0f;
  v.tmu[0].oow = 1.0f;
  return v;
}

void Quad(const ScreenDevice& d, float x0, float y0, float x1, float y1) {
  const DeviceVertex v[4] = {V(x0, y0), V(x1, y0), V(x1, y1), V(x0, y1)};
  const int order[4] = {0, 1, 2, 3};
  d.DrawPolygon(4, order, v);
}

// A 2D scene of what the core draws without textures: clears, flat panels, a shaded
// triangle, a translucent panel, a clipped clear and lines.
void DrawScene(const ScreenDevice& d) {
  d.ClipWindow(0, 0, 640, 480);
  d.DepthBufferMode(0);
  d.CullMode(kDevCullOff);
  d.BufferClear(0x00203040, 0, 0xFFFF);
  d.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendOne, kDevBlendZero);
  d.ColorCombineFunction(kDevColorFormConstant);
  d.AlphaSource(kDevAlphaSourceConstant);
  d.ConstantColorValue(0xFFFF0000);
  Quad(d, 10, 10, 200, 100);
  d.ConstantColorValue(0xFF00FF00);
  Quad(d, 0, 400, 640, 480);

  d.ColorCombineFunction(kDevColorFormIterated);
  const DeviceVertex a = V(300, 20, 255, 0, 0), b = V(500, 20, 0, 255, 0), c = V(400, 200, 0, 0, 255);
  d.DrawTriangle(&a, &b, &c);

  d.ColorCombineFunction(kDevColorFormConstant);
  d.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendOne, kDevBlendZero);
  d.ConstantColorValue(0x80FFFFFF);
  Quad(d, 100, 50, 350, 150);
  d.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendOne, kDevBlendZero);

  d.ClipWindow(450, 250, 600, 350);
  d.BufferClear(0x00FFFF00, 0, 0xFFFF);
  d.ConstantColorValue(0xFF0000FF);
  Quad(d, 400, 300, 620, 320);  // cut by the clip window
  d.ClipWindow(0, 0, 640, 480);

  // With culling, of two windings only the board's positive one shows.
  d.CullMode(kDevCullNegative);
  d.ConstantColorValue(0xFFFF8000);
  const DeviceVertex p0 = V(450, 380), p1 = V(520, 380), p2 = V(450, 395), n1 = V(600, 395), n2 = V(600, 380);
  d.DrawTriangle(&p0, &p1, &p2);
  d.DrawTriangle(&p1, &n1, &n2);
  d.CullMode(kDevCullOff);

  d.ConstantColorValue(0xFFFFFFFF);
  for (int i = 0; i < 5; ++i) {
    const DeviceVertex p = V(20, float(220 + 10 * i)), q = V(400, float(220 + 10 * i + 3 * i));
    d.DrawLine(&p, &q);
  }
}

std::vector<std::uint16_t> Read(const ScreenDevice& d, int buffer) {
  std::vector<std::uint16_t> pixels(640 * 480);
  EXPECT_TRUE(d.LfbReadRegion(buffer, 0, 0, 640, 480, 640 * 2, pixels.data()));
  return pixels;
}

void WritePpm(const std::string& path, const std::vector<std::uint16_t>& rgb565) {
  std::ofstream f(path, std::ios::binary);
  f << "P6\n640 480\n255\n";
  for (std::uint16_t p : rgb565) {
    const char c[3] = {char(((p >> 11) & 31) * 255 / 31), char(((p >> 5) & 63) * 255 / 63), char((p & 31) * 255 / 31)};
    f.write(c, 3);
  }
}

TEST_F(GlScreenTest, SceneMatchesTheGlideModulesPicture) {
  // The OpenGL picture, on this fixture's context.
  CloseGlScreen();
  const ScreenDevice& gl = OpenGlDevice();
  ASSERT_TRUE(gl.SstWinOpen(host_.window, kDevRes640x480, 0, 2, 0, 2, 1));
  EXPECT_EQ(gl.SstScreenWidth(), 640u);
  DrawScene(gl);
  const std::vector<std::uint16_t> glPicture = Read(gl, kDevBufferBack);
  EXPECT_FALSE(Printed("ERROR: GL!"));

  // The Glide module's picture of the same calls.
  const ScreenDevice& glide = GlideDevice();
  glide.GlideInit();
  DeviceHardware hw;
  ASSERT_TRUE(glide.SstQueryBoards(&hw));
  glide.SstSelect(0);
  ASSERT_TRUE(glide.SstWinOpen(host_.window, kDevRes640x480, 0, 2, 0, 2, 1));
  DrawScene(glide);
  const std::vector<std::uint16_t> glidePicture = Read(glide, kDevBufferBack);
  glide.SstWinClose();
  glide.GlideShutdown();

  WritePpm(std::string(TARVEX_TEST_OUTPUT_DIR) + "/scene_opengl.ppm", glPicture);
  WritePpm(std::string(TARVEX_TEST_OUTPUT_DIR) + "/scene_glide.ppm", glidePicture);
  int differing = 0, worst = 0;
  for (std::size_t i = 0; i < glPicture.size(); ++i) {
    const int p = glPicture[i], q = glidePicture[i];
    const int dr = std::abs(((p >> 11) & 31) - ((q >> 11) & 31)) * 2;
    const int dg = std::abs(((p >> 5) & 63) - ((q >> 5) & 63));
    const int db = std::abs((p & 31) - (q & 31)) * 2;
    const int diff = std::max({dr, dg, db});
    if (diff > 4) ++differing;
    worst = std::max(worst, diff);
  }
  // Only edge pixels may fall differently between the two rasterisers.
  EXPECT_LT(differing, 640 * 480 / 200) << "worst channel difference " << worst;
  // Spot checks of the picture itself (in RGB565).
  EXPECT_EQ(glPicture[50 * 640 + 50], 0xF800);        // red panel
  EXPECT_EQ(glPicture[440 * 640 + 320], 0x07E0);      // green band
  EXPECT_EQ(glPicture[300 * 640 + 500], 0x001F);      // blue bar inside the clip window
  EXPECT_EQ(glPicture[382 * 640 + 455], 0xFC00);      // the positive triangle
  EXPECT_EQ(glPicture[383 * 640 + 590], 0x2188);      // the negative one culled: background
}

TEST_F(GlScreenTest, TexturedRectangleTakesTexelUnitsOfTheLongerSide) {
  Picture p = Solid(64, 32, 0xFF0000FF);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) p.at(x, y) = 0xFFFF0000;  // top-left quarter red
  WriteGraphic("Wide.tga", Tga(p, 24));
  GlTexture* t = nullptr;
  ASSERT_EQ(GlTextureAdd("Wide", &t, 0), kResultOk);
  const ScreenDevice& d = OpenGlDevice();
  ResetGlDeviceState();
  GlTextureSelect(t);
  d.TexFilterMode(0, kDevFilterPoint, kDevFilterPoint);
  d.ColorCombineFunction(kDevColorFormTexture);
  d.AlphaSource(kDevAlphaSourceConstant);
  d.ConstantColorValue(0xFFFFFFFF);
  d.DepthBufferMode(0);
  ClearTo(0, 0, 0);
  // The whole 64 x 32 texture is 256 x 128 board texels.
  DeviceVertex v[4] = {V(0, 0), V(128, 0), V(128, 64), V(0, 64)};
  v[1].tmu[0].sow = v[2].tmu[0].sow = 256;
  v[2].tmu[0].tow = v[3].tmu[0].tow = 128;
  const int order[4] = {0, 1, 2, 3};
  d.DrawPolygon(4, order, v);
  EXPECT_EQ(PixelAt(10, 10), 0xFF0000u);
  EXPECT_EQ(PixelAt(70, 10), 0x0000FFu);
  EXPECT_EQ(PixelAt(10, 40), 0x0000FFu);
  EXPECT_EQ(PixelAt(130, 10), 0u);

  // Texture times constant: the constant colour tints it.
  d.ColorCombineFunction(kDevColorFormTextureTimesConstant);
  d.ConstantColorValue(0xFF808080);
  d.DrawPolygon(4, order, v);
  EXPECT_NEAR(int(PixelAt(10, 10) >> 16), 128, 2);
}

// Alpha-controlled lighting as the tally and the map screen draw the captured flags:
// texture times iterated colour, chroma key on black, the constant colour the team's.
// Pictures of 8 x 8 texels in quarters, drawn 64 x 64 over blue with the depth test
// on: white with alpha 255 (top left), grey with alpha 0 (top right), black with
// alpha 0 (bottom left) and black with alpha 255 (bottom right).
TEST_F(GlScreenTest, AlphaControlledLightingTakesTheConstantColourForTexelsOfTheAlphaBit) {
  constexpr int kCmpLess = 1;
  constexpr std::uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kWhite = 0xFFFFFF, kGrey = 0x808080, kBlack = 0;
  auto quarters = [](int bits, bool graded) {
    Picture p = Solid(8, 8, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        p.at(x, y) = y < 4 ? (x < 4 ? 0xFFFFFFFFu : 0x00808080u) : (x < 4 ? 0x00000000u : 0xFF000000u);
    if (graded) p.at(0, 0) = 0x80FFFFFFu;  // one texel of half alpha: a translucency, not a bit
    return Tga(p, bits);
  };
  WriteGraphic("Bit.tga", quarters(32, false));
  WriteGraphic("Short.tga", quarters(16, false));
  WriteGraphic("Graded.tga", quarters(32, true));
  WriteGraphic("Plain.tga", quarters(24, false));
  struct Case {
    const char* picture;
    bool lighting;  // alpha-controlled lighting on
    std::uint8_t alphaBit;
    std::uint32_t topLeft, topRight, bottomLeft, bottomRight;
  };
  const Case cases[] = {
      // The board's picture: the bit takes the constant colour, black is the key.
      {"Bit", true, 1, kRed, kGrey, kBlue, kBlue},
      {"Short", true, 1, kRed, kGrey, kBlue, kBlue},
      {"Bit", false, 1, kWhite, kGrey, kBlue, kBlue},
      // A translucency keeps its alpha as its key (drawn by blending elsewhere).
      {"Graded", false, 0, kWhite, kBlue, kBlue, kBlack},
      // No alpha channel: black is the key and nothing has the bit.
      {"Plain", true, 0, kWhite, kGrey, kBlue, kBlue},
  };
  const ScreenDevice& d = OpenGlDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + (c.lighting ? " lit" : " unlit"));
    GlTexture* t = nullptr;
    ASSERT_EQ(GlTextureAdd(c.picture, &t, 0), kResultOk);
    EXPECT_EQ(t->alphaBit, c.alphaBit);
    ResetGlDeviceState();
    GlTextureSelect(t);
    d.TexFilterMode(0, kDevFilterPoint, kDevFilterPoint);
    d.ClipWindow(0, 0, 640, 480);
    d.DepthBufferMode(kDevDepthWBuffer);
    d.DepthBufferFunction(kCmpLess);  // a second draw at the same depth must still pass
    d.DepthMask(true);
    d.BufferClear(kBlue, 0, 0xFFFF);
    d.ColorCombineFunction(kDevColorFormTextureTimesIterated);
    d.AlphaControlsITRGBLighting(c.lighting);
    d.ChromakeyMode(kDevChromaOn);
    d.ChromakeyValue(0);
    d.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
    d.ConstantColorValue(0xFF000000u | kRed);
    DeviceVertex v[4] = {V(0, 0), V(64, 0), V(64, 64), V(0, 64)};
    v[1].tmu[0].sow = v[2].tmu[0].sow = 256;
    v[2].tmu[0].tow = v[3].tmu[0].tow = 256;
    d.DrawTriangleWithClip(&v[0], &v[1], &v[2]);
    d.DrawTriangleWithClip(&v[0], &v[2], &v[3]);
    const std::pair<std::uint32_t, std::uint32_t> seen[] = {
        {PixelAt(20, 20), c.topLeft}, {PixelAt(48, 16), c.topRight},
        {PixelAt(16, 48), c.bottomLeft}, {PixelAt(48, 48), c.bottomRight}};
    for (const auto& [pixel, wanted] : seen)
      for (int shift : {0, 8, 16})  // pictures are kept in 4 bits a channel
        EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((wanted >> shift) & 0xFF), 12)
            << std::hex << pixel << " for " << wanted;
    d.AlphaControlsITRGBLighting(false);
    d.ChromakeyMode(kDevChromaOff);
    GlTextureRelease(t, 1);
  }
  EXPECT_FALSE(Printed("ERROR"));
}

TEST_F(GlScreenTest, NearerGeometryHidesFartherAndClearsKeepTheWriteMask) {
  const ScreenDevice& d = OpenGlDevice();
  ResetGlDeviceState();
  d.ClipWindow(0, 0, 640, 480);
  d.DepthBufferMode(kDevDepthWBuffer);
  d.DepthBufferFunction(kDevCmpLessEqual);
  d.DepthMask(true);
  d.BufferClear(0, 0, 0xFFFF);
  d.ColorCombineFunction(kDevColorFormConstant);
  d.AlphaSource(kDevAlphaSourceConstant);
  auto quad = [&](float oow, std::uint32_t colour) {
    DeviceVertex v[4] = {V(10, 10), V(100, 10), V(100, 100), V(10, 100)};
    for (DeviceVertex& c : v) c.oow = c.tmu[0].oow = oow;
    const int order[4] = {0, 1, 2, 3};
    d.ConstantColorValue(colour);
    d.DrawPolygon(4, order, v);
  };
  quad(1.0f / 5.0f, 0xFFFF0000);     // w 5
  quad(1.0f / 500.0f, 0xFF00FF00);   // w 500: behind
  EXPECT_EQ(PixelAt(50, 50), 0xFF0000u);
  quad(1.0f / 2.0f, 0xFF0000FF);     // w 2: in front
  EXPECT_EQ(PixelAt(50, 50), 0x0000FFu);

  d.DepthMask(false);
  d.BufferClear(0, 0, 0xFFFF);  // clears depth too, and writes stay off
  GLboolean writes = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
  EXPECT_FALSE(writes);
  quad(1.0f / 500.0f, 0xFF00FF00);
  EXPECT_EQ(PixelAt(50, 50), 0x00FF00u);
}

TEST_F(GlScreenTest, DeviceScreenCloseAndOpenKeepsTheTextures) {
  WriteGraphic("Sand.tga", Tga(Solid(8, 8, 0xFFFFFF00), 24));
  GlTexture* t = nullptr;
  ASSERT_EQ(GlTextureAdd("Sand", &t, 0), kResultOk);
  const ScreenDevice& d = OpenGlDevice();
  d.SstWinClose();
  EXPECT_EQ(g_gl.screenOpen, 0);
  EXPECT_EQ(t->glTexture, 0u);
  ASSERT_TRUE(d.SstWinOpen(host_.window, kDevRes640x480, 0, 2, 0, 2, 1));
  EXPECT_NE(t->glTexture, 0u);
  EXPECT_TRUE(glIsTexture(t->glTexture));
  d.SstWinClose();
  EXPECT_FALSE(d.SstWinOpen(host_.window, 99, 0, 0, 0, 0, 0));  // no such resolution
  EXPECT_FALSE(d.SstWinOpen(nullptr, kDevRes640x480, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace gltest
