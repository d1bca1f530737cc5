/*
 * Checks three ways of breaking text into tokens at blanks and double quotes: copying one token at
 * a time into a caller's buffer, cutting tokens in place, and filling an array of pointers.
 * NextToken and CutToken keep their position in a cursor that the caller passes back on the next
 * call, and a null result marks the end. Tables drive the copying and splitting cases, while the
 * single tests pin down where the cursor stops.
 */
#include "common/tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct NextTokenCase {
  const char* text;
  std::size_t bufferSize;
  std::vector<std::string> tokens;
};

class NextTokenTable : public ::testing::TestWithParam<NextTokenCase> {};

TEST_P(NextTokenTable, YieldsTokensThenNull) {
  const auto& c = GetParam();
  const char* cursor = c.text;
  // The '#' fill holds no zero byte, so the comparison below depends on NextToken writing the
  // terminator itself.
  std::vector<char> buffer(c.bufferSize + 1, '#');
  for (const auto& expected : c.tokens) {
    char* token = NextToken(&cursor, buffer.data(), c.bufferSize);
    ASSERT_NE(token, nullptr) << "expected " << expected;
    EXPECT_EQ(token, buffer.data());
    EXPECT_EQ(std::string(token), expected);
  }
  // A null result must leave the cursor alone even when blanks remain: for the blanks-only case it
  // still points at the first blank.
  const char* before = cursor;
  EXPECT_EQ(NextToken(&cursor, buffer.data(), c.bufferSize), nullptr);
  EXPECT_EQ(cursor, before) << "the cursor stays at the end";
}

// Size 8 keeps 6 characters, two fewer than the size, and the rest of the token is skipped: the
// call after "abcdef" gives null, not "ghij". By the same count, size 2 gives an empty token.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextTokenTable,
    ::testing::Values(NextTokenCase{"abcdefghij", 8, {"abcdef"}},
                      NextTokenCase{"say \"hello world\" now", 64, {"say", "hello world", "now"}},
                      NextTokenCase{"\"\"", 64, {""}}, NextTokenCase{"  \t\r\n", 64, {}},
                      NextTokenCase{"a\tb\r\nc\fd\ve", 64, {"a", "b", "c", "d", "e"}},
                      NextTokenCase{"\"unclosed quote runs on", 64, {"unclosed quote runs on"}},
                      NextTokenCase{"x\"y z\"", 64, {"x\"y", "z\""}},  // a quote inside a plain token is plain
                      NextTokenCase{"\"ab\"cd", 64, {"ab", "cd"}}, NextTokenCase{"", 64, {}},
                      NextTokenCase{"abc", 2, {""}}));  // no room for any character

TEST(NextToken, PlainTokenLeavesCursorOnTheEndingCharacter) {
  const char* text = "bind  F1";
  const char* cursor = text;
  char buf[16];
  NextToken(&cursor, buf, sizeof buf);
  // Offset 4 is the first blank, not yet consumed; the next call skips both blanks.
  EXPECT_EQ(cursor, text + 4);
  NextToken(&cursor, buf, sizeof buf);
  EXPECT_STREQ(buf, "F1");
  EXPECT_EQ(*cursor, '\0');
}

TEST(NextToken, QuotedTokenMovesCursorBehindTheClosingQuote) {
  const char* text = "\"a b\"c";
  const char* cursor = text;
  char buf[16];
  NextToken(&cursor, buf, sizeof buf);
  EXPECT_EQ(cursor, text + 5);
}

TEST(CutToken, CutsInPlaceAndMovesBehindTheEnd) {
  char text[] = "a  b";
  char* cursor = text;
  char* first = CutToken(&cursor);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "a");
  // Unlike NextToken, CutToken steps over the character that ended the token, offset 1 here.
  EXPECT_EQ(cursor, text + 2) << "the cursor sits on the second blank";
  char* second = CutToken(&cursor);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second, "b");
  EXPECT_EQ(*cursor, '\0');
  char* end = cursor;
  EXPECT_EQ(CutToken(&cursor), nullptr);
  EXPECT_EQ(cursor, end);
}

TEST(CutToken, QuotedAndEmptyAndUnclosed) {
  char text[] = "\"x y\" \"\" \"rest of it";
  char* cursor = text;
  EXPECT_STREQ(CutToken(&cursor), "x y");
  EXPECT_STREQ(CutToken(&cursor), "");
  EXPECT_STREQ(CutToken(&cursor), "rest of it");
  EXPECT_EQ(*cursor, '\0');
  EXPECT_EQ(CutToken(&cursor), nullptr);
}

struct SplitCase {
  const char* text;
  int max;
  std::vector<std::string> tokens;
  // False when the limit stopped the split. At most max - 1 tokens are stored: max 3 on "x y z"
  // gives x and y.
  bool nullBehind;  // the slot behind the last token is null
};

class SplitTokensTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTokensTable, StoresTokens) {
  const auto& c = GetParam();
  std::string text = c.text;
  // Only compared, never dereferenced; it tells an untouched slot from one set to null.
  char* sentinel = reinterpret_cast<char*>(0x1);
  std::vector<char*> args(16, sentinel);
  int n = SplitTokens(text.data(), c.max, args.data());
  // Stops here on a wrong count, so the loop cannot index past c.tokens.
  ASSERT_EQ(n, int(c.tokens.size()));
  for (int i = 0; i < n; ++i) EXPECT_EQ(std::string(args[i]), c.tokens[i]);
  if (c.max >= 1) {
    if (c.nullBehind)
      EXPECT_EQ(args[n], nullptr);
    else
      EXPECT_EQ(args[n], sentinel) << "the limit leaves the slot as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitTokensTable,
                         ::testing::Values(SplitCase{"x y z", 3, {"x", "y"}, false},
                                           SplitCase{"x y z", 10, {"x", "y", "z"}, true},
                                           SplitCase{"x y z", 1, {}, true}, SplitCase{"x y z", 2, {"x"}, false},
                                           SplitCase{"", 5, {}, true}, SplitCase{"   ", 5, {}, true},
                                           SplitCase{"map \"Big Map\" 2", 10, {"map", "Big Map", "2"}, true}));

TEST(SplitTokens, MaxZeroTouchesNothing) {
  char text[] = "a b";
  char* slot = reinterpret_cast<char*>(0x1);
  EXPECT_EQ(SplitTokens(text, 0, &slot), 0);
  EXPECT_EQ(slot, reinterpret_cast<char*>(0x1));
}

}  // namespace
