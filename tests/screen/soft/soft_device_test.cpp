/*
 * Exercises the drawing calls of the software device layer and judges them by what they leave
 * behind: pixels, depth values and the fields of g_raster and g_display. State set by one call,
 * such as the cull mode, the selected texture or CurrentColorIndex, stays in force for the draws
 * after it, so the order of calls inside a test matters. Tests on SoftDeviceTest start without a
 * display and open one themselves, while those on SoftDeviceDrawTest draw straight into a small
 * surface and clear it between draws whose results must not mix.
 */
#include <gtest/gtest.h>

#include "screen/soft/device_layer.h"
#include "tests/screen/soft/soft_module_support.h"

namespace {

using namespace softtest;

TEST(SoftDeviceResolution, NumbersGiveTheBoardSizesAndUnknownOnes640x480) {
  // 12, 255 and -1 come back as 640 x 480, the same size that number 7 gives.
  struct Case {
    int number, width, height;
  } cases[] = {{0, 320, 200}, {2, 400, 256}, {7, 640, 480}, {9, 960, 720}, {10, 856, 480},
               {11, 512, 256}, {12, 640, 480}, {255, 640, 480}, {-1, 640, 480}};
  for (const Case& c : cases) {
    // Starting from zero makes a call that leaves the sizes unset fail, since no case expects 0.
    int w = 0, h = 0;
    DeviceResolutionSize(c.number, w, h);
    EXPECT_EQ(w, c.width) << c.number;
    EXPECT_EQ(h, c.height) << c.number;
  }
}

class SoftDeviceTest : public SoftModuleTest {};

TEST_F(SoftDeviceTest, WinOpenOpensTheModeAndReportsAMissingPalettePicture) {
  ASSERT_EQ(DeviceWinOpen(nullptr, 10, 0, 0, 0, 2, 1), 1);
  EXPECT_EQ(DeviceScreenWidth(), 856u);
  EXPECT_EQ(DeviceScreenHeight(), 480u);
  EXPECT_EQ(g_raster.perspectiveHint, kGlNicest);
  EXPECT_EQ(g_raster.fogHint, kGlNicest);
  DeviceWinClose();
  EXPECT_FALSE(g_display.open);
  // SetUp wrote this picture. With it gone the open must return 0, although mode 7 is a good
  // number.
  std::filesystem::remove(folder_.path() / "Data/Graphics/backgrnd.bmp");
  EXPECT_EQ(DeviceWinOpen(nullptr, 7, 0, 0, 0, 2, 1), 0);
}

TEST_F(SoftDeviceTest, WinOpenTakesLowResolutionFromTheUiSetting) {
  std::vector<std::uint8_t> ui(1188, 0);
  host_.detailSettings = reinterpret_cast<UiData*>(ui.data());
  ASSERT_EQ(DeviceWinOpen(nullptr, 7, 0, 0, 0, 2, 1), 1);
  EXPECT_TRUE(g_lowResolution);
  // The setting is read during the open, so the byte is changed in place and the mode opened
  // again: 0 gives low resolution, 1 gives full.
  ui[kUiFullResolutionOffset] = 1;
  ASSERT_EQ(DeviceWinOpen(nullptr, 7, 0, 0, 0, 2, 1), 1);
  EXPECT_FALSE(g_lowResolution);
}

// Draws state into a small surface: cull modes, polygons, texturing, fog.
class SoftDeviceDrawTest : public SoftRasterTest {
 protected:
  int CountOf(std::uint8_t value) const {
    int n = 0;
    for (int y = 0; y < g_display.height; ++y)
      for (int x = 0; x < g_display.width; ++x) n += Pixel(x, y) == value;
    return n;
  }
};

TEST_F(SoftDeviceDrawTest, CullModesTwoAndOneDropTheSameFaces) {
  // With y growing downwards, a, b, c runs clockwise on the screen and a, c, b the other way
  // round. Pixel (3, 3) lies inside both, since 3 + 3 is less than the 11 on the slanted edge.
  const DeviceVertex a = Vertex(1, 1), b = Vertex(10, 1), c = Vertex(1, 10);
  CurrentColorIndex = kWhite;
  // Both modes must drop a, c, b and keep a, b, c, so they share one loop body.
  for (int mode : {1, 2}) {
    Clear(kBlack);
    DeviceCullMode(mode);
    DeviceDrawTriangle(&a, &c, &b);  // back face
    EXPECT_EQ(Pixel(3, 3), kBlack) << mode;
    DeviceDrawTriangle(&a, &b, &c);
    EXPECT_EQ(Pixel(3, 3), kWhite) << mode;
  }
  Clear(kBlack);
  DeviceCullMode(0);
  DeviceDrawTriangle(&a, &c, &b);
  EXPECT_EQ(Pixel(3, 3), kWhite);
  DeviceCullMode(5);  // not a mode: culling stays off
  Clear(kBlack);
  DeviceDrawTriangle(&a, &c, &b);
  EXPECT_EQ(Pixel(3, 3), kWhite);
}

TEST_F(SoftDeviceDrawTest, PolygonsDrawOnlyTrianglesAndQuads) {
  const DeviceVertex v[5] = {Vertex(1, 1), Vertex(12, 1), Vertex(12, 10), Vertex(1, 10), Vertex(6, 11)};
  const int order[5] = {0, 1, 2, 3, 4};
  CurrentColorIndex = kWhite;
  DeviceDrawPolygon(5, order, v);
  EXPECT_EQ(CountOf(kWhite), 0);
  DeviceDrawPolygon(4, order, v);
  // Corners (1, 1) and (12, 10) fill x 1 to 11 and y 1 to 9, because the right and bottom edges
  // are left out: 99 pixels.
  EXPECT_EQ(CountOf(kWhite), 11 * 9);
  // Without this clear the quad's white pixels would satisfy the triangle check.
  Clear(kBlack);
  DeviceDrawPolygon(3, order, v);
  EXPECT_GT(CountOf(kWhite), 0);
}

TEST_F(SoftDeviceDrawTest, TexCombineSwitchesTexturingAndFlatTrianglesTakeTheCurrentColour) {
  auto texture = softtest::Texture(Picture8(4, 4, [](int, int) { return kRed; }));
  SelectSoftTexture(texture.get());
  // The picture is red all over, so the texture coordinates cannot affect the result. Red means
  // the texture was used, yellow the current colour.
  const DeviceVertex a = Vertex(0, 0, 10, 0, 0), b = Vertex(16, 0, 10, 256, 0), c = Vertex(0, 12, 10, 0, 256);
  CurrentColorIndex = kYellow;
  DeviceTexCombine(4);
  DeviceDrawTriangle(&a, &b, &c);
  EXPECT_EQ(Pixel(2, 2), kRed);
  DeviceTexCombine(7);
  EXPECT_FALSE(g_raster.texture2d);
  DeviceDrawTriangle(&a, &b, &c);
  EXPECT_EQ(Pixel(2, 2), kYellow);
  for (int f : {5, 6}) {
    DeviceTexCombine(f);
    EXPECT_TRUE(g_raster.texture2d) << f;
  }
  // release() gives up the smart pointer's ownership, so the reader is freed once. Freeing the
  // selected texture must also put the default object back, or g_raster would keep pointing at
  // freed memory.
  ReleaseBmpTexture(texture.release());
  EXPECT_EQ(g_raster.texture, &g_defaultTextureObject);
}

TEST_F(SoftDeviceDrawTest, FogModeOneLeavesFogAsItWas) {
  DeviceFogMode(2);
  EXPECT_TRUE(g_raster.fog);
  DeviceFogMode(1);
  EXPECT_TRUE(g_raster.fog);
  DeviceFogMode(0);
  EXPECT_FALSE(g_raster.fog);
  // Repeated with fog off, since a mode 1 that simply switched fog on would pass the first half.
  DeviceFogMode(1);
  EXPECT_FALSE(g_raster.fog);
}

TEST_F(SoftDeviceDrawTest, DepthFunctionsSwitchTheDepthTest) {
  DeviceDepthFunction(kDevCmpLessEqual);
  EXPECT_TRUE(g_raster.depthTest);
  // Less-or-equal is set up as a strict less.
  EXPECT_EQ(g_raster.depthFunc, kGlLess);
  DeviceDepthFunction(kDevCmpAlways);
  EXPECT_FALSE(g_raster.depthTest);
  EXPECT_EQ(g_raster.depthFunc, 519);
  // The test is switched on again first, so that the false below can only come from function 1.
  DeviceDepthFunction(kDevCmpLessEqual);
  DeviceDepthFunction(1);
  EXPECT_FALSE(g_raster.depthTest);
}

// A triangle reaching far off the screen is cut to it: inside, it covers exactly
// the pixels the whole triangle covers, and nothing is squashed onto the edges.
TEST_F(SoftDeviceDrawTest, ClippedTrianglesAreCutNotSquashed) {
  const DeviceVertex a = Vertex(2, 2), b = Vertex(-20, 700), c = Vertex(14, 3);
  CurrentColorIndex = kWhite;
  DeviceDrawTriangle(&a, &b, &c);
  // The unclipped draw serves as the reference: its rows, with # for each white pixel, must match
  // those of the clipped draw.
  const auto whole = Rows(kBlack, "#", {kWhite});
  Clear(kBlack);
  DeviceDrawClippedTriangle(&a, &b, &c);
  EXPECT_EQ(Rows(kBlack, "#", {kWhite}), whole);
  EXPECT_EQ(Pixel(0, 11), kBlack);  // where a squashed (-20, 700) would have gone
  // Wholly off the screen: nothing.
  Clear(kBlack);
  const DeviceVertex d = Vertex(-30, -5), e = Vertex(-10, -5), f = Vertex(-20, -1);
  DeviceDrawClippedTriangle(&d, &e, &f);
  EXPECT_EQ(CountOf(kWhite), 0);
}

TEST_F(SoftDeviceDrawTest, LinesTakeTheCurrentColourAndTurnTheDepthTestOff) {
  // Enabled beforehand so that finding it off shows the line draw did it.
  RasterEnable(kGlDepthTest);
  const DeviceVertex a = Vertex(1, 1), b = Vertex(5, 1);
  CurrentColorIndex = kRed;
  DeviceDrawLine(&a, &b);
  EXPECT_FALSE(g_raster.depthTest);
  // From x 1 to x 5 the line covers 1, 2, 3 and 4; the end pixel is left out.
  EXPECT_EQ(Rows(kBlack, "#", {kRed})[1], ".####...........");
}

TEST_F(SoftDeviceDrawTest, TranslucentAndTerrainFillsWriteTheListSlotsThemselves) {
  auto texture = softtest::Texture(Picture8(4, 4, [](int, int) { return kRed; }));
  SelectSoftTexture(texture.get());
  DeviceTexCombine(4);
  DeviceDepthFunction(kDevCmpLessEqual);
  // Terrain: plain texture coordinates; drawn only under the caller's lock.
  DeviceVertex a = Vertex(0, 0, 0.2f), b = Vertex(16, 0, 5000.0f), c = Vertex(0, 12, 20);
  a.tmu[0] = {0, 0, 1};
  b.tmu[0] = {256, 0, 1};
  c.tmu[0] = {0, 256, 1};
  // Without the lock this call must leave the surface untouched; the same call draws once the lock
  // is held.
  DeviceFillTexturedTriangle(&a, &b, &c);
  EXPECT_EQ(CountOf(kRed), 0);
  ASSERT_EQ(DeviceLfbLock(), 1);
  DeviceFillTexturedTriangle(&a, &b, &c);
  DeviceLfbUnlock();
  // Depths are held between 1 and 1000 on the way into the list: 0.2 is raised to 1 and 5000
  // lowered to 1000.
  EXPECT_EQ(g_raster.vertices[0].depth, 1.0f);
  EXPECT_EQ(g_raster.vertices[1].depth, 1000.0f);
  EXPECT_EQ(Pixel(2, 2), kRed);
  // Translucent: mixed with the constant colour, no depth written.
  Clear(kBlack);
  // Any depth left by the terrain fill would spoil the check below that the translucent fill
  // writes none.
  ClearDepthBuffer();
  // Only the low byte counts, so adding 256 still selects kWhite.
  DeviceConstantColorIndex(kWhite + 256);
  EXPECT_EQ(g_raster.constantIndex, kWhite);
  const DeviceVertex d = Vertex(0, 0, 10, 0, 0), e = Vertex(16, 0, 10, 256, 0), f = Vertex(0, 12, 10, 0, 256);
  DeviceFillTriangle(&d, &e, &f);
  EXPECT_NE(Pixel(2, 2), kBlack);
  EXPECT_EQ(Depth(2, 2), kDepthFar);
  // Unlike the terrain fill, this one needs no lock from the caller, and it must not leave the
  // surface locked.
  EXPECT_FALSE(g_surfaceLock.locked);
  ReleaseBmpTexture(texture.release());
}

TEST_F(SoftDeviceDrawTest, PerspectiveToggles) {
  // The return value is the new state, so two calls bring the setting back to on.
  EXPECT_EQ(TogglePerspective(), 0);
  EXPECT_FALSE(g_perspectiveOn);
  EXPECT_EQ(TogglePerspective(), 1);
}

TEST_F(SoftDeviceDrawTest, BadTexturePicturesGiveNoReader) {
  testsupport::TempFolder folder;
  EXPECT_EQ(LoadBmpTexture((folder.str() + "/none.bmp").c_str()), nullptr);
  folder.Write("odd.bmp", "BM not a picture");
  EXPECT_EQ(LoadBmpTexture((folder.str() + "/odd.bmp").c_str()), nullptr);
  const auto bytes = EncodeBmp(Picture8(8, 4, [](int x, int) { return x; }));
  folder.Write("good.bmp", std::string(bytes.begin(), bytes.end()));
  BmpReader* reader = LoadBmpTexture((folder.str() + "/good.bmp").c_str());
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->width, 8);
  ReleaseBmpTexture(reader);
  // Releasing null has to be harmless.
  ReleaseBmpTexture(nullptr);
}

// The colour buffers read back as RGB 5:6:5 of the presented frame; the depth
// buffer and rectangles beyond the screen cannot be read.
TEST_F(SoftDeviceTest, ReadRegionReadsThePresentedFrame) {
  OpenDisplay(32, 24);
  ClearDrawing(kRed);
  // The front buffer holds what was last presented, so the red must be presented before it can be
  // read.
  PresentFrame();
  std::vector<std::uint16_t> out(4 * 3, 0);
  // 28 + 4 = 32 and 21 + 3 = 24, so the rectangle just touches the bottom right corner; starting
  // at 29 it would end at 33 and is refused. The stride of 8 bytes is exactly four 16-bit pixels,
  // and 6 is too short for a row.
  ASSERT_TRUE(DeviceLfbReadRegion(kDevBufferFront, 28, 21, 4, 3, 8, out.data()));
  for (std::uint16_t v : out) EXPECT_EQ(v, 0xF800);
  EXPECT_FALSE(DeviceLfbReadRegion(kDevBufferFront, 29, 21, 4, 3, 8, out.data()));
  EXPECT_FALSE(DeviceLfbReadRegion(kDevBufferFront, 0, 0, 4, 3, 6, out.data()));
  EXPECT_FALSE(DeviceLfbReadRegion(kDevBufferAux, 0, 0, 4, 3, 8, out.data()));
}

TEST_F(SoftDeviceTest, ClipWindowAndBufferClearClearTheRectangleToIndexZero) {
  OpenDisplay(32, 24);
  ClearDrawing(kRed);
  DeviceClipWindow(4, 2, 12, 6);
  DeviceBufferClear(0xFFFFFFFF, 0, 0xFFFF);
  // The window's right and bottom are exclusive: x 4 to 11 and y 2 to 5 make 32 pixels. They
  // become index 0 even though the clear was given the colour 0xFFFFFFFF.
  EXPECT_EQ(CountDrawn(0), 8 * 4);
  EXPECT_EQ(Drawn(4, 2), 0);
  EXPECT_EQ(Drawn(12, 2), kRed);
  EXPECT_EQ(Drawn(3, 2), kRed);
}

}  // namespace
