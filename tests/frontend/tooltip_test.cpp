// Tooltips: their size and picture, when and where they show on a real menu display
// under the fixed clock, and the tooltip lines of the language file.
#include <set>
#include <string>
#include <vector>

#include "game/frontend/string_table.h"
#include "game/frontend/widgets/tooltip.h"
#include "platform/display/bitmap_font.h"
#include "platform/system/files.h"
#include "tests/frontend/widget_fixtures.h"

namespace {

using namespace widgettest;
using menutest::KeepShot;

// Heights below are written in lines of this font, so they follow its cell height; widths are
// plain numbers based on 6 pixels a character.
constexpr int kLine = plat::kFontCellHeight;

TEST(TooltipLayout, WideTextsWrapInTheMaximumWidth) {
  // Fifty characters measure 300 pixels: 160 wide and four lines high before the wrap.
  const std::string wide = "Choose the map you want to play on and its teams!!";
  ASSERT_EQ(wide.size(), 50u);
  const TooltipLayout layout = TooltipMeasure(wide, kTooltipFontHeight);
  EXPECT_EQ(layout.measuredWidth, 300);
  EXPECT_EQ(layout.width, 160);
  EXPECT_EQ(layout.height, 4 * kLine);
  // "Choose the map you want to" is exactly 26 characters, and the remaining 23 fit on a second
  // line.
  EXPECT_EQ(layout.wrappedHeight, 2 * kLine) << "lines of 26 characters at most (156 pixels)";
  const TooltipLayout narrow = TooltipMeasure("Quit", kTooltipFontHeight);
  EXPECT_EQ(narrow.width, 24);
  EXPECT_EQ(narrow.wrappedHeight, kLine);
  // The picture is made without a display. It is 6 pixels larger each way than the text, 160 + 6
  // by two lines + 6, which leaves 3 on every side.
  auto tip = ToolTipCreate(nullptr, {0, 0, 10, 10}, wide.c_str(), 1500, kTooltipFontHeight, kTooltipColor);
  ASSERT_TRUE(tip->bitmap);
  EXPECT_EQ(tip->bitmap->width, 166);
  EXPECT_EQ(tip->bitmap->height, 2 * kLine + 6);
}

// Four letters of 6 pixels and the margins make the width of 30. The white top and left edges and
// the black bottom and right ones meet at two corners, and the points checked keep off those.
TEST(TooltipLayout, PictureIsFramedRedWithBlackText) {
  auto tip = ToolTipCreate(nullptr, {0, 0, 10, 10}, "Quit", 1500, kTooltipFontHeight, kTooltipColor);
  ASSERT_TRUE(tip->bitmap);
  const plat::Bitmap& b = *tip->bitmap;
  ASSERT_EQ(b.width, 30);
  ASSERT_EQ(b.height, kLine + 6);
  auto at = [&](int x, int y) { return b.pixels[std::size_t(y) * std::size_t(b.width) + std::size_t(x)]; };
  EXPECT_EQ(at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(at(0, b.height - 2), 0xFFFFFFu);
  EXPECT_EQ(at(b.width - 1, 1), 0x000000u);
  EXPECT_EQ(at(1, b.height - 1), 0x000000u);
  EXPECT_EQ(at(1, 1), 0xFF0000u) << "GDI colour 255 is pure red";
  int black = 0;
  // The loops cover just the text's area, 24 pixels wide from 3 in, so the black edges are not
  // counted as text.
  for (int y = 3; y < 3 + kLine; ++y)
    for (int x = 3; x < 27; ++x) black += at(x, y) == 0;
  EXPECT_GT(black, 20) << "the text";
  EXPECT_EQ(ToolTipSetText(*tip, nullptr), kResultFail);
  EXPECT_EQ(ToolTipSetText(*tip, "Quit the game"), kResultOk);
  // The picture is made anew for the new text: 13 characters of 6 pixels and the margins. The
  // refused null before it does not keep the tip from taking another text.
  EXPECT_EQ(tip->bitmap->width, 13 * 6 + 6);
}

class TooltipTest : public WidgetTest {
 protected:
  // The position is read back because the tips depend on where the cursor really is. A failed
  // ASSERT in here leaves only this helper; the test itself goes on.
  void Rest(int x, int y) {
    plat::SetCursorPos(x, y);
    int cx = -1, cy = -1;
    plat::GetCursorPos(cx, cy);
    ASSERT_EQ(cx, x);
    ASSERT_EQ(cy, y);
  }
  // The top-left corner of a shown tip: its white frame corner on a cleared buffer.
  bool ShownAt(int x, int y) { return At(x, y) == Shown(0xFFFFFF) && At(x + 1, y + 1) == Shown(0xFF0000); }
};

TEST_F(TooltipTest, ShowsAfterTheCursorHasRestedInside) {
  auto tip = ToolTipCreate(display_.get(), {50, 50, 200, 200}, "Quit", 1500, kTooltipFontHeight, kTooltipColor);
  Rest(100, 100);
  Clear();
  // The first draw only takes note of the new cursor position, and the delay runs from there. It
  // must be exceeded: 1500 ms is not enough, 1505 is.
  EXPECT_EQ(ToolTipDraw(*tip), 0) << "the cursor was elsewhere";
  Wait(1500);
  EXPECT_EQ(ToolTipDraw(*tip), 0) << "not past the delay yet";
  Wait(5);
  EXPECT_EQ(ToolTipDraw(*tip), 1);
  // The tip's corner is 17 pixels right of and below the cursor at 100, 100.
  EXPECT_TRUE(ShownAt(117, 117));
  // Moved: nothing until it rests again; a reset restarts the delay.
  Rest(101, 100);
  // A move costs one draw but not a new delay: the next draw shows the tip with no Wait in
  // between. Only the reset below makes the full 1500 ms run again.
  EXPECT_EQ(ToolTipDraw(*tip), 0);
  EXPECT_EQ(ToolTipDraw(*tip), 1);
  ToolTipReset(*tip);
  EXPECT_EQ(ToolTipDraw(*tip), 0);
  Wait(1505);
  EXPECT_EQ(ToolTipDraw(*tip), 1);
  // On the hot rectangle's edge it never shows.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{50, 100}, {100, 200}, {199, 199}}) {
    Rest(x, y);
    // This draw uses up the move, so its result is ignored; the one after it tells whether the
    // place counts as inside. The left edge at 50 and the bottom at 200 do not, while 199, 199
    // does.
    ToolTipDraw(*tip);
    EXPECT_EQ(ToolTipDraw(*tip), x == 199 ? 1 : 0) << x << ", " << y;
  }
}

TEST_F(TooltipTest, IsPushedBackInsideTheDisplay) {
  // Nine characters: 60 pixels wide.
  auto tip = ToolTipCreate(display_.get(), {600, 440, 640, 480}, "Main menu", 1500, kTooltipFontHeight, kTooltipColor);
  ASSERT_EQ(tip->bitmap->width, 60);
  Rest(630, 470);
  ToolTipDraw(*tip);
  Wait(1505);
  Clear();
  ASSERT_EQ(ToolTipDraw(*tip), 1);
  // At 17 pixels from the cursor the tip would start at 647, 487, off the display. It is moved to
  // end at the display's edges instead: 640 - 60 = 580 across, and 480 less its height down.
  EXPECT_TRUE(ShownAt(580, 480 - tip->bitmap->height));
  EXPECT_EQ(At(639, 479), Shown(0));
}

// A line loads only if the keyword and the section match in their case, all four numbers are
// present and in range, the rectangle is not inverted and the text is not empty. A negative edge
// is allowed, so the line starting at -5 is the second of the two that load.
TEST(TooltipLines, OnlyWellFormedLinesOfTheSectionLoad) {
  const std::string text =
      "FOOLTIP|UI_SETUP|10|20|110|60|Pick a map\n"
      "FOOLTIP|UI_OTHER|10|20|110|60|Another screen's\n"
      "FOOLTIP|ui_setup|10|20|110|60|The section's case differs\n"
      "fooltip|UI_SETUP|10|20|110|60|The key's case differs\n"
      "FOOLTIP|UI_SETUP|10|20|110|Fields missing\n"
      "FOOLTIP|UI_SETUP|10|2x|110|60|Not a number\n"
      "FOOLTIP|UI_SETUP|10|20|110|99999999999|Out of range\n"
      "FOOLTIP|UI_SETUP|110|20|10|60|Inverted\n"
      "FOOLTIP|UI_SETUP|10|60|110|20|Inverted\n"
      "FOOLTIP|UI_SETUP|10|20|110|60|\n"
      "STRING|5|UI_SETUP\n"
      "FOOLTIP|UI_SETUP|-5|0|640|480|Leave the game\n";
  StringTable table;
  StringTableAddText(&table, text.data(), text.size());
  ListHead list;
  EXPECT_EQ(LoadSectionTooltipsFrom(table, "UI_SETUP", list, nullptr), kResultOk);
  std::vector<std::string> texts;
  for (ToolTip* tip = list.FirstOwner<ToolTip>(); tip; tip = ListHead::NextOwner<ToolTip>(&tip->node))
    texts.push_back(tip->text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Pick a map", "Leave the game"}));
  ToolTip* first = list.FirstOwner<ToolTip>();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->hot.left, 10);
  EXPECT_EQ(first->hot.top, 20);
  EXPECT_EQ(first->hot.right, 110);
  EXPECT_EQ(first->hot.bottom, 60);
  // The lines carry neither a delay nor a colour; the loader gives each tip these two.
  EXPECT_EQ(first->delay, 1500u);
  EXPECT_EQ(first->color, 255u);
  // The caller owns the loaded tips and frees them through the list, apart from the string table
  // they were read from.
  FreeTooltips(list);
  EXPECT_TRUE(list.empty());
  StringTableFree(&table);
}

// Every tooltip line of the sample language file is well formed: each loads for its
// section.
TEST(TooltipLines, EverySampleLineLoads) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(plat::ResolvePath(std::string(TARVEX_TEST_GAME_DIR) + "/Data/UIArt/English.lng"),
                                  bytes));
  StringTable table;
  StringTableAddText(&table, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A set, because loading a section brings in all its lines at once; a section visited twice
  // would be counted twice.
  std::set<std::string> sections;
  std::size_t lines = 0;
  for (const TextEntry* e = StringTableFirst(table); e; e = StringTableNext(e)) {
    const std::string text = e->text ? e->text : "";
    if (text.rfind("FOOLTIP|", 0) != 0) continue;
    ++lines;
    // The keyword and its bar take 8 characters, so the section runs from there to the next bar:
    // in "FOOLTIP|UI_SETUP|10" that bar is at 16, which gives 8 characters.
    sections.insert(text.substr(8, text.find('|', 8) - 8));
  }
  std::size_t loaded = 0;
  for (const std::string& section : sections) {
    ListHead list;
    LoadSectionTooltipsFrom(table, section.c_str(), list, nullptr);
    loaded += list.Count();
    FreeTooltips(list);
  }
  // One refused line is enough to make the sum of the loaded tips fall short of the lines counted.
  EXPECT_EQ(loaded, lines);
  StringTableFree(&table);
}

// A word-wrapped tip over a screen, to look at.
TEST_F(TooltipTest, WrappedTipOverAScreen) {
  const std::string background = menutest::Background(folder_);
  auto scenery = LoadUiBitmap(display_->directDraw.get(), background.c_str(), 0, 0);
  ASSERT_TRUE(scenery);
  ListHead list;
  const std::string lines = "FOOLTIP|UI_MAIN|200|150|440|330|Start a game against the computer on the map you choose\n";
  StringTable table;
  StringTableAddText(&table, lines.data(), lines.size());
  LoadSectionTooltipsFrom(table, "UI_MAIN", list, display_.get());
  ASSERT_FALSE(list.empty());
  Rest(300, 200);
  // Eighty frames of 20 ms come to 1600 ms, enough to pass the delay of 1500 ms with a few frames
  // left in which the tip is drawn.
  for (int frame = 0; frame < 80; ++frame) {
    // The scenery goes first in every frame: it wipes the frame before, and the tip has to be
    // drawn over it.
    back()->BltFast(0, 0, scenery.get(), nullptr, 0);
    DrawTooltips(list);
    display_->primary->Flip();
    Wait(20);
  }
  plat::Frame shot;
  ASSERT_TRUE(plat::WindowLastFrame(window_, shot));
  KeepShot(shot, "tooltip.bmp");
  const ToolTip& tip = *list.FirstOwner<ToolTip>();
  EXPECT_EQ(tip.bitmap->width, 166);
  // The cursor at 300, 200 puts the tip's corner at 317, 217. The point two further in is on the
  // red face, and the one a row above still shows the background.
  EXPECT_EQ(shot.pixels[std::size_t(217) * 640 + 317], Shown(0xFFFFFF));
  EXPECT_EQ(shot.pixels[std::size_t(219) * 640 + 319], Shown(0xFF0000));
  EXPECT_EQ(shot.pixels[std::size_t(216) * 640 + 317], Shown(menutest::kBackTop));
  ResetTooltips(list);
  back()->BltFast(0, 0, scenery.get(), nullptr, 0);
  DrawTooltips(list);
  EXPECT_EQ(At(319, 219), Shown(menutest::kBackTop)) << "a reset hides it again";
  FreeTooltips(list);
  StringTableFree(&table);
}

}  // namespace
