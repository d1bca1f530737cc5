// The text console's ring: line splitting at line feeds and after the columns (between
// words), the carriage return that overwrites its line, whole oldest lines dropped when the ring
// or the line index runs out, scrolling that stops at both ends and stays put while
// new text arrives, clearing, and sizes beyond any view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/core/draw/text_ring.h"

namespace {

using Lines = std::vector<std::string>;

struct Ring {
  TextRing text;
  Ring(int bytes, int lines, int columns) {
    EXPECT_EQ(text.AllocateRing(bytes, lines), kResultOk);
    text.columns = columns;
  }
};

TEST(TextRingTest, SplittingAndCarriageReturns) {
  struct Case {
    const char* name;
    std::vector<const char*> appends;
    Lines lines;
  };
  const std::string eighty(80, 'a');
  const std::string eightyFive = eighty + "bbbbb";
  const Case cases[] = {
      {"line feeds", {"one\ntwo\n"}, {"one", "two", ""}},
      {"a carriage return overwrites from the line start", {"line one", "\r", "LINE"}, {"LINE one"}},
      {"85 characters at 80 columns", {eightyFive.c_str()}, {eighty, "bbbbb"}},
      {"form feeds are skipped", {"a\fb\n"}, {"ab", ""}},
      {"text in pieces", {"ab", "c\nd", "e"}, {"abc", "de"}},
  };
  for (const Case& c : cases) {
    Ring r(1312, 16, 80);
    for (const char* a : c.appends) r.text.Append(a);
    EXPECT_EQ(r.text.Lines(), c.lines) << c.name;
  }
}

// A full line breaks behind its last blank, so that no word is split; a word longer
// than a line is cut where the line is full. Re-splitting the kept text after a change
// of columns gives the lines that appending at those columns gives.
TEST(TextRingTest, FullLinesBreakBetweenWords) {
  struct Case {
    const char* name;
    int columns;
    const char* text;
    Lines lines;
  };
  const Case cases[] = {
      {"behind the last blank", 10, "the quick brown fox", {"the quick ", "brown fox"}},
      {"a blank that fills the line", 4, "abc defg", {"abc ", "defg", ""}},
      {"a word longer than the line", 5, "ab cdefgh", {"ab ", "cdefg", "h"}},
      {"no blank at all", 5, "abcdefghijkl", {"abcde", "fghij", "kl"}},
      {"line feeds still end lines", 10, "one two\nthree four five", {"one two", "three ", "four five"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ring appended(1312, 16, c.columns);
    appended.text.Append(c.text);
    EXPECT_EQ(appended.text.Lines(), c.lines);
    Ring reflowed(1312, 16, 80);
    reflowed.text.Append(c.text);
    reflowed.text.columns = c.columns;
    reflowed.text.Reflow();
    EXPECT_EQ(reflowed.text.Lines(), c.lines);
  }
}

TEST(TextRingTest, AFullRingDropsWholeOldestLinesInSteps) {
  Ring r(256, 64, 80);
  std::vector<std::string> written;
  for (int i = 0; i < 40; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(20, '.');
    r.text.Append((line + "\n").c_str());
    written.push_back(line);
  }
  const Lines kept = r.text.Lines();
  ASSERT_GE(kept.size(), 3u);
  // Every kept line is whole, the newest ones are there in order, and a step of at
  // least 128 bytes leaves a good part of the 256-byte ring free.
  for (std::size_t i = 0; i + 1 < kept.size(); ++i)
    EXPECT_EQ(kept[i], written[written.size() - (kept.size() - 1) + i]);
  EXPECT_EQ(kept.back(), "");
  EXPECT_LE(kept.size() - 1, 255u / 27u);
  // One text longer than the whole ring keeps only its end.
  Ring small(64, 8, 80);
  small.text.Append(std::string(200, 'x').c_str());
  ASSERT_FALSE(small.text.Lines().empty());
  EXPECT_LE(small.text.Lines().back().size(), 63u);
}

TEST(TextRingTest, TheLineIndexKeepsTheNewestLines) {
  Ring r(4096, 4, 80);
  r.text.Append("a\nb\nc\nd\ne\n");
  EXPECT_EQ(r.text.Lines(), (Lines{"c", "d", "e", ""}));
  r.text.Reflow();
  EXPECT_EQ(r.text.Lines(), (Lines{"c", "d", "e", ""}));
  // Narrower columns re-split the kept text.
  r.text.columns = 1;
  r.text.Append("xy");
  r.text.Reflow();
  EXPECT_EQ(r.text.Lines().back(), "");
  EXPECT_EQ(r.text.Lines()[r.text.Lines().size() - 2], "y");
}

TEST(TextRingTest, ScrollingStopsAtBothEndsAndWaitsForB) {
  Ring r(1312, 16, 80);
  r.text.Append("one\ntwo\nthree");
  r.text.ScrollDown();  // at the newest: nothing
  EXPECT_EQ(r.text.BottomFromNewest(), 0);
  for (int i = 0; i < 5; ++i) r.text.ScrollUp();
  EXPECT_EQ(r.text.BottomFromNewest(), 2);  // stops at the oldest
  r.text.ScrollDown();
  EXPECT_EQ(r.text.BottomFromNewest(), 1);
  r.text.Append("\nfour\n");  // new text does not move a scrolled view
  EXPECT_EQ(r.text.BottomFromNewest(), 3);
  r.text.ScrollToNewest();
  EXPECT_EQ(r.text.BottomFromNewest(), 0);
  r.text.Append("five\n");  // at the newest, the view follows
  EXPECT_EQ(r.text.BottomFromNewest(), 0);
  r.text.Clear();
  EXPECT_EQ(r.text.Lines(), (Lines{""}));
  // Stats-line refresh: the whole ring becomes one line.
  r.text.SetSingleLine("fps: 60.0");
  EXPECT_EQ(r.text.Lines(), (Lines{"fps: 60.0"}));
}

TEST(TextRingTest, SizesBeyondAnyViewAreRefused) {
  TextRing text;
  EXPECT_EQ(text.AllocateRing(1 << 30, 16), kResultOutOfMemory);
  EXPECT_EQ(text.AllocateRing(256, 1 << 20), kResultOutOfMemory);
  EXPECT_EQ(text.AllocateRing(0, 0), kResultOk);  // held to the least sizes
  EXPECT_EQ(text.RingBytes(), 2);
  EXPECT_EQ(text.LineCapacity(), 2);
  text.columns = 80;
  text.Append("abc\n");  // a two-byte ring keeps at most one byte
  EXPECT_LE(text.Lines().back().size(), 1u);
}

}  // namespace
