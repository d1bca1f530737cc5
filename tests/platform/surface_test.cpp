#include "platform/display/surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/writers/bmp_writer.h"
#include "platform/display/bitmap_font.h"
#include "platform/display/cursor.h"
#include "platform/display/painter.h"

namespace {

constexpr std::uint32_t kGdiCyan = 0xFFFF00;

BmpPicture Indexed(int width, int height, int entries, std::uint32_t colorsUsed) {
  BmpPicture p;
  p.Resize(width, height, 8);
  p.paletteEntries = entries;
  p.colorsUsed = colorsUsed;
  for (int i = 0; i < 256; ++i) p.palette[std::size_t(i)] = 0x010101u * std::uint32_t(i);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.SetIndex(x, y, std::uint8_t((x + y) & 15));
  return p;
}

// The colour table a decoded picture keeps, and the damaged files it refuses with a
// reason.
TEST(BitmapDecoding, KeepsTheColourTableAndSaysWhyAFileIsRefused) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t tableSize;  // expected entries; npos: refused
    const char* reason;
  };
  const std::size_t kRefused = std::string::npos;
  BmpPicture rgb;
  rgb.Resize(3, 2, 24);
  auto cut = EncodeBmp(Indexed(8, 8, 256, 0));
  cut.resize(cut.size() - 10);
  auto cutTable = EncodeBmp(Indexed(8, 8, 256, 0));
  cutTable.resize(54 + 100);
  const std::vector<Case> cases = {
      {"used count", EncodeBmp(Indexed(4, 4, 16, 16)), 16, ""},
      {"no used count: 2^bits", EncodeBmp(Indexed(4, 4, 256, 0)), 256, ""},
      {"24 bits: no table", EncodeBmp(rgb), 0, ""},
      {"more than 256 colours", EncodeBmp(Indexed(4, 4, 256, 300)), kRefused, "more than 256 colours"},
      {"pixels cut short", cut, kRefused, "fewer pixels"},
      {"table cut short", cutTable, kRefused, "colour table"},
      {"header cut short", std::vector<std::uint8_t>(cut.begin(), cut.begin() + 30), kRefused, "header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    const auto bitmap = plat::DecodeBitmap(c.bytes.data(), c.bytes.size(), &why);
    if (c.tableSize == kRefused) {
      EXPECT_FALSE(bitmap);
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
      continue;
    }
    ASSERT_TRUE(bitmap) << why;
    EXPECT_EQ(bitmap->colorTable.size(), c.tableSize);
    if (c.tableSize > 5) EXPECT_EQ(bitmap->colorTable[5], 0x050505u);
  }
}

TEST(BitmapColorTable, OverlaysOnlyTheEntriesTheFileHas) {
  const auto bytes = EncodeBmp(Indexed(4, 4, 16, 16));
  plat::PaletteEntries entries{};
  for (auto& e : entries) e = {200, 100, 50, 0};
  EXPECT_EQ(plat::ReadBitmapColorTable(bytes.data(), bytes.size(), entries), 16);
  EXPECT_EQ(entries[15].red, 15);
  EXPECT_EQ(entries[16].red, 200);  // left as it was
  EXPECT_EQ(plat::ReadBitmapColorTable(bytes.data(), 20, entries), -1);
}

// The GDI colour match at each depth: cyan is the menus' key, 0x07FF in RGB 5:6:5; the
// pixel used for the match is put back.
TEST(SurfaceColorMatch, MatchesAtEachDepthAndLeavesThePixel) {
  for (int bits : {16, 32, 8}) {
    SCOPED_TRACE(bits);
    auto surface = plat::Surface::Create(4, 4, bits);
    ASSERT_TRUE(surface);
    surface->SetPixelRgb(0, 0, 0x123456);
    const std::uint32_t before = surface->GetPixelRgb(0, 0);
    const std::uint32_t cyan = plat::MatchSurfaceColor(surface.get(), kGdiCyan);
    EXPECT_EQ(cyan, surface->PixelValueOf(0x00FFFF));
    if (bits == 16) EXPECT_EQ(cyan, 0x07FFu);
    EXPECT_EQ(surface->GetPixelRgb(0, 0), before);
    EXPECT_EQ(plat::MatchSurfaceColor(surface.get(), plat::kNoGdiColor), plat::kNoGdiColor);
  }
  EXPECT_EQ(plat::MatchSurfaceColor(nullptr, kGdiCyan), plat::kNoGdiColor);

  // A surface still drawing is waited for.
  auto busy = plat::Surface::Create(2, 2, 16);
  busy->InjectFaults(3, false);
  EXPECT_EQ(plat::MatchSurfaceColor(busy.get(), kGdiCyan), 0x07FFu);
  ASSERT_EQ(plat::SetSurfaceColorKey(busy.get(), kGdiCyan), kResultOk);
  EXPECT_EQ(busy->colorKey()->low, 0x07FFu);
  EXPECT_EQ(busy->colorKey()->high, 0x07FFu);
}

// The test switch: "still drawing" n times, then lost until restored; a restore can be
// made to fail once.
TEST(SurfaceFaults, StillDrawingThenLostUntilRestored) {
  auto surface = plat::Surface::Create(8, 8, 16);
  auto source = plat::Surface::Create(2, 2, 16);
  surface->InjectFaults(2, true, 0x88760091);
  const plat::SurfaceRect rect{0, 0, 2, 2};
  EXPECT_EQ(surface->Blt(&rect, nullptr, nullptr, plat::kBltColorFill, 5), plat::kSurfaceStillDrawing);
  EXPECT_EQ(surface->BltFast(0, 0, source.get(), nullptr, 0), plat::kSurfaceStillDrawing);
  EXPECT_TRUE(surface->IsLost());
  plat::SurfaceDesc desc;
  EXPECT_EQ(surface->Lock(&desc), plat::kSurfaceLost);
  EXPECT_EQ(surface->Restore(), 0x88760091u);
  EXPECT_TRUE(surface->IsLost());
  EXPECT_EQ(surface->Restore(), kResultOk);
  EXPECT_FALSE(surface->IsLost());
  EXPECT_EQ(surface->Blt(&rect, nullptr, nullptr, plat::kBltColorFill, 5), kResultOk);
  EXPECT_EQ(surface->GetFlipStatus(), kResultOk);

  // A lost source fails the copy onto a good target.
  source->InjectFaults(0, true);
  EXPECT_EQ(surface->BltFast(0, 0, source.get(), nullptr, 0), plat::kSurfaceLost);
}

std::vector<std::string> Rows(const plat::Surface& s, std::uint32_t ink) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.height(); ++y) {
    std::string row;
    for (int x = 0; x < s.width(); ++x) row += s.GetPixelRgb(x, y) == ink ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Pens: a solid pen is centred on the outline, an inside-frame pen lies within the
// rectangle; a hollow brush leaves the inside; lines leave out their end point.
TEST(Painter, PensBrushesAndLines) {
  auto s = plat::Surface::Create(10, 10, 16);
  plat::Painter paint(s.get());
  paint.SetHollowBrush();
  paint.SetPen(plat::PenStyle::kInsideFrame, 2, 0xFFFFFF);
  paint.Rectangle({1, 1, 9, 9});
  const std::vector<std::string> inside = {
      "..........", ".########.", ".########.", ".##....##.", ".##....##.",
      ".##....##.", ".##....##.", ".########.", ".########.", ".........."};
  EXPECT_EQ(Rows(*s, 0xFFFFFF), inside);

  paint.FillRect({0, 0, 10, 10}, 0);
  paint.SetPen(plat::PenStyle::kSolid, 3, 0xFFFFFF);
  paint.SetBrush(0xFF0000);
  paint.Rectangle({2, 2, 8, 8});
  // The outline pixels are x and y 2 and 7; a 3-wide pen covers one pixel either side.
  EXPECT_EQ(Rows(*s, 0xFFFFFF)[1], ".########.");
  EXPECT_EQ(Rows(*s, 0xFFFFFF)[4], ".###..###.");
  EXPECT_EQ(s->GetPixelRgb(4, 4), 0xFF0000u);

  paint.FillRect({0, 0, 10, 10}, 0);
  paint.SetPen(plat::PenStyle::kSolid, 1, 0xFFFFFF);
  paint.MoveTo(0, 0);
  paint.LineTo(4, 4);
  paint.LineTo(9, 4);
  EXPECT_EQ(Rows(*s, 0xFFFFFF)[3], "...#......");
  EXPECT_EQ(Rows(*s, 0xFFFFFF)[4], "....#####.");  // the last end point (9, 4) is left out
}

// Text in the layer's font: its extent, and a centred word-wrap whose measuring pass
// gives the size the drawing takes.
TEST(Painter, TextExtentAndCentredWordWrap) {
  auto s = plat::Surface::Create(200, 80, 16);
  plat::Painter paint(s.get());
  paint.SetTextScale(2);
  EXPECT_EQ(paint.TextExtent("ABC").width, 3 * plat::kFontCellWidth * 2);
  EXPECT_EQ(paint.TextExtent("ABC").height, plat::kFontCellHeight * 2);

  // 12 pixels a character: 8 characters fit a 100-pixel line.
  EXPECT_EQ(paint.WrapLines("ONE TWO THREE FOUR", 100), (std::vector<std::string>{"ONE TWO", "THREE", "FOUR"}));
  EXPECT_EQ(paint.WrapLines("A\n\nB", 100), (std::vector<std::string>{"A", "", "B"}));
  EXPECT_EQ(paint.WrapLines("UNBREAKABLEWORD X", 60), (std::vector<std::string>{"UNBREAKABLEWORD", "X"}));

  const plat::SurfaceRect box{0, 0, 100, 80};
  const plat::TextSize measured = paint.DrawTextWrapped(box, "ONE TWO THREE FOUR", true, true);
  EXPECT_EQ(measured.width, 7 * 12);
  EXPECT_EQ(measured.height, 3 * plat::kFontCellHeight * 2);
  EXPECT_EQ(Rows(*s, 0xFFFFFF)[2], std::string(200, '.'));  // measuring draws nothing

  paint.SetTextColor(0xFFFFFF);
  paint.DrawTextWrapped(box, "ONE TWO THREE FOUR", true);
  // "FOUR" (48 pixels) centred on 100: from x 26; its rows start at y 40.
  int left = 200, right = -1;
  for (int y = 40; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (s->GetPixelRgb(x, y) == 0xFFFFFF) left = std::min(left, x), right = std::max(right, x);
  EXPECT_EQ(left, 26);
  EXPECT_LT(right, 26 + 48);
  EXPECT_EQ(Rows(*s, 0xFFFFFF)[70], std::string(200, '.'));
}

// The display counter: hides and shows nest, the cursor shows at 0 and above.
TEST(CursorCounter, CountsNestedHidesAndShows) {
  const int start = plat::CursorDisplayCount();
  EXPECT_EQ(plat::ShowCursor(false), start - 1);
  EXPECT_EQ(plat::ShowCursor(false), start - 2);
  EXPECT_EQ(plat::ShowCursor(true), start - 1);
  EXPECT_EQ(plat::ShowCursor(true), start);
  const plat::CursorShape before = plat::SetCursorShape(plat::CursorShape::kWait);
  EXPECT_EQ(plat::CurrentCursorShape(), plat::CursorShape::kWait);
  EXPECT_EQ(plat::SetCursorShape(before), plat::CursorShape::kWait);
}

}  // namespace
