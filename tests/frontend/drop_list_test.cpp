// Drop lists and list boxes on a real menu display, clicked through the real message
// pump.
#include "game/frontend/widgets/drop_list.h"

#include <string>

#include "game/frontend/widgets/list_box.h"
#include "tests/frontend/widget_fixtures.h"

namespace {

using namespace widgettest;

class DropListTest : public WidgetTest {
 protected:
  std::unique_ptr<DropList> List() {
    auto list = DropListCreate(display_.get(), &sounds_, font_.c_str(), 100, 100, 10);
    DropListSetPictures(*list, {246, 32, 254, 38}, {246, 38, 254, 44});
    DropListSetMarkerFrames(*list, 200, 0, 8, 8, 3);
    for (const char* item : {"English", "Deutsch", "Francais"}) DropListAdd(*list, item);
    return list;
  }
  void Click(int x, int y) {
    ASSERT_TRUE(plat::InjectMouseButton(1, true, x, y));
    ASSERT_TRUE(plat::InjectMouseButton(1, false, x, y));
    Pump();
  }
};

TEST_F(DropListTest, RowsAreChosenByTheirHeightAndTheRowBelowTheLastChoosesNothing) {
  auto list = List();
  int answer = -1;
  g_onMessage = [&](const Message& m) {
    if (m.msg == plat::kMsgLButtonUp) answer = DropListClick(*list, m.w, m.l);
  };
  EXPECT_EQ(list->current, " ");  // nothing chosen until a screen selects
  struct Case {
    int y;  // from the box's top
    const char* chosen;
    int answer;
  };
  // Rows 16 pixels apart (glyph height 11 + 5): row 1 the first item.
  const Case cases[] = {{17, "English", 1}, {33, "Deutsch", 1}, {63, "Francais", 1}, {65, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    DropListSelect(*list, 3);
    Plays();
    Click(110, 105);  // open
    ASSERT_EQ(answer, 1);
    ASSERT_EQ(list->open, 1);
    Click(110, 100 + c.y);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(list->open, 0);
    EXPECT_EQ(list->current, c.chosen ? c.chosen : "Francais");
    EXPECT_EQ(list->changed, c.answer);
    EXPECT_EQ(Plays(), 1 + c.answer);  // "Drop" on open and on a choice
  }
  // "Drop" plays whatever the menu sounds say.
  ui_.menuSounds = 0;
  Click(110, 105);
  EXPECT_EQ(Plays(), 1);
  EXPECT_EQ(DropListFind(*list, "english"), 0);
  EXPECT_EQ(DropListFind(*list, "FRANCAIS"), 2);
  EXPECT_EQ(DropListFind(*list, "Engl"), -1);
}

// Indexes from files: outside the items nothing is selected and " " is copied.
TEST_F(DropListTest, IndexesOutsideTheItemsSelectNothing) {
  auto list = List();
  char text[16];
  struct Case {
    int index;
    const char* text;
  };
  const Case cases[] = {{0, "English"}, {1, "English"}, {3, "Francais"}, {4, " "}, {-1, " "}, {1 << 30, " "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    DropListSelect(*list, 2);
    DropListGetText(*list, c.index, text, sizeof text);
    EXPECT_STREQ(text, c.text);
    const bool inside = std::string(c.text) != " ";
    EXPECT_EQ(DropListSelect(*list, c.index), inside ? c.index : -1);
    EXPECT_EQ(list->current, c.text);
    EXPECT_EQ(list->selected, inside ? c.index : 2);
  }
  DropListGetText(*list, 3, text, 4);  // cut to the buffer
  EXPECT_STREQ(text, "Fra");
  DropListClear(*list);
  DropListGetText(*list, 1, text, sizeof text);
  EXPECT_STREQ(text, " ");
}

// Open, the items lie on the rows below the box and the marker beside the selected one,
// the last included.
TEST_F(DropListTest, OpenListDrawsItemsAndTheMarkerOnTheSelectedRow) {
  auto list = List();
  DropListSelect(*list, 3);
  Clear();
  DropListDraw(*list);
  EXPECT_EQ(At(100 + 90 - 9 - 4 + 1, 102), Shown(kClosedPicture));
  EXPECT_FALSE(GlyphAt(100, 116));
  list->open = 1;
  Clear();
  DropListDraw(*list);
  EXPECT_EQ(At(100 + 90 - 9 - 4 + 1, 102), Shown(kOpenPicture));
  for (int row = 0; row <= 3; ++row) EXPECT_TRUE(GlyphAt(100, 100 + 16 * row)) << row;
  EXPECT_FALSE(GlyphAt(100, 100 + 16 * 4));
  EXPECT_EQ(At(177 + 2, 100 + 16 * 3 + 1 + 2), Shown(kMarker));
  EXPECT_NE(At(177 + 2, 100 + 16 * 2 + 1 + 2), Shown(kMarker));
  EXPECT_EQ(list->field->x, 100);  // put back on the box with the choice
  EXPECT_EQ(list->field->text, "Francais");
}

// A list of more items than its visible rows (the host set-up's 16 maximum players in
// 4 rows) shows that many at a time, not a column running down the screen: it opens
// with the chosen item in view and its marker beside it, a row chooses the item shown
// there, the row below the last shown chooses nothing, and the wheel scrolls within
// the items.
TEST_F(DropListTest, AListLongerThanItsRowsShowsThemAndScrolls) {
  auto list = DropListCreate(display_.get(), &sounds_, font_.c_str(), 100, 100, 10);
  DropListSetPictures(*list, {246, 32, 254, 38}, {246, 38, 254, 44});
  DropListSetMarkerFrames(*list, 200, 0, 8, 8, 3);
  for (int n = 1; n <= 16; ++n) DropListAdd(*list, std::to_string(n).c_str());
  DropListSetVisibleRows(*list, 4);
  int answer = -1;
  g_onMessage = [&](const Message& m) {
    if (m.msg == plat::kMsgLButtonUp) answer = DropListClick(*list, m.w, m.l);
  };
  const auto wheel = [&](int notches) {
    return DropListWheel(*list, plat::WParam(std::uint16_t(std::int16_t(notches * 120))) << 16, Point(110, 120));
  };
  EXPECT_EQ(wheel(-1), 0);  // closed: the wheel is not the list's

  DropListSelect(*list, 10);
  Click(110, 105);
  ASSERT_EQ(list->open, 1);
  EXPECT_EQ(DropListShownRows(*list), 4);
  EXPECT_EQ(list->firstShown, 6);  // items 7 to 10, the chosen one on the last row
  Clear();
  DropListDraw(*list);
  for (int row = 1; row <= 4; ++row) EXPECT_TRUE(GlyphAt(100, 100 + 16 * row)) << row;
  for (int row = 5; row <= 16; ++row) EXPECT_FALSE(GlyphAt(100, 100 + 16 * row)) << row;
  EXPECT_EQ(At(177 + 2, 100 + 16 * 4 + 1 + 2), Shown(kMarker));

  struct Step {
    int notches;  // away from the player is up the list
    int first;
  };
  for (const Step& s : {Step{-1, 7}, Step{3, 4}, Step{-20, 12}, Step{20, 0}, Step{-2, 2}}) {
    EXPECT_EQ(wheel(s.notches), 1);
    EXPECT_EQ(list->firstShown, s.first) << s.notches;
  }
  // Scrolled away from the chosen item: no marker on any row.
  Clear();
  DropListDraw(*list);
  for (int row = 1; row <= 4; ++row) EXPECT_NE(At(177 + 2, 100 + 16 * row + 1 + 2), Shown(kMarker)) << row;

  // Row 2 shows item 4; the row below the last shown closes without a choice.
  Click(110, 100 + 16 * 2 + 3);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(list->current, "4");
  EXPECT_EQ(list->selected, 4);
  Click(110, 105);
  ASSERT_EQ(list->open, 1);
  EXPECT_EQ(list->firstShown, 2);  // item 4 already in view: the rows stay
  Click(110, 100 + 16 * 5 + 3);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(list->open, 0);
  EXPECT_EQ(list->current, "4");

  // Fewer items than rows: every item shows and nothing scrolls.
  DropListClear(*list);
  for (const char* t : {"2", "3", "4"}) DropListAdd(*list, t);
  DropListSelect(*list, 3);
  Click(110, 105);
  EXPECT_EQ(DropListShownRows(*list), 3);
  EXPECT_EQ(list->firstShown, 0);
  EXPECT_EQ(wheel(-1), 0);
  Click(110, 100 + 16 * 3 + 3);
  EXPECT_EQ(list->current, "4");
}

TEST_F(DropListTest, ListBoxFramesRowsAndTakesClicks) {
  auto box = ListBoxCreate(display_.get(), &sounds_, font_.c_str(), 200, 200, 10, 0);
  // Hidden: nothing drawn. Visible and empty: a frame 12 rows high.
  Clear();
  ListBoxDraw(*box);
  EXPECT_EQ(At(199, 198), Shown(0));
  ListBoxSetVisible(*box, 1);
  Clear();
  ListBoxDraw(*box);
  EXPECT_EQ(box->height, 12);
  EXPECT_EQ(At(199, 198), Shown(RgbOfGdiColor(kListWhite)));
  EXPECT_EQ(At(250, 205), Shown(RgbOfGdiColor(kListFace)));
  EXPECT_EQ(At(250, 212), Shown(RgbOfGdiColor(kListDark)));
  EXPECT_EQ(At(250, 213), Shown(0));

  for (const char* text : {"one", "two", "three", "four"}) ListBoxAdd(*box, text);
  ListBoxSelect(*box, 1);
  ListBoxDraw(*box);  // the height follows the texts when drawn
  ListBoxHover(*box, 0, Point(250, 200 + 12 * 2 + 5));
  EXPECT_EQ(box->hoverRow, 3);
  Clear();
  ListBoxDraw(*box);
  EXPECT_EQ(box->height, 48);
  EXPECT_EQ(At(290, 200 + 12 * 2 - 2), Shown(RgbOfGdiColor(kListHighlight)));  // 14 rows up from its bottom
  EXPECT_EQ(At(290, 200 + 12 * 3 - 1), Shown(RgbOfGdiColor(kListHighlight)));
  EXPECT_EQ(At(290, 200 + 12 * 3), Shown(RgbOfGdiColor(kListFace)));
  EXPECT_TRUE(GlyphAt(210, 212));              // the texts at x + 10
  EXPECT_TRUE(GlyphAt(200 + 120 - 10, 212));   // "*" beside the selected row 2
  EXPECT_FALSE(GlyphAt(200 + 120 - 10, 200));

  // Outside: answers 1 and stays open; the third row: row 3, hidden.
  EXPECT_EQ(ListBoxClick(*box, 0, Point(100, 100)), 1);
  EXPECT_EQ(box->visible, 1);
  EXPECT_EQ(box->selected, 2);
  EXPECT_EQ(ListBoxClick(*box, 0, Point(250, 200 + 12 * 2 + 3)), 1);
  EXPECT_EQ(box->selected, 3);
  EXPECT_EQ(box->visible, 0);
  // Filled again, the list has the rows it shows.
  ListBoxClear(*box);
  ListBoxAdd(*box, "alone");
  ListBoxSetVisible(*box, 1);
  ListBoxDraw(*box);
  EXPECT_EQ(box->height, 12);
}

TEST_F(DropListTest, TextListCountsToTheFirstNullAndHighlightsTheHoveredRow) {
  const char* texts[11] = {"alpha", "beta", "gamma", nullptr, "delta"};
  TextList list;
  TextListInit(list, display_.get(), 7, 300, 100, texts, 11, 150);
  EXPECT_EQ(TextListCount(list), 3);
  TextListHover(list, 0, Point(350, 100 + 12 * 3 + 5));  // the fourth row's place
  EXPECT_EQ(list.selected, -1);
  TextListHover(list, 0, Point(350, 100 + 12 * 1 + 5));
  EXPECT_EQ(list.selected, 1);
  Clear();
  TextListDraw(list);
  EXPECT_EQ(At(350, 105), Shown(0));  // hidden
  list.visible = 1;
  TextListDraw(list);
  EXPECT_EQ(At(300, 100), Shown(RgbOfGdiColor(kListWhite)));
  EXPECT_EQ(At(350, 105), Shown(RgbOfGdiColor(kListFace)));
  EXPECT_EQ(At(350, 118), Shown(RgbOfGdiColor(kListHighlight)));
  EXPECT_EQ(At(350, 100 + 37), Shown(RgbOfGdiColor(kListWhite)));  // h = 38
  EXPECT_EQ(At(350, 100 + 38), Shown(0));
  // A capacity below the first null counts only the capacity.
  TextListInit(list, display_.get(), 7, 300, 100, texts, 2, 150);
  EXPECT_EQ(TextListCount(list), 2);
}

}  // namespace
