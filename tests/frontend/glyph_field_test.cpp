// Glyph fields on a real menu display: keys, clicks and the cells, caret and glyphs
// they draw, read back from the back buffer.
#include <vector>

#include "game/frontend/widgets/glyph_field.h"
#include "platform/input/keys.h"
#include "tests/frontend/widget_fixtures.h"

namespace {

using namespace widgettest;

constexpr int kCellW = 10, kCellH = 12;
constexpr std::uint32_t kBlankCell = 0x808080, kCaretFrame[3] = {0xC02020, 0x20C020, 0x2020C0};

// Each glyph cell a colour of its own; three 3 x 12 caret frames at 0, 48.
std::uint32_t CellColour(int column, int row) { return 0x100000u * std::uint32_t(row + 1) + 0x1000u * std::uint32_t(column + 1) + 0x30; }

BmpPicture GlyphPicture() {
  return menutest::Rgb(11 * kCellW, 5 * kCellH, [](int x, int y) -> std::uint32_t {
    const int column = x / kCellW, row = y / kCellH;
    // The bottom strip is tested first because it holds no glyphs. The x < 9 guard also keeps x /
    // 3 within the three caret colours.
    if (row == 4) return x < 9 ? kCaretFrame[x / 3] : menutest::kCyan;
    if (row == kGlyphBlankRow && column == kGlyphBlankColumn) return kBlankCell;
    return CellColour(column, row);
  });
}

// Leaves each test an active field at 100, 100 with empty cells. GoogleTest builds a new fixture
// for every test, so text and caret carry over only within a test.
class GlyphFieldTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    const std::string path = menutest::WritePicture(folder_, "type.bmp", GlyphPicture());
    // Four cells of 10 fit in 46: 3 on either side; 20 high: 4 above.
    ASSERT_EQ(GlyphFieldSetup(*field_, {100, 100, 146, 120}, path.c_str(), display_.get(), kCellW, kCellH), kResultOk);
    // Three frames, each held 100 ms; the rectangle is the first frame's place in the picture,
    // below the four glyph rows.
    GlyphFieldSetCaretFrames(*field_, 3, 100, {0, 48, 3, 60}, 0);
    GlyphFieldSetActive(*field_, 1);
  }
  std::unique_ptr<GlyphField> field_ = GlyphFieldCreate();
};

TEST_F(GlyphFieldTest, SetUpCentresTheCells) {
  EXPECT_EQ(field_->cells, 4);
  EXPECT_EQ(field_->offsetX, 3);
  EXPECT_EQ(field_->offsetY, 4);
  EXPECT_EQ(field_->bufferSize, 5u);
  EXPECT_TRUE(field_->editable);
}

TEST_F(GlyphFieldTest, KeysEditTheText) {
  struct Case {
    const char* name;
    const char* start;
    int caret;
    std::vector<plat::WParam> keys;
    const char* text;
    int caretAfter;
  };
  // Keys are key codes, not characters: 0x61, 0x70 and 0x7A would be 'a', 'p' and 'z' in ASCII,
  // and GlyphCell accepts small letters, so the field has to refuse them itself.
  const Case cases[] = {
      {"a fourth letter goes in, a fifth does not", "ABC", 3, {'D', 'E'}, "ABCD", 4},
      {"digits have glyphs", "", 0, {'7', '0'}, "70", 2},
      {"the space is refused", "AB", 2, {plat::kKeySpace}, "AB", 2},
      {"keypad and function keys are no letters", "", 0, {0x61, 0x70, 0x7A, plat::kKeyBackquote}, "", 0},
      {"inserted at the caret", "AB", 2, {plat::kKeyLeft, 'X'}, "AXB", 2},
      {"Left stops at the start", "AB", 1, {plat::kKeyLeft, plat::kKeyLeft, 'Q'}, "QAB", 1},
      {"Right stops at the end", "AB", 1, {plat::kKeyRight, plat::kKeyRight, 'Q'}, "ABQ", 3},
      {"Backspace deletes before the caret", "ABC", 1, {plat::kKeyBackspace, plat::kKeyBackspace}, "BC", 0},
      {"Delete deletes at the caret", "ABC", 1, {plat::kKeyDelete, plat::kKeyDelete, plat::kKeyDelete}, "A", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlyphFieldSetText(*field_, c.start);
    // Set after the text, so that a case starts at its own caret whatever the case before it or
    // the new text left there.
    field_->caret = c.caret;
    for (plat::WParam key : c.keys) GlyphFieldKey(*field_, key);
    EXPECT_EQ(field_->text, c.text);
    EXPECT_EQ(field_->caret, c.caretAfter);
  }
  // Only while active and editable.
  GlyphFieldSetText(*field_, "AB");
  field_->caret = 2;
  GlyphFieldSetActive(*field_, 0);
  // 'C' would fit as the third of four letters, so only the inactive state can refuse it.
  EXPECT_EQ(GlyphFieldKey(*field_, 'C'), 0);
  auto plain = GlyphFieldCreate();
  GlyphFieldSetActive(*plain, 1);
  // Active but never set up, so this field takes no key either.
  EXPECT_EQ(GlyphFieldKey(*plain, 'C'), 0);
  EXPECT_EQ(field_->text, "AB");
  EXPECT_TRUE(plain->text.empty());
}

TEST_F(GlyphFieldTest, TextIsCutAndKeptAsCapitals) {
  GlyphFieldSetText(*field_, "ab12cd");
  EXPECT_EQ(field_->text, "AB12");
  GlyphFieldSetText(*field_, nullptr);
  EXPECT_EQ(field_->text, "");
  EXPECT_EQ(field_->caret, 0);
  int column = 0, row = 0;
  EXPECT_TRUE(GlyphCell('w', column, row));
  // Packs both results into one number. With eleven glyphs a row, W is number 22 counted from 0,
  // so column 0, row 2; '0' is number 35, so column 2, row 3, giving 23.
  EXPECT_EQ(column * 10 + row, 2);
  EXPECT_TRUE(GlyphCell('0', column, row));
  EXPECT_EQ(column * 10 + row, 23);
  EXPECT_FALSE(GlyphCell('-', column, row));
}

// Glyphs, blanks after the text and the caret just left of its cell.
TEST_F(GlyphFieldTest, DrawsGlyphsBlanksAndTheCaret) {
  GlyphFieldSetText(*field_, "AZ8");
  field_->caret = 1;
  Clear();
  ASSERT_EQ(GlyphFieldDraw(*field_, nullptr), kResultOk);
  // The field's corner plus its offsets of 3 and 4. Adding 5 samples the middle of a cell, clear
  // of the narrow caret.
  const int x0 = 103, y = 104;
  EXPECT_EQ(At(x0 + 5, y + 5), Shown(CellColour(0, 0)));    // A
  EXPECT_EQ(At(x0 + 15, y + 5), Shown(CellColour(3, 2)));   // Z
  EXPECT_EQ(At(x0 + 25, y + 5), Shown(CellColour(0, 3)));   // 8
  EXPECT_EQ(At(x0 + 35, y + 5), Shown(kBlankCell));
  EXPECT_EQ(At(x0 + 45, y + 5), Shown(0));                   // past the cells
  // An empty field: the caret's frame, 3 wide, ends where the first cell begins.
  GlyphFieldSetText(*field_, "");
  field_->caret = 0;
  Clear();
  GlyphFieldDraw(*field_, nullptr);
  // The caret covers x 100 to 102: 101 lies in it, 99 just outside.
  EXPECT_EQ(At(x0 - 2, y + 5), Shown(kCaretFrame[0]));
  EXPECT_EQ(At(x0 - 4, y + 5), Shown(0));
  Wait(100);
  GlyphFieldDraw(*field_, nullptr);
  EXPECT_EQ(At(x0 - 2, y + 5), Shown(kCaretFrame[1])) << "the caret is animated";
  GlyphFieldSetActive(*field_, 0);
  // Without this the pixel could still show the caret from the draw before.
  Clear();
  GlyphFieldDraw(*field_, nullptr);
  EXPECT_EQ(At(x0 - 2, y + 5), Shown(0)) << "no caret while inactive";
  EXPECT_EQ(GlyphFieldDraw(*GlyphFieldCreate(), nullptr), kResultFail);
}

TEST_F(GlyphFieldTest, ClicksPlaceTheCaretAndActivate) {
  GlyphFieldSetText(*field_, "ABC");
  field_->caret = 3;
  GlyphFieldHover(*field_, 0, Point(111, 110));
  EXPECT_TRUE(field_->hovered);
  // Cells are counted from the field's left edge, not from the first glyph at 103: 11 / 10 is 1,
  // where 8 / 10 would be 0.
  GlyphFieldClick(*field_, 0, Point(111, 110));  // (111 - 100) / 10
  EXPECT_EQ(field_->caret, 1);
  EXPECT_TRUE(field_->active);
  GlyphFieldHover(*field_, 0, Point(145, 110));
  GlyphFieldClick(*field_, 0, Point(145, 110));  // cell 4: beyond the text
  EXPECT_EQ(field_->caret, 1);
  GlyphFieldHover(*field_, 0, Point(150, 110));
  EXPECT_FALSE(field_->hovered);
  GlyphFieldClick(*field_, 0, Point(150, 110));
  EXPECT_FALSE(field_->active);
  GlyphFieldHover(*field_, 0, Point(111, 110));
  // Point 101 is cell 0, so a caret still at 1 shows that this click only activated the field.
  GlyphFieldClick(*field_, 0, Point(101, 110));  // inactive: activates, caret stays
  EXPECT_TRUE(field_->active);
  EXPECT_EQ(field_->caret, 1);
  GlyphFieldFree(*field_);
  EXPECT_FALSE(field_->ready);
  // The object outlives GlyphFieldFree, since field_ still owns it, and drawing it then answers
  // failure.
  EXPECT_EQ(GlyphFieldDraw(*field_, nullptr), kResultFail);
}

}  // namespace
