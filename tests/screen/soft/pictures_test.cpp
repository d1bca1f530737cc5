/*
 * Tests the path from a bitmap file to the presented frame: reading palettes, opening a display on
 * a background picture, drawing into its back buffer and handing that to a callback. Palette
 * reading is checked on encoded bytes, some of them cut short. The display tests share a fixture
 * that writes pictures into a temporary folder, makes it the current one and opens the display
 * there. Its callback copies what PresentFrame delivers, so a test can compare pixels written
 * through the lock or by fills and blits with the frame shown. Display state is global, so each
 * test has to open before it draws.
 */
#include <gtest/gtest.h>

#include "common/bytes.h"
#include "platform/system/files.h"
#include "screen/soft/pictures.h"
#include "tests/screen/soft/soft_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

using softtest::kBlack;
using softtest::kRed;
using softtest::kWhite;
using softtest::Picture8;

// Built from an iterator range, so zero bytes inside the encoded bitmap do not end the string.
std::string Text(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Grey is what an entry keeps when the file gives no colour for it, so each case compares a low
// entry taken from the file with a high one that is not.
TEST(BitmapPalette, TakesTheColourTableAndNeverMoreThanItHolds) {
  BmpPicture picture = Picture8(4, 4, [](int, int) { return 0; });
  // The mask keeps each channel within a byte (63 * 3 = 189), so nothing carries into the channel
  // above.
  for (int i = 0; i < 256; ++i) picture.palette[i] = 0x010203u * std::uint32_t(i & 63);
  picture.palette[5] = 0x102030;
  plat::PaletteEntries entries;

  auto bytes = EncodeBmp(picture);
  ASSERT_TRUE(ReadBitmapPalette(bytes.data(), bytes.size(), entries));
  EXPECT_EQ(entries[5].red, 0x10);
  EXPECT_EQ(entries[5].green, 0x20);
  EXPECT_EQ(entries[5].blue, 0x30);

  // 16 colours used: the rest stay grey.
  picture.colorsUsed = 16;
  bytes = EncodeBmp(picture);
  ASSERT_TRUE(ReadBitmapPalette(bytes.data(), bytes.size(), entries));
  EXPECT_EQ(entries[5].red, 0x10);
  // The table held 200 & 63 = 8 as the red of this entry, so 200 can only come from the grey
  // default.
  EXPECT_EQ(entries[200].red, 200);
  EXPECT_EQ(entries[200].blue, 200);

  // A colours-used count far beyond the table, in a file cut inside its table.
  picture.colorsUsed = 100000;
  bytes = EncodeBmp(picture);
  // 54 bytes of headers and 40 of table leave ten four-byte entries, 0 to 9.
  bytes.resize(54 + 40);
  ASSERT_TRUE(ReadBitmapPalette(bytes.data(), bytes.size(), entries));
  EXPECT_EQ(entries[5].red, 0x10);
  EXPECT_EQ(entries[10].red, 10);  // not in the file: grey

  // 20 bytes end inside the headers, so the read reports failure instead of a grey palette.
  EXPECT_FALSE(ReadBitmapPalette(bytes.data(), 20, entries));
}

// A missing file gives a null palette, not the grey entries a short table falls back on.
TEST(BitmapPalette, MissingFileGivesNoPalette) {
  testsupport::TempFolder folder;
  plat::Display display;
  EXPECT_EQ(LoadBitmapPalette(&display, folder.str() + "/none.bmp"), nullptr);
}

// A display opened in a folder that holds "data/graphics/backgrnd.bmp".
class SoftDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = plat::CurrentFolder(); }
  // The display goes first because its callback holds this fixture; the old folder is restored
  // before folder_ is destroyed.
  void TearDown() override {
    DestroyDirectDraw();
    plat::SetCurrentFolder(previous_);
  }
  // The current folder must be set before CreateDirectDraw, which gets no path and looks for the
  // background picture from there.
  Result Open(int width, int height, bool withBackground = true) {
    if (withBackground) folder_.Write("Data/Graphics/backgrnd.bmp", Text(EncodeBmp(SoftBackgroundPicture(64, 48))));
    plat::SetCurrentFolder(folder_.str());
    // The frame is copied because the test reads it after the callback has returned. ASSERT_EQ
    // leaves only this lambda, so frames_ is raised before the checks and counts a frame that
    // fails them.
    return CreateDirectDraw(
        [this](const std::uint8_t* pixels, int w, int h, int pitch, int bits, const plat::PaletteEntry* palette) {
          ++frames_;
          frame_.assign(pixels, pixels + std::size_t(pitch) * h);
          pitch_ = pitch;
          ASSERT_EQ(bits, 8);
          ASSERT_NE(palette, nullptr);
          paletteRed_ = palette[kRed].red;
          (void)w;
        },
        width, height);
  }
  std::uint8_t Back(int x, int y) const {
    return g_display.backBuffer->Describe().pixels[y * g_display.backBuffer->pitch() + x];
  }
  int CountBack(std::uint8_t value) const {
    int n = 0;
    for (int y = 0; y < g_display.height; ++y)
      for (int x = 0; x < g_display.width; ++x) n += Back(x, y) == value;
    return n;
  }
  // Each call overwrites the same piece.bmp, so the picture has to be loaded before the next call.
  std::unique_ptr<plat::Surface> Keyed(const BmpPicture& picture) {
    folder_.Write("piece.bmp", Text(EncodeBmp(picture)));
    return LoadKeyedPicture(folder_.str() + "/piece.bmp");
  }

  testsupport::TempFolder folder_;
  std::string previous_;
  int frames_ = 0;
  std::vector<std::uint8_t> frame_;
  int pitch_ = 0;
  // Stays -1 until a frame arrives, which no palette byte can equal.
  int paletteRed_ = -1;
};

TEST_F(SoftDisplayTest, MissingBackgroundPictureFailsTheOpen) {
  EXPECT_TRUE(Failed(Open(640, 480, false)));
  EXPECT_FALSE(g_display.open);
  // Presenting after a failed open must be harmless and must not reach the callback.
  PresentFrame();
  EXPECT_EQ(frames_, 0);
}

TEST_F(SoftDisplayTest, OpensWithTheBackgroundPaletteAndPresentsTheDrawingSurface) {
  ASSERT_EQ(Open(64, 48), kResultOk);
  EXPECT_TRUE(g_display.open);
  EXPECT_EQ(RasterWidth(), 64);
  EXPECT_TRUE(g_raster.polygonOffsetFill);
  // The tables come from the background picture's palette.
  EXPECT_EQ(Color2DIndexTable[0], kRed);
  EXPECT_EQ(ShadeTable[63][kWhite], kBlack);

  LockSurface();
  ASSERT_TRUE(g_surfaceLock.locked);
  // Rows are pitch bytes apart, which may be more than the width, so the offset is built from the
  // pitch.
  g_surfaceLock.desc.pixels[3 * g_surfaceLock.desc.pitch + 5] = kRed;
  UnlockSurface();
  // A near value planted here shows that PresentFrame also resets the depth buffer for the next
  // frame.
  g_depthBuffer.depth[7] = 5.0f;
  PresentFrame();
  ASSERT_EQ(frames_, 1);
  EXPECT_EQ(frame_[3 * pitch_ + 5], kRed);
  EXPECT_EQ(paletteRed_, 255);
  EXPECT_EQ(g_depthBuffer.depth[7], kDepthFar);
}

TEST_F(SoftDisplayTest, LowResolutionStretchesTheTopLeftQuarter) {
  ASSERT_EQ(Open(64, 48), kResultOk);
  g_lowResolution = true;
  LockSurface();
  // Pixel (3, 2) doubles to columns 6 and 7 of rows 4 and 5.
  g_surfaceLock.desc.pixels[2 * g_surfaceLock.desc.pitch + 3] = kRed;
  UnlockSurface();
  PresentFrame();
  g_lowResolution = false;
  for (int y = 4; y < 6; ++y)
    for (int x = 6; x < 8; ++x) EXPECT_EQ(frame_[y * pitch_ + x], kRed) << x << "," << y;
  EXPECT_NE(frame_[3 * pitch_ + 5], kRed);
}

TEST_F(SoftDisplayTest, FillCoversTheWholeRectangle) {
  ASSERT_EQ(Open(64, 48), kResultOk);
  FillBackRect(0, 0, 64, 48, kBlack);
  EXPECT_EQ(FillBackRect(3, 2, 10, 4, kRed), kResultOk);
  // Width and height are sizes, not end points: columns 3 to 12 and rows 2 to 5 make 10 * 4 = 40
  // pixels.
  EXPECT_EQ(CountBack(kRed), 40);
  EXPECT_EQ(Back(3, 2), kRed);
  EXPECT_EQ(Back(12, 5), kRed);
  EXPECT_NE(Back(13, 5), kRed);
  EXPECT_NE(Back(12, 6), kRed);
}

TEST_F(SoftDisplayTest, BlitsAreCutAtTheScreenEdgesOfTheOpenMode) {
  const auto piece = Picture8(100, 4, [](int, int) { return kRed; });
  // The piece starts at x = 600, so all 100 columns fit in a width of 800, but only 600 to 639, 40
  // columns, in 640.
  for (auto [width, height, expected] : {std::tuple{800, 600, 100}, std::tuple{640, 480, 40}}) {
    ASSERT_EQ(Open(width, height), kResultOk);
    auto picture = Keyed(piece);
    ASSERT_NE(picture, nullptr);
    FillBackRect(0, 0, width, height, kBlack);
    EXPECT_EQ(BlitToBack(picture.get(), 600, 10, 0, 0, 100, 4), kResultOk);
    EXPECT_EQ(CountBack(kRed), expected * 4) << width;
    // Off the left edge: the first columns of the piece are cut.
    FillBackRect(0, 0, width, height, kBlack);
    BlitToBack(picture.get(), -98, 0, 0, 0, 100, 4);
    // At x = -98 two of the 100 columns remain, times 4 rows.
    EXPECT_EQ(CountBack(kRed), 8);
  }
}

TEST_F(SoftDisplayTest, CyanPixelsOfKeyedPicturesShowTheFrameThrough) {
  ASSERT_EQ(Open(64, 48), kResultOk);
  BmpPicture piece;
  piece.Resize(4, 4, 24);
  // A checkerboard with 8 red pixels, where x + y is even, and 8 in the cyan key colour.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) piece.SetRgb(x, y, (x + y) % 2 ? 0x00FFFF : 0xFF0000);
  auto picture = Keyed(piece);
  ASSERT_NE(picture, nullptr);
  FillBackRect(0, 0, 64, 48, kWhite);
  BlitToBack(picture.get(), 10, 10, 0, 0, 4, 4);
  EXPECT_EQ(Back(10, 10), kRed);
  EXPECT_EQ(Back(11, 10), kWhite);
  EXPECT_EQ(Back(11, 11), kRed);
  EXPECT_EQ(CountBack(kRed), 8);
  // A stretch doubles the piece and keeps the key.
  FillBackRect(0, 0, 64, 48, kWhite);
  StretchToBack(picture.get(), 20, 20, 8, 8, 0, 0, 4, 4);
  // Each of the 8 red pixels becomes a 2x2 block, 32 in all; (22, 20) comes from the cyan source
  // pixel (1, 0).
  EXPECT_EQ(CountBack(kRed), 32);
  EXPECT_EQ(Back(20, 20), kRed);
  EXPECT_EQ(Back(21, 21), kRed);
  EXPECT_EQ(Back(22, 20), kWhite);
}

TEST_F(SoftDisplayTest, MatchSurfaceColorLeavesThePictureAsItWas) {
  ASSERT_EQ(Open(64, 48), kResultOk);
  auto surface = g_display.directDraw->CreateSurface(4, 4);
  surface->SetPalette(g_display.palette);
  // A marker in the first pixel, checked at the end to show that matching a colour leaves it
  // unchanged.
  surface->Describe().pixels[0] = 77;
  EXPECT_EQ(MatchSurfaceColor(surface.get(), kGdiCyan), 35u);  // the cube's pure cyan
  // These colours carry red in the lowest byte, the reverse of the values given to SetRgb above.
  EXPECT_EQ(MatchSurfaceColor(surface.get(), 0x0000FF), std::uint32_t(kRed));
  EXPECT_EQ(MatchSurfaceColor(surface.get(), kNoColor), kNoColor);
  EXPECT_EQ(surface->Describe().pixels[0], 77);
  EXPECT_EQ(BlitToBack(nullptr, 0, 0, 0, 0, 4, 4), kBlitNotOpen);
}

}  // namespace
