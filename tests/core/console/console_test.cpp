/*
 * Exercises the console from both ends: text going out through the print functions to standard
 * output and the view, and keys coming in through ConsoleEditKey to the edit line and the history.
 * FakeScreen stands in for the screen module and records each call with its numbers and text, so
 * the order of screen calls can be compared. Most tests share one console that SetUp starts
 * without a view; a test that needs a view creates it first and often clears the recorded calls
 * after that. Enter joins the two ends, since it echoes the line and then runs it.
 */
#include "game/core/console/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/console/line_editor.h"
#include "platform/system/files.h"
#include "tests/core/console/console_test_util.h"
#include "tests/support/temp_folder.h"

using consoletest::FakeScreen;
using consoletest::g_calls;
using consoletest::g_lines;
using Lines = std::vector<std::string>;

namespace {

using ConsoleOutputTest = consoletest::ConsoleTest;

// Printing.
TEST_F(ConsoleOutputTest, LinesAreCutAt254Characters) {
  // The cut comes before the line feed is added, so the buffer holds 254 characters and the line
  // feed, 255 in all, and an overlong line still ends properly.
  const std::string message(300, 'm');
  ConsolePrintf("%s", message.c_str());
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0], message.substr(0, 254));
  EXPECT_EQ(std::string(ConsoleLineBuffer()), message.substr(0, 254) + "\n");
}

// A line feed is added only where the text does not end with one, and an empty text becomes a lone
// line feed.
TEST_F(ConsoleOutputTest, TextsEndWithOneLineFeed) {
  ConsolePrintf("plain");
  EXPECT_STREQ(ConsoleLineBuffer(), "plain\n");
  ConsolePrintf("ends its line\n");
  EXPECT_STREQ(ConsoleLineBuffer(), "ends its line\n");
  ConsolePrintf("\nFull List of commands:");
  EXPECT_STREQ(ConsoleLineBuffer(), "\nFull List of commands:\n");
  ConsolePrintf("%s", "");
  EXPECT_STREQ(ConsoleLineBuffer(), "\n");
  // The argument points at the terminator behind the "\n", inside the buffer that is about to be
  // written. Formatting straight into that buffer would make source and target overlap, which the
  // printf family leaves undefined.
  ConsolePrintf("%s", ConsoleLineBuffer() + 1);  // an argument taken from the line buffer itself
  EXPECT_STREQ(ConsoleLineBuffer(), "\n");
}

// The terminal gets control characters escaped; the console itself keeps the text.
TEST_F(ConsoleOutputTest, StandardOutputGetsControlCharactersEscaped) {
  testing::internal::CaptureStdout();
  // Tab, line feed and bytes from 0x80 up pass unchanged, so the UTF-8 letter survives; the other
  // control characters and 0x7F become "\x" and two upper-case digits. When editing this literal,
  // keep a non-hex character behind each escape, as "\x" takes in all hex digits that follow it.
  ConsolePrintf("%s", "a\x1B[2Jb\rc\td\x07\x7F\x01 \xC3\xA9 end\nnext");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "a\\x1B[2Jb\\x0Dc\td\\x07\\x7F\\x01 \xC3\xA9 end\nnext\n");
  EXPECT_STREQ(ConsoleLineBuffer(), "a\x1B[2Jb\rc\td\x07\x7F\x01 \xC3\xA9 end\nnext\n");
}

// Even with all class bits set nothing is printed.
TEST_F(ConsoleOutputTest, DebugClassesPrintNothing) {
  ConsoleDebugPrintf(0xFFFFFFFFu, "debug %d", 1);
  EXPECT_TRUE(g_lines.empty());
}

// Breaks at a backslash followed by "n", not at a real line feed. The text is not used as a
// format, so "%d" stays as it is. A piece of 100 characters is cut to 79 and the rest dropped; two
// breaks in a row give an empty line, but a break at the end adds none.
TEST_F(ConsoleOutputTest, PrintLinesBreaksAtBackslashN) {
  const std::string longPiece(100, 'p');
  ConsolePrintLines(("one\\ntwo %d\\n\\nC:\\temp\\n" + longPiece + "\\n").c_str());
  EXPECT_EQ(g_lines, (Lines{"one", "two %d", "", "C:\\temp", longPiece.substr(0, 79)}));
  g_lines.clear();
  ConsolePrintLines("");
  ConsolePrintLines(nullptr);
  EXPECT_TRUE(g_lines.empty());
}

TEST_F(ConsoleOutputTest, PrintTextFileLines) {
  testsupport::TempFolder folder;
  // The long line is printed as two pieces: 600 - 90 = 510 characters form the first, which
  // printing cuts to 254, and the remaining 90 form the second.
  std::string longLine(600, 'l');
  folder.Write("notice.txt", "first\r\nsecond\n\n" + longLine + "\nlast");
  // The file is written as "notice.txt" and asked for in upper case, so the name must be matched
  // without regard to case.
  ASSERT_EQ(PrintTextFile((folder.str() + "/NOTICE.TXT").c_str()), 0);
  EXPECT_EQ(g_lines, (Lines{"first", "second", "", longLine.substr(0, 254), std::string(90, 'l'), "last"}));
  g_lines.clear();
  // A file that cannot be opened gives -1 and prints nothing, so the caller can decide whether
  // that matters; a failed read gives -2 and an error line.
  EXPECT_EQ(PrintTextFile((folder.str() + "/missing.txt").c_str()), -1);
  EXPECT_TRUE(g_lines.empty());
  // A folder opens but cannot be read.
  EXPECT_EQ(PrintTextFile(folder.str().c_str()), -2);
  EXPECT_EQ(g_lines, (Lines{"ERROR: Reading file \"" + folder.str() + "\"."}));
}

// The console with its commands and a recording screen module.
class ConsoleViewTest : public consoletest::ConsoleTest {
 protected:
  // The screen has to be in place before ConsoleInit, and the settings go back to their defaults
  // because some tests change them.
  void SetUp() override {
    ConsoleTest::SetUp();
    FakeScreen::Install();
    g_textEntryMode = 0;
    g_consoleSettings = ConsoleSettings{};
    ASSERT_EQ(ConsoleInit(), kResultOk);
    Register({"a", "b", "c"});
  }
  // The console shuts down while the fake screen is still bound, so a call made on the way out has
  // somewhere to go.
  void TearDown() override {
    ConsoleShutdown();
    FakeScreen::Uninstall();
    g_textEntryMode = 0;
    ConsoleTest::TearDown();
  }
  void Type(const std::string& text) {
    // Unsigned, so that a byte from 0x80 up is not sign-extended into the high bits, where 0x8000
    // marks a key release.
    for (unsigned char c : text) ConsoleEditKey(c);
  }
  // Sends a whole key stroke: 0x0100 marks a key code rather than a character, and 0x8000 on top
  // of it marks the release.
  void Key(std::uint8_t vk) {
    ConsoleEditKey(std::uint16_t(0x0100 | vk));
    ConsoleEditKey(std::uint16_t(0x8100 | vk));  // the release is ignored
  }
  void Enter(const std::string& text) {
    Type(text);
    ConsoleEditKey('\r');
  }
  std::string Line() { return ConsoleEditLine()->text; }
  // Turns the cursor pointer into an offset. Like Line, it needs a started console, as the edit
  // line is null after ConsoleShutdown.
  std::size_t Cursor() { return std::size_t(ConsoleEditLine()->cursor - ConsoleEditLine()->text); }
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const auto& c : FakeScreen::calls) out.push_back(c.what);
    return out;
  }
};

// A line printed before the view exists is not sent to it later: creation makes just its own two
// calls. The line is not lost to g_lines, though, which holds both at the end.
TEST_F(ConsoleViewTest, PrintedLinesReachTheViewOnceItExists) {
  ConsolePrintf("before the view");
  EXPECT_TRUE(FakeScreen::calls.empty());
  ASSERT_EQ(ConsoleCreateView(), kResultOk);
  ASSERT_EQ(FakeScreen::calls.size(), 2u);
  EXPECT_EQ(FakeScreen::calls[0].numbers, (std::vector<int>{10, 10, 300, 220, 3000}));
  EXPECT_EQ(FakeScreen::calls[1].numbers, (std::vector<int>{16384, 256, 0, 0, 1, int(kConsoleColour)}));
  EXPECT_EQ(FakeScreen::calls[1].text, "input");
  FakeScreen::calls.clear();
  ConsolePrintf("to the view %d", 7);
  ASSERT_EQ(FakeScreen::calls.size(), 1u);
  EXPECT_EQ(FakeScreen::calls[0].what, "ViewSendText");
  EXPECT_EQ(FakeScreen::calls[0].text, "to the view 7\n");
  EXPECT_EQ(g_lines, (Lines{"before the view", "to the view 7"}));
}

// The second failure comes after the view was made, when its text is set. The pointer must go back
// to null then too, or later prints would go to a half-made view.
TEST_F(ConsoleViewTest, FailedViewLeavesPrintingNowhere) {
  FakeScreen::failCreate = true;
  EXPECT_EQ(ConsoleCreateView(), kResultFail);
  EXPECT_EQ(g_consoleView, nullptr);
  FakeScreen::failCreate = false;
  FakeScreen::setTextResult = kResultOutOfMemory;
  EXPECT_EQ(ConsoleCreateView(), kResultOutOfMemory);
  EXPECT_EQ(g_consoleView, nullptr);
  FakeScreen::Uninstall();  // no module bound at all
  EXPECT_EQ(ConsoleCreateView(), kResultFail);
}

TEST_F(ConsoleViewTest, ConShowsAndHides) {
  EXPECT_EQ(ExecuteCommandLine("con"), kResultOk);  // no view yet: nothing
  EXPECT_EQ(g_textEntryMode, 0);
  ASSERT_EQ(ConsoleCreateView(), kResultOk);
  // Set after the view was created, so the numbers checked below prove that showing the console
  // reads the settings anew.
  g_consoleSettings.x = 20;
  g_consoleSettings.width = 200;
  g_consoleSettings.char_w = 6;

  struct Step {
    const char* line;
    int mode;
    Lines printed;
  };
  // The steps build on each other: plain "con" flips the mode left by the step before, and "con
  // maybe" keeps the 1 set just before it. A "*" before the word and extra words behind it are
  // accepted.
  const Step steps[] = {
      {"con", 1, {}},       {"con", 0, {}},      {"con ON", 1, {}}, {"con *off", 0, {}},
      {"Con On Extra", 1, {}}, {"con maybe", 1, {"Usage: con [on|off]"}},
  };
  for (const Step& s : steps) {
    g_lines.clear();
    FakeScreen::calls.clear();
    EXPECT_EQ(ExecuteCommandLine(s.line), kResultOk) << s.line;
    EXPECT_EQ(g_textEntryMode, s.mode) << s.line;
    EXPECT_EQ(g_lines, s.printed) << s.line;
    if (!s.printed.empty()) {
      EXPECT_EQ(Calls(), (Lines{"ViewSendText"})) << s.line;  // only the usage line
    } else if (s.mode == 1) {
      ASSERT_EQ(Calls(), (Lines{"ViewOn", "ViewSetRect", "ViewSetText"})) << s.line;
      EXPECT_EQ(FakeScreen::calls[0].numbers, (std::vector<int>{1}));
      // The right and bottom edges are inclusive: 20 + 200 - 1 = 219 and 10 + 220 - 1 = 229, with
      // the top and the height from the defaults.
      EXPECT_EQ(FakeScreen::calls[1].numbers, (std::vector<int>{20, 10, 219, 229}));
      EXPECT_EQ(FakeScreen::calls[2].numbers, (std::vector<int>{0, 0, 6, 0, 1, int(kConsoleColour)}));
    } else {
      ASSERT_EQ(Calls(), (Lines{"ViewOn"})) << s.line;
      EXPECT_EQ(FakeScreen::calls[0].numbers, (std::vector<int>{0}));
    }
  }
}

// The "%" shows that echoed text is never taken as a format, and the blanks before ";" are kept.
TEST_F(ConsoleViewTest, EchoAndVersion) {
  EXPECT_EQ(ExecuteCommandLine("echo 100% sure  ; version"), kResultOk);
  EXPECT_EQ(g_lines, (Lines{"100% sure  ", "", "Tarvex II (tm) Version: QM10.1.2", "Q5E(tm) Version: QM10.1.2",
                            "Copyright (c) Quendral Games. All rights reserved.",
                            "Made by its players, for its players.", ""}));
}

TEST_F(ConsoleViewTest, ShutdownRemovesTheConsoleCommands) {
  ASSERT_NE(FindCommand("echo"), nullptr);
  ConsoleShutdown();
  EXPECT_EQ(FindCommand("echo"), nullptr);
  EXPECT_EQ(FindCommand("con"), nullptr);
  EXPECT_EQ(ConsoleEditLine(), nullptr);
  ConsoleEditKey('x');  // no edit line: nothing
  // Started again because TearDown shuts the console down; it also shows that a restart after a
  // shutdown works.
  ASSERT_EQ(ConsoleInit(), kResultOk);
}

// SetUp has started the console, so it is stopped first to let the test take "version". The failed
// start must remove "echo" and the edit line again, or a second try would meet its own leftovers.
TEST_F(ConsoleViewTest, InitFailureUndoesItsSteps) {
  ConsoleShutdown();
  Register({"version"});  // taken: the console cannot register its own
  EXPECT_EQ(ConsoleInit(), kResultAlreadyRegistered);
  EXPECT_EQ(FindCommand("echo"), nullptr);
  EXPECT_EQ(ConsoleEditLine(), nullptr);
  UnregisterCommands(&tag_);
  ASSERT_EQ(ConsoleInit(), kResultOk);
}

// The line editor.
TEST_F(ConsoleViewTest, EditingKeys) {
  struct Case {
    const char* label;
    std::vector<std::uint16_t> keys;
    const char* text;
    std::size_t cursor;
  };
  // Key codes carry the 0x100 mark, so 0x125 is a key and cannot be mistaken for the character
  // "%", which is 0x25.
  const std::uint16_t left = 0x125, right = 0x127, del = 0x12E;
  // In "home and end", 1 moves to the start, "x" gives "xab", 5 moves to the end and "y" gives
  // "xaby" with the cursor at 4. In "releases ignored", the release of Left must not move the
  // cursor either.
  const Case cases[] = {
      {"typing", {'a', 'b', 'c'}, "abc", 3},
      {"insert in the middle", {'a', 'c', left, 'b'}, "abc", 2},
      {"backspace", {'a', 'b', 'c', 8}, "ab", 2},
      {"backspace at start", {'a', 1, 8}, "a", 0},
      {"delete", {'a', 'b', left, left, del}, "b", 0},
      {"delete at end", {'a', 'b', del}, "ab", 2},
      {"home and end", {'a', 'b', 1, 'x', 5, 'y'}, "xaby", 4},
      {"kill to end", {'a', 'b', 'c', left, left, 11}, "a", 1},
      {"clear", {'a', 'b', 21}, "", 0},
      {"clear x", {'a', 'b', 24}, "", 0},
      {"ignored characters", {'a', 9, 27, '`', 0}, "a", 1},
      {"left stops at start", {'a', left, left}, "a", 0},
      {"right stops at end", {'a', right}, "a", 1},
      {"releases ignored", {'a', 0x8000 | 'b', 0x8125}, "a", 1},
  };
  for (const Case& c : cases) {
    LineEditClear(ConsoleEditLine());
    for (std::uint16_t k : c.keys) ConsoleEditKey(k);
    EXPECT_EQ(Line(), c.text) << c.label;
    EXPECT_EQ(Cursor(), c.cursor) << c.label;
    // The end pointer is kept apart from the text, so each edit must leave it on the terminator.
    EXPECT_EQ(ConsoleEditLine()->end, ConsoleEditLine()->text + std::strlen(c.text)) << c.label;
  }
}

TEST_F(ConsoleViewTest, FullLineIgnoresTyping) {
  Type(std::string(300, 'f'));
  EXPECT_EQ(Line(), std::string(255, 'f'));
  // Moves off the end, to show that a full line also refuses an insert in its middle and pushes no
  // character out.
  Key(0x25);
  Type("g");
  EXPECT_EQ(Line(), std::string(255, 'f'));
}

// The echo shows the line as typed, "B" included, while the handler gets the lower-case name. Page
// Up and Page Down follow as recorded calls 2 and 3, which proves that the empty line sent nothing
// to the screen.
TEST_F(ConsoleViewTest, EnterEchoesAndRunsTheLine) {
  ASSERT_EQ(ConsoleCreateView(), kResultOk);
  FakeScreen::calls.clear();
  Enter("a 1; B 2");
  EXPECT_EQ(g_lines, (Lines{"]a 1; B 2"}));
  EXPECT_EQ(g_calls, (Lines{"a|1", "b|2"}));
  EXPECT_EQ(Line(), "");
  EXPECT_EQ(Cursor(), 0u);
  EXPECT_EQ(Calls(), (Lines{"ViewSendText", "ViewSetData"}));
  EXPECT_EQ(FakeScreen::calls[1].text, "b");
  ConsoleEditKey(13);  // an empty line does nothing
  EXPECT_EQ(g_lines.size(), 1u);
  Key(0x21);
  Key(0x22);
  EXPECT_EQ(FakeScreen::calls[2].text, "u");
  EXPECT_EQ(FakeScreen::calls[3].text, "d");
}

// Up stops at the oldest line, so the fourth press repeats "a". Moving down past the newest clears
// the line but keeps the place, so the next Up gives "c" again. A recalled line has its cursor at
// the end.
TEST_F(ConsoleViewTest, HistoryRecall) {
  const std::uint8_t up = 0x26, down = 0x28;
  Enter("a");
  Enter("b");
  Enter("c");
  Lines seen;
  for (int i = 0; i < 4; ++i) {
    Key(up);
    seen.push_back(Line());
  }
  Key(down);
  seen.push_back(Line());
  EXPECT_EQ(seen, (Lines{"c", "b", "a", "a", "b"}));
  EXPECT_EQ(Cursor(), 1u);
  Key(down);
  EXPECT_EQ(Line(), "c");
  Key(down);  // past the newest: cleared
  EXPECT_EQ(Line(), "");
  Key(up);
  EXPECT_EQ(Line(), "c");
}

// Entering "a" again stores nothing new, and the first Up gives that line itself, not the one
// before it. From there "b" is the newer neighbour, although it was typed earlier.
TEST_F(ConsoleViewTest, RepeatedLineKeepsOneSlot) {
  Enter("a");
  Enter("b");
  Enter("a");  // found again: the pointer goes to its slot
  Key(0x26);
  EXPECT_EQ(Line(), "a");
  Key(0x26);
  EXPECT_EQ(Line(), "a");  // slot 1 was the oldest: nothing before it
  Key(0x28);
  EXPECT_EQ(Line(), "b");
  Key(0x28);
  EXPECT_EQ(Line(), "");  // only two lines are kept
}

TEST_F(ConsoleViewTest, TwentyFifthLineDropsTheOldest) {
  for (int i = 1; i <= 25; ++i) Enter("echo " + std::to_string(i));
  Lines seen;
  for (int i = 0; i < 25; ++i) {
    Key(0x26);
    seen.push_back(Line());
  }
  EXPECT_EQ(seen.front(), "echo 25");
  EXPECT_EQ(seen[23], "echo 2");
  EXPECT_EQ(seen[24], "echo 2");  // "echo 1" is gone
}

TEST(LineEditor, InsertAndDeleteOnAnyLine) {
  char buffer[4] = {};
  // Text, cursor and end all start at the same zeroed byte, which is what an empty line looks
  // like; the capacity counts the terminator.
  TextInputLine line{buffer, buffer, buffer, 4};
  LineEditInsert(&line, 'a');
  LineEditInsert(&line, 'b');
  LineEditInsert(&line, 'c');
  LineEditInsert(&line, 'd');  // capacity 4 holds 3 characters
  EXPECT_STREQ(buffer, "abc");
  line.cursor = buffer;
  // Removes the character under the cursor and moves the rest down, so end must step back by one.
  LineEditDelete(&line);
  EXPECT_STREQ(buffer, "bc");
  EXPECT_EQ(line.end, buffer + 2);
  LineEditInsert(nullptr, 'x');
  LineEditDelete(nullptr);
}

}  // namespace
