// Text fields on a real menu display: typed out on the fixed clock, edited with keys
// injected through the real message pump, the key clicks counted on a recording
// sound device.
#include "game/frontend/widgets/text_field.h"

#include <string>

#include "platform/input/keys.h"
#include "tests/frontend/widget_fixtures.h"

namespace {

using namespace widgettest;

class TextFieldTest : public WidgetTest {
 protected:
  std::unique_ptr<TextField> Field(const char* text, int x = 100, int y = 100) {
    auto f = TextFieldCreate(font_.c_str(), display_.get(), &sounds_, 9, 11, 32);
    EXPECT_NE(f->font, nullptr);
    TextFieldSetPos(*f, x, y);
    TextFieldSetText(*f, text);
    return f;
  }
  // Which of the first n glyph places show a glyph, as "x" and "." (a blank shows none).
  std::string Shows(const TextField& f, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += GlyphAt(f.x + 9 * i, f.y) ? 'x' : '.';
    return s;
  }
  std::string DrawAndRead(TextField& f, int n) {
    Clear();
    TextFieldDraw(f);
    return Shows(f, n);
  }
};

// Letter by letter at 75 ms: 1, 2, 3 letters, then all five; a click for each newly
// shown letter that is not a blank.
TEST_F(TextFieldTest, TypewriterShowsOneTwoThreeLettersThenAll) {
  auto f = Field("HE LO");
  TextFieldStartTypeIn(*f, 0, 1);
  Plays();
  std::vector<std::string> seen;
  for (int t = 0; t <= 300; t += 5) {
    const std::string s = DrawAndRead(*f, 5);
    if (seen.empty() || seen.back() != s) seen.push_back(s);
    if (t == 0) EXPECT_EQ(s, "x....");
    if (t == 75) EXPECT_EQ(s, "xx...");
    if (t == 225) EXPECT_EQ(s, "xx.xx");
    Wait(5);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"x....", "xx...", "xx.xx"}));
  EXPECT_EQ(Plays(), 2);  // H and E; the blank and the rest, shown at once, are silent
  EXPECT_EQ(f->typing, 0);
  // Muted: no clicks.
  f->mute = 1;
  TextFieldStartTypeIn(*f, 0, 1);
  for (int t = 0; t <= 300; t += 5) {
    TextFieldDraw(*f);
    Wait(5);
  }
  EXPECT_EQ(Plays(), 0);
}

// A pause of 55 steps of 50 ms keeps the text hidden for 2.7 s.
TEST_F(TextFieldTest, PauseHidesTheTextFor55Steps) {
  auto f = Field("OK");
  TextFieldStartTypeIn(*f, 55, 0);
  const std::uint32_t start = plat::TimeMs();
  std::uint32_t shownAt = 0;
  for (int t = 0; t <= 3000 && !shownAt; t += 25) {
    if (DrawAndRead(*f, 2) == "xx") shownAt = plat::TimeMs() - start;
    Wait(25);
  }
  EXPECT_EQ(shownAt, 2700u);
  EXPECT_EQ(f->started, 1);
}

// WM_CHAR editing through the pump.
TEST_F(TextFieldTest, TypingEditsAtTheCaretWithinTheLimit) {
  struct Case {
    const char* text;
    int caret, maxChars;
    std::string typed;  // "\b" is the Backspace key
    const char* result;
    int caretAfter, clicks;
  };
  const Case cases[] = {
      {"ABCD", 1, -1, "x", "Ax", 2, 1},  // the rest after the caret goes
      {"ABCD", 4, -1, "E", "ABCDE", 5, 1},
      {"AB", 2, -1, "\b", "A", 1, 1},
      {"AB", 0, -1, "\b", "AB", 0, 1},
      {"ABCD", 4, 4, "EF", "ABCD", 4, 0},  // typing stops at the maximum, silently
      {"AB", 2, 4, "CDE", "ABCD", 4, 2},
      {"AB", 1, 2, "Z", "AZ", 2, 1},        // within the limit at the caret
  };
  TextField* current = nullptr;
  g_onMessage = [&](const Message& m) {
    if (current && m.msg == plat::kMsgChar) TextFieldChar(*current, m.w, m.l);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.caret << " + " << c.typed);
    auto f = Field(c.text);
    TextFieldSetMaxChars(*f, c.maxChars);
    TextFieldSetEditable(*f, 1);
    TextFieldSetActive(*f, 1, c.caret);
    current = f.get();
    Plays();
    for (char ch : c.typed) {
      if (ch == '\b') {
        ASSERT_TRUE(plat::InjectKey(plat::kUsageBackspace, true));
        ASSERT_TRUE(plat::InjectKey(plat::kUsageBackspace, false));
      } else {
        ASSERT_TRUE(plat::InjectText(std::string(1, ch)));
      }
      Pump();
    }
    EXPECT_EQ(f->text, c.result);
    EXPECT_EQ(f->caret, c.caretAfter);
    EXPECT_EQ(Plays(), c.clicks);
    current = nullptr;
  }
  // A field that is not both active and editable takes nothing; one being typed out
  // refuses.
  auto f = Field("AB");
  TextFieldSetEditable(*f, 1);
  EXPECT_EQ(TextFieldChar(*f, 'x', 0), kResultOk);
  EXPECT_EQ(f->text, "AB");
  TextFieldSetActive(*f, 1, 2);
  TextFieldStartTypeIn(*f, 0, 1);
  EXPECT_EQ(TextFieldChar(*f, 'x', 0), kResultFail);
  EXPECT_EQ(f->text, "AB");
  char small[3];
  TextFieldSetText(*f, "ABCDEF");
  TextFieldCopyText(*f, small, sizeof small);
  EXPECT_STREQ(small, "AB");
}

// Left moves the caret toward the start down to 0, Right toward the end; Backspace
// on key-down removes at the caret.
TEST_F(TextFieldTest, CaretKeysMoveBothWays) {
  auto f = Field("ABC");
  TextFieldSetEditable(*f, 1);
  TextFieldSetActive(*f, 1, 1);
  g_onMessage = [&](const Message& m) {
    if (m.msg == plat::kMsgKeyDown) TextFieldKey(*f, m.w, m.l);
  };
  const auto press = [&](std::uint8_t key) {
    ASSERT_TRUE(plat::InjectKeyCode(key, true));
    ASSERT_TRUE(plat::InjectKeyCode(key, false));
    Pump();
  };
  press(plat::kKeyLeft);
  EXPECT_EQ(f->caret, 0);
  press(plat::kKeyLeft);
  EXPECT_EQ(f->caret, 0);
  for (int i = 0; i < 4; ++i) press(plat::kKeyRight);
  EXPECT_EQ(f->caret, 3);
  press(plat::kKeyLeft);
  press(plat::kKeyBackspace);  // at 2 of 3: removes the C, the caret goes to 1
  EXPECT_EQ(f->text, "AB");
  EXPECT_EQ(f->caret, 1);
}

// A click on the text starts editing with the caret at the end; one elsewhere ends it
// with the trailing blanks gone.
TEST_F(TextFieldTest, ClickOutsideTrimsTrailingBlanks) {
  auto f = Field("AB  ");
  TextFieldSetEditable(*f, 1);
  EXPECT_EQ(TextFieldClick(*f, 0, Point(101, 101)), 4);
  EXPECT_EQ(f->active, 1);
  EXPECT_EQ(TextFieldClick(*f, 0, Point(100, 101)), -1);  // the edge is outside
  EXPECT_EQ(f->text, "AB");
  EXPECT_EQ(f->active, 0);
  EXPECT_EQ(TextFieldClick(*f, 0, Point(300, 300)), 2);  // inactive: the caret, clamped
  EXPECT_EQ(TextFieldClick(*f, 0, Point(100 + 3 * 9 - 1, 110)), 2);  // up to length + 1 glyphs
}

// The caret's seven frames, 75 ms each, cycle every 525 ms.
TEST_F(TextFieldTest, SevenFrameCaretCyclesEvery525Ms) {
  auto f = Field("AB");
  ASSERT_EQ(TextFieldSetCaretFrames(*f, 0, 19, 8, 8, 7), kResultOk);
  TextFieldSetEditable(*f, 1);
  TextFieldSetActive(*f, 1, 2);
  std::vector<std::uint32_t> colours;
  for (int t = 0; t < 1050; t += 75) {
    Clear();
    TextFieldDraw(*f);
    colours.push_back(At(100 + 2 * 9 + 3, 103));
    Wait(75);
  }
  for (int i = 0; i < 14; ++i) EXPECT_EQ(colours[std::size_t(i)], Shown(kCaret[i % 7])) << i;
}

// The box: glyph width x the maximum (else the length) + 4 wide, glyph height + 4
// high at x - 2, y - 2, the box colour inside white top and left and black bottom and
// right edges.
TEST_F(TextFieldTest, BoxIsFramedAndSizedByTheMaximum) {
  auto f = Field("AB");
  TextFieldSetBoxed(*f, 1);
  TextFieldSetMaxChars(*f, 5);
  Clear();
  TextFieldDraw(*f);
  EXPECT_EQ(At(98, 98), Shown(0xFFFFFF));
  EXPECT_EQ(At(98, 110), Shown(0xFFFFFF));
  EXPECT_EQ(At(100 + 45 + 1, 105), Shown(0x000000));  // the right edge: x - 2 + 49 - 1
  EXPECT_EQ(At(120, 112), Shown(0x000000));           // the bottom: y - 2 + 15 - 1
  EXPECT_EQ(At(130, 105), Shown(0xFFFF00));           // yellow inside, past the text
  EXPECT_EQ(At(100 + 45 + 2, 105), Shown(0));         // nothing beyond
  EXPECT_TRUE(GlyphAt(100, 100));
}

// Bad input: a font sheet smaller than its grid draws nothing outside it; control
// bytes, bytes past 127 and a text far past the display's edge draw without overrun.
TEST_F(TextFieldTest, SmallSheetsAndWildTextsDrawOnlyWhatExists) {
  const std::string small = menutest::WritePicture(folder_, "small.bmp", FontPicture(2));
  auto f = TextFieldCreate(small.c_str(), display_.get(), &sounds_, 9, 11, 32);
  ASSERT_NE(f->font, nullptr);
  TextFieldSetPos(*f, 100, 100);
  TextFieldSetText(*f, "!A0");  // '!' row 0, '0' row 1, 'A' row 2 (not on this sheet)
  Clear();
  TextFieldDraw(*f);
  EXPECT_EQ(Shows(*f, 3), "x.x");

  std::string wild;
  for (int i = 0; i < 1500; ++i) wild.push_back(char(i % 255 + 1));  // every byte but the zero
  auto g = Field(wild.c_str(), 600, 470);
  TextFieldSetBoxed(*g, 1);
  TextFieldStartTypeIn(*g, 0, 1);
  TextFieldSetEditable(*g, 1);
  TextFieldSetActive(*g, 1, 5000);
  EXPECT_EQ(g->caret, int(wild.size()));  // a caret past the end is brought to it
  for (int i = 0; i < 40; ++i) {
    TextFieldDraw(*g);
    Wait(75);
  }
  EXPECT_EQ(g->typing, 1);  // 1,500 letters take 112 s
  TextFieldStartTypeIn(*g, 0, 0);
  TextFieldDraw(*g);
  for (const char ch : wild) TextFieldChar(*g, plat::WParam(static_cast<unsigned char>(ch)), 0);
  TextFieldDraw(*g);
  EXPECT_GE(g->text.size(), wild.size());
}

}  // namespace
