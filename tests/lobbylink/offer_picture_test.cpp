// The offer window's picture: the map preview over the background, pure cyan letting
// the background show, map pictures of every depth and row order the reader takes,
// and damaged ones leaving the plain background.
#include <gtest/gtest.h>

#include "tests/lobbylink/lobby_fixture.h"

namespace lobbytest {
namespace {

// A 32-bit picture (the BMP writer makes 8 and 24 bits), rows bottom-up or top-down.
std::string Bmp32(int width, int height, bool topDown, const std::vector<std::uint32_t>& pixels) {
  std::string b;
  auto u16 = [&b](std::uint32_t v) { b += char(v & 0xFF), b += char(v >> 8 & 0xFF); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const std::uint32_t bytes = std::uint32_t(width * height * 4);
  b += "BM";
  u32(54 + bytes), u32(0), u32(54);
  u32(40), u32(std::uint32_t(width)), u32(std::uint32_t(topDown ? -height : height)), u16(1), u16(32);
  u32(0), u32(bytes), u32(2835), u32(2835), u32(0), u32(0);
  for (int row = 0; row < height; ++row) {
    const int y = topDown ? row : height - 1 - row;
    for (int x = 0; x < width; ++x) u32(pixels[std::size_t(y * width + x)] | 0xFF000000u);
  }
  return b;
}

// Quadrants of a 6 x 4 picture: cyan top left, red top right, green bottom left,
// blue bottom right (6 pixels of 24 bits leave 2 bytes of row padding).
constexpr std::uint32_t kRed = 0xD02020, kGreen = 0x20B040, kBlue = 0x3040E0;
std::uint32_t Quadrant(int x, int y) { return y < 2 ? (x < 3 ? kCyan : kRed) : (x < 3 ? kGreen : kBlue); }

BmpPicture QuadrantPicture(int bits, bool topDown) {
  BmpPicture p;
  p.Resize(6, 4, bits);
  p.topDown = topDown;
  p.palette[1] = kCyan, p.palette[2] = kRed, p.palette[3] = kGreen, p.palette[4] = kBlue;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      if (bits == 8) p.SetIndex(x, y, std::uint8_t(y < 2 ? (x < 3 ? 1 : 2) : (x < 3 ? 3 : 4)));
      else p.SetRgb(x, y, Quadrant(x, y));
    }
  return p;
}

class PreviewTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    BackgroundSize(bgWidth_, bgHeight_);
    previewLeft_ = kBoxLeft + 400 - bgWidth_;
  }
  // The preview's pixels as the window shows them, for the map of the offer.
  std::vector<std::uint32_t> Preview(const char* map) {
    EXPECT_EQ(Change(MakeOffer(0, 1, 2, 0, true, map)), 0) << map;
    const plat::Frame f = Shot();
    std::vector<std::uint32_t> out;
    for (int y = 0; y < bgHeight_; ++y)
      for (int x = 0; x < bgWidth_; ++x)
        out.push_back(f.pixels[std::size_t((kBoxTop + y) * f.width + previewLeft_ + x)]);
    return out;
  }
  std::uint32_t At(const std::vector<std::uint32_t>& p, int x, int y) const {
    return p[std::size_t(y * bgWidth_ + x)];
  }
  int bgWidth_ = 0, bgHeight_ = 0, previewLeft_ = 0;
};

TEST_F(PreviewTest, CyanOfTheSunPictureShowsTheBackground) {
  std::vector<std::uint8_t> sun;
  ASSERT_TRUE(plat::ReadWholeFile(std::string(TARVEX_TEST_GAME_DIR) + "/Data/Maps/Sun.bmp", sun));
  game_.Write("data/maps/Sun.bmp", std::string(sun.begin(), sun.end()));
  ASSERT_EQ(Open(), 0);
  const std::vector<std::uint32_t> background = Preview("Tiny");  // Tiny has no picture
  const std::vector<std::uint32_t> preview = Preview("Sun");
  // The sample's corners are sea (cyan): the background; its middle is island.
  EXPECT_EQ(At(preview, 0, 0), At(background, 0, 0));
  EXPECT_EQ(At(preview, bgWidth_ - 1, bgHeight_ - 1), At(background, bgWidth_ - 1, bgHeight_ - 1));
  EXPECT_NE(At(preview, bgWidth_ / 2, bgHeight_ / 2), At(background, bgWidth_ / 2, bgHeight_ / 2));
  for (std::uint32_t p : preview) ASSERT_NE(p, kCyan) << "no cyan reaches the window";
  // Back to a map without picture: the plain background again (the picture is not kept).
  EXPECT_EQ(Preview("Tiny"), background);
}

TEST_F(PreviewTest, MapPicturesOfEveryDepthAndRowOrderAreStretchedOverTheBackground) {
  struct Case {
    const char* map;
    std::string file;
  };
  std::vector<std::uint32_t> quadrants;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) quadrants.push_back(Quadrant(x, y));
  const Case cases[] = {
      {"Bits8", Bmp(QuadrantPicture(8, false))},      {"Bits8Down", Bmp(QuadrantPicture(8, true))},
      {"Bits24", Bmp(QuadrantPicture(24, false))},    {"Bits24Down", Bmp(QuadrantPicture(24, true))},
      {"Bits32", Bmp32(6, 4, false, quadrants)},      {"Bits32Down", Bmp32(6, 4, true, quadrants)},
  };
  for (const Case& c : cases) game_.Write(std::string("data/maps/") + c.map + ".bmp", c.file);
  ASSERT_EQ(Open(), 0);
  const std::vector<std::uint32_t> background = Preview("Tiny");
  const int qx[] = {bgWidth_ / 4, 3 * bgWidth_ / 4}, qy[] = {bgHeight_ / 4, 3 * bgHeight_ / 4};
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> p = Preview(c.map);
    EXPECT_EQ(At(p, qx[0], qy[0]), At(background, qx[0], qy[0])) << c.map << ": cyan shows the background";
    EXPECT_EQ(At(p, qx[1], qy[0]), kRed) << c.map;
    EXPECT_EQ(At(p, qx[0], qy[1]), kGreen) << c.map;
    EXPECT_EQ(At(p, qx[1], qy[1]), kBlue) << c.map;
    EXPECT_EQ(At(p, 0, bgHeight_ - 1), kGreen) << c.map << ": the whole picture, stretched";
  }
}

TEST_F(PreviewTest, DamagedMapPicturesLeaveThePlainBackground) {
  BmpPicture rle = QuadrantPicture(8, false);
  rle.compression = 1;
  BmpPicture deep = QuadrantPicture(24, false);
  deep.bitsPerPixel = 16;
  std::string cut = Bmp(QuadrantPicture(24, false));
  cut.resize(cut.size() - 10);
  BmpPicture huge = QuadrantPicture(8, false);
  huge.colorsUsed = 100000;
  std::string wide = Bmp(QuadrantPicture(24, false));
  wide[18] = char(0xFF), wide[19] = char(0xFF), wide[20] = char(0xFF), wide[21] = char(0x7F);
  // Names short enough that the map line of the text stays clear of the preview.
  const std::pair<const char*, std::string> damaged[] = {
      {"Rle", Bmp(rle)}, {"Bits16", Bmp(deep)}, {"Cut", cut}, {"BigTable", Bmp(huge)},
      {"Wide", wide},           {"Empty", ""},         {"Text", "BM not a picture"},
  };
  for (const auto& d : damaged) game_.Write(std::string("data/maps/") + d.first + ".bmp", d.second);
  ASSERT_EQ(Open(), 0);
  const std::vector<std::uint32_t> background = Preview("Tiny");
  for (const auto& d : damaged) EXPECT_EQ(Preview(d.first), background) << d.first;
}

TEST_F(PreviewTest, SmallClientAreasClipTheBox) {
  // A host window smaller than the box: the box starts left of and above the window.
  plat::WindowDestroy(host_);
  plat::WindowDesc desc;
  desc.width = 300;
  desc.height = 100;
  host_ = plat::WindowCreate(desc);
  ASSERT_NE(host_, nullptr);
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Change(MakeOffer(1, 3, 4, 2, false, "Sun")), 0);
  const plat::Frame f = Shot();
  EXPECT_EQ(f.width, 300);
  EXPECT_EQ(f.height, 100);
  // The preview's top-left corner lands at (300 - 400) / 2 + 400 - width, (100 - 190) / 2.
  bool lit = false;
  for (std::uint32_t p : f.pixels) lit = lit || p != 0;
  EXPECT_TRUE(lit);
}

}  // namespace
}  // namespace lobbytest
