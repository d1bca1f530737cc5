// The menus' text reader and the credits' scroller: what "credits.dat" gives (plain,
// scrambled, cut, damaged) and the lines the scroller types from it.
#include "game/frontend/screens/credits/ui_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/data/db_schema.h"
#include "platform/system/files.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A program folder of its own as the current folder, its "Data/UIArt" holding the
// files a test writes.
class UiTextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = plat::CurrentFolder();
    fs::create_directories(folder_.path() / "Data" / "UIArt");
    ASSERT_TRUE(plat::SetCurrentFolder(folder_.path().string()));
  }
  void TearDown() override { plat::SetCurrentFolder(previous_); }
  void Write(const std::string& bytes) {
    std::ofstream(folder_.path() / "Data" / "UIArt" / "credits.dat", std::ios::binary) << bytes;
  }
  static std::string Scrambled(const std::string& plain) {
    std::string out(plain.size() + 7, '\0');
    EncodeDataBuffer(plain.data(), plain.size(), nullptr, out.data());
    return out;
  }
  // The text the reader gives from a buffer of `size` + 1 bytes.
  std::string Read(std::size_t size, int* result = nullptr) {
    std::vector<char> buffer(size + 1, 'Z');
    const int r = ReadUiTextFile("credits.dat", buffer.data(), size);
    if (result) *result = r;
    return UiTextStart(buffer.data());
  }
  testsupport::TempFolder folder_;
  std::string previous_;
};

TEST_F(UiTextFileTest, PlainScrambledCutAndMissingTexts) {
  struct Case {
    const char* what;
    std::string file;
    std::size_t size;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"plain, CR LF kept", "one\r\ntwo\r\n", 10000, "one\r\ntwo\r\n"},
      {"cut at the size", "0123456789abcdef", 10, "0123456789"},
      {"empty file", "", 10000, ""},
      {"scrambled: the last 8 bytes go", Scrambled("0123456789ABCDEFGH"), 10000, "0123456789"},
      {"scrambled of 16 bytes: one character", Scrambled("XYZ456789"), 10000, "X"},
      {"scrambled of 15 bytes: empty", Scrambled("XYZ45678"), 10000, ""},
      {"scrambled of 7 bytes: the mark alone", "**ENC**", 10000, ""},
      {"scrambled, cut at the size, then 8 bytes less", Scrambled(std::string(40, 'q')), 20, "qqqqq"},
  };
  for (const Case& c : cases) {
    Write(c.file);
    int result = 0;
    EXPECT_EQ(Read(c.size, &result), c.text) << c.what;
    EXPECT_EQ(result, 1) << c.what;
  }
  fs::remove(folder_.path() / "Data" / "UIArt" / "credits.dat");
  int result = 1;
  EXPECT_EQ(Read(100, &result), "");
  EXPECT_EQ(result, 0);
}

// The build's scrambled copy of the sample credits reads back as the credits, but for
// the last 8 bytes a scrambled text gives up.
TEST_F(UiTextFileTest, TheScrambledSampleCreditsReadBackAsTheCredits) {
  std::vector<std::uint8_t> plain, scrambled;
  ASSERT_TRUE(plat::ReadWholeFile(std::string(TARVEX_TEST_GAME_DIR) + "/Data/UIArt/credits.dat", plain));
  ASSERT_TRUE(plat::ReadWholeFile(std::string(TARVEX_TEST_GAME_DIR) + "/../testdata/credits.dat", scrambled));
  ASSERT_GT(plain.size(), 100u);
  Write(std::string(scrambled.begin(), scrambled.end()));
  EXPECT_EQ(Read(10000), std::string(plain.begin(), plain.end() - 8));
  // The sample text ends its lines with CR LF and has a line longer than a screen line.
  const std::string text(plain.begin(), plain.end());
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  bool longLine = false;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    longLine = longLine || end - at > std::size_t(CreditsScroller::kLineChars);
  EXPECT_TRUE(longLine);
}

// Steps the scroller until it has typed `count` lines; the lines typed.
std::vector<std::string> Typed(CreditsScroller& s, int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    EXPECT_TRUE(s.Step());
    lines.push_back(s.typing());
  }
  return lines;
}

TEST(CreditsScrollerTest, LinesAreCutAt65WithABlankAndOtherWhiteSpaceDropped) {
  const std::string longLine = std::string(60, 'a') + "   " + std::string(87, 'b');  // 150 characters
  const std::string text = longLine + "\r\n\ttab\x0b\x0c" + "bed  two\r\n";
  CreditsScroller s(text.c_str());
  const std::vector<std::string> lines = Typed(s, 5);
  EXPECT_EQ(lines[0], std::string(60, 'a') + "   " + "bb" + " ");
  EXPECT_EQ(lines[1], std::string(65, 'b') + " ");
  EXPECT_EQ(lines[2], std::string(20, 'b') + " ");
  EXPECT_EQ(lines[3], "tabbed  two ");
  EXPECT_EQ(lines[4], " ");  // the end of the text
  EXPECT_TRUE(s.endOfText());
  for (const std::string& line : lines) EXPECT_EQ(line.find('\r'), std::string::npos);
}

TEST(CreditsScrollerTest, FinishedLinesEnterAtRow29AndMoveUp) {
  std::string text;
  for (int i = 0; i < 35; ++i) text += "line" + std::to_string(i) + "\n";
  CreditsScroller s(text.c_str());
  Typed(s, 1);
  // The first push stores the blank the reset typed.
  EXPECT_STREQ(s.RowLine(29), " ");
  Typed(s, 1);
  EXPECT_STREQ(s.RowLine(29), "line0 ");
  EXPECT_STREQ(s.RowLine(28), " ");
  Typed(s, 33);
  // 35 pushes: the first six have left the top; rows past 29 are never filled.
  EXPECT_STREQ(s.RowLine(29), "line33 ");
  EXPECT_STREQ(s.RowLine(0), "line4 ");
  for (int row = 30; row < CreditsScroller::kRows; ++row) EXPECT_EQ(s.RowLine(row), nullptr) << row;
  EXPECT_EQ(s.RowLine(-1), nullptr);
  EXPECT_EQ(s.RowLine(40), nullptr);
}

TEST(CreditsScrollerTest, AfterTheLastLine41BlankLinesThenTheTextAgain) {
  CreditsScroller s("first\r\nsecond\r\n");
  EXPECT_EQ(Typed(s, 3), (std::vector<std::string>{"first ", "second ", " "}));
  EXPECT_TRUE(s.endOfText());
  // 40 blank lines scroll in and the countdown runs down; the 41st starts again.
  for (int i = 0; i < 40; ++i) {
    Typed(s, 1);
    EXPECT_TRUE(s.endOfText()) << i;
    EXPECT_EQ(s.typing(), " ");
  }
  EXPECT_EQ(s.countdown(), 0);
  Typed(s, 1);
  EXPECT_FALSE(s.endOfText());
  EXPECT_EQ(s.nextSlot(), 0);
  for (int row = 0; row < CreditsScroller::kRows; ++row) EXPECT_EQ(s.RowLine(row), nullptr) << row;
  EXPECT_EQ(Typed(s, 1), std::vector<std::string>{"first "});
}

TEST(CreditsScrollerTest, AScrambledBufferIsTypedFromBehindItsMark) {
  CreditsScroller s("**ENC**shown\n");
  EXPECT_EQ(Typed(s, 1), std::vector<std::string>{"shown "});
  CreditsScroller empty("");
  EXPECT_EQ(Typed(empty, 1), std::vector<std::string>{" "});
  EXPECT_TRUE(empty.endOfText());
}

}  // namespace
