// The language file's lines in the string table, and texts looked up by number.
#include "game/frontend/string_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/system/files.h"
#include "tests/support/temp_folder.h"

namespace {

// Add feeds text to a table private to the test, and Lines reads it back in list order. The
// entries live outside the table object, so TearDown frees them even when a test stops at a failed
// ASSERT.
class StringTableTest : public ::testing::Test {
 protected:
  void TearDown() override { StringTableFree(&table_); }
  // The length is passed along, so the text needs no terminating zero.
  void Add(const std::string& text) { StringTableAddText(&table_, text.data(), text.size()); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    // A string cannot be built from a null pointer, so Lines suits only tables whose entries all
    // have a text, as those filled through Add do.
    for (const TextEntry* e = StringTableFirst(table_); e; e = StringTableNext(e)) lines.push_back(e->text);
    return lines;
  }
  StringTable table_;
};

// One slash at the start of a line is enough to make it a comment. A carriage return is dropped
// only in front of a line feed, so the one inside "other\rline" stays, and the last line counts
// although no line feed ends it.
TEST_F(StringTableTest, KeepsLinesButCommentsAndEmptyOnes) {
  Add("// a comment\nSTRING|1|one\r\n\n\r\n/also a comment\nFOOLTIP|UI_SETUP|1|2|3|4|Tip\nother\rline\nlast");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"STRING|1|one", "FOOLTIP|UI_SETUP|1|2|3|4|Tip", "other\rline", "last"}));
}

TEST_F(StringTableTest, LongLinesAreReadInPieces) {
  // 999 characters a piece; a line of exactly 999 still ends at its line feed.
  Add(std::string(2500, 'a') + "\n" + std::string(999, 'b') + "\n" + std::string(998, 'c') + "\r\nd\n");
  const std::vector<std::string> lines = Lines();
  // The 2,500 letters make pieces of 999, 999 and 502, and the other three lines make one each.
  // The line of 998 letters fills its piece with the carriage return, which is then taken off.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].size(), 999u);
  EXPECT_EQ(lines[1].size(), 999u);
  EXPECT_EQ(lines[2].size(), 502u);
  EXPECT_EQ(lines[3], std::string(999, 'b'));
  EXPECT_EQ(lines[4], std::string(998, 'c'));
  EXPECT_EQ(lines[5], "d");
}

// The keyword must match whole and in its case. Leading zeros do not matter (007 is 7), the first
// of two lines with one number wins, and "abc" does not pass for number 0. Empty fields are
// skipped, so "STRING||10||" still yields number 10 and its text, while a line that ends after its
// number answers with an empty text rather than the default.
TEST_F(StringTableTest, FindsTextsByKeywordAndNumber) {
  Add("STRING|12|Two\\nlines\n"
      "STRING|5|first\n"
      "STRING|5|second\n"
      "STRING|007|seven\n"
      "string|8|lower case\n"
      "STRINGS|9|longer keyword\n"
      "STRING|abc|no number\n"
      "STRING||10||empty fields skipped|rest\n"
      "STRING|11\n"
      "STRING|-3|minus\n"
      "STRING|99999999999|too big\n");
  struct Case {
    int number;
    const char* text;  // null: the default answers
    int length;
  } cases[] = {
      {12, "Two\nlines", 9}, {5, "first", 5}, {7, "seven", 5}, {8, nullptr, 0}, {9, nullptr, 0},
      {0, nullptr, 0},       {10, "empty fields skipped", 20}, {11, "", 0}, {-3, "minus", 5}, {1410065407, nullptr, 0},
  };
  for (const Case& c : cases) {
    char buffer[64];
    // No text has a length of -1, so the value shows below whether the lookup wrote a length at
    // all.
    int length = -1;
    const char* text = StringTableGet(table_, c.number, buffer, sizeof buffer, "Default\\n", &length);
    // The answer is the caller's buffer even when the default is used, so it lasts only as long as
    // that buffer and until the next lookup into it.
    ASSERT_EQ(text, buffer) << c.number;
    if (c.text) {
      EXPECT_STREQ(text, c.text) << c.number;
      EXPECT_EQ(length, c.length) << c.number;
    } else {
      EXPECT_STREQ(text, "Default\\n") << c.number;  // copied as it is
      EXPECT_EQ(length, -1) << c.number;             // and the length untouched
    }
  }
  char buffer[8];
  // With no entry and no default the answer is null, which is how a caller can tell a missing text
  // from an empty one.
  EXPECT_EQ(StringTableGet(table_, 4, buffer, sizeof buffer, nullptr, nullptr), nullptr);
  EXPECT_STREQ(StringTableGet(table_, 5, buffer, sizeof buffer, nullptr, nullptr), "first");
  // An empty table answers every default.
  StringTable empty;
  EXPECT_STREQ(StringTableGet(empty, 5, buffer, sizeof buffer, "x", nullptr), "x");
}

// The size counts the terminating zero: a size of 16 leaves room for 15 characters, and a size of
// 1 for an empty text. The first line is 909 characters long, under the 999 of a piece, so it
// stays one entry.
TEST_F(StringTableTest, TextsNeverRunPastTheBuffer) {
  // A long entry ahead of the wanted one, and a wanted one longer than the buffer.
  Add("STRING|1|" + std::string(900, 'x') + "\nSTRING|2|" + std::string(40, 'y') + "\nSTRING|3|ab\\n\n");
  struct Case {
    int number;
    std::size_t size;
    std::string text;
  } cases[] = {{3, 16, "ab\n"}, {2, 16, std::string(15, 'y')}, {1, 16, std::string(15, 'x')}, {3, 3, "ab"},
               {3, 1, ""}};
  for (const Case& c : cases) {
    char guarded[64];
    // The lookup is told only c.size of the 64 bytes; any '#' changed from that index on means it
    // wrote past its limit.
    std::memset(guarded, '#', sizeof guarded);
    int length = -1;
    testing::internal::CaptureStdout();
    const char* text = StringTableGet(table_, c.number, guarded, c.size, nullptr, &length);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(text, guarded) << c.number;
    EXPECT_EQ(std::string(text), c.text) << c.number;
    // The length is that of the cut text, not of the entry: 15 for the 40 letters of text 2.
    EXPECT_EQ(length, int(c.text.size())) << c.number;
    for (std::size_t i = c.size; i < sizeof guarded; ++i) ASSERT_EQ(guarded[i], '#') << c.number << " at " << i;
    // A cut text says so.
    EXPECT_EQ(out.find("Warning: ") != std::string::npos, c.number != 3 || c.size < 4) << c.number;
  }
  char guarded[8];
  std::memset(guarded, '#', sizeof guarded);
  // A default is cut to the size as well: three letters and the zero fill the 4 bytes.
  EXPECT_STREQ(StringTableGet(table_, 9, guarded, 4, "default", nullptr), "def");
  EXPECT_EQ(guarded[4], '#');
  // A size of 0 leaves no room even for the zero, so the answer is null despite the default, and
  // the 'd' of the call before is still there.
  EXPECT_EQ(StringTableGet(table_, 3, guarded, 0, "default", nullptr), nullptr);
  EXPECT_EQ(guarded[0], 'd');
}

TEST_F(StringTableTest, EntriesCopyTheirTexts) {
  char source[] = "text";
  TextEntry* entry = TextEntryCreate(source);
  ASSERT_NE(entry, nullptr);
  // Changing the source afterwards shows that the entry holds its own copy.
  source[0] = 'n';
  EXPECT_STREQ(entry->text, "text");
  EXPECT_EQ(entry->node.owner, entry);
  EXPECT_TRUE(TextEntrySetText(entry, nullptr));
  EXPECT_EQ(entry->text, nullptr);
  EXPECT_TRUE(TextEntrySetText(entry, "again"));
  table_.entries.AddTail(&entry->node);
  TextEntryDestroy(entry);  // unlinks itself
  EXPECT_TRUE(table_.entries.empty());
  TextEntry* none = TextEntryCreate(nullptr);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->text, nullptr);
  // The entry stays in the list, so the lookup has to step over its null text; TearDown frees it
  // with the table.
  table_.entries.AddTail(&none->node);
  char buffer[8];
  EXPECT_STREQ(StringTableGet(table_, 1, buffer, sizeof buffer, "d", nullptr), "d");  // an entry without text
}

// The language file is found by the game's name of it, from the current folder.
class LanguageFileTest : public ::testing::Test {
 protected:
  // The old folder is noted before the change so that TearDown can go back to it. The table is
  // global to the program, so it is emptied both here and in TearDown to keep one test's texts out
  // of the next.
  void SetUp() override {
    saved_ = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(folder_.str()));
    FreeStringTable();
  }
  void TearDown() override {
    FreeStringTable();
    plat::SetCurrentFolder(saved_);
  }
  testsupport::TempFolder folder_;
  std::string saved_;
};

TEST_F(LanguageFileTest, LoadsTheFileAndFreesIt) {
  // The file is written with a lower-case path and asked for with backslashes and other capitals,
  // so the load must find it regardless of both.
  folder_.Write("data/uiart/english.LNG", "STRING|201|Unable to start\\nthe game.\n/ comment\nSTRING|202|Map\n");
  EXPECT_EQ(LoadLanguageFile("Data\\UIArt\\English.lng"), kResultOk);
  char buffer[64];
  int length = 0;
  EXPECT_STREQ(GetString(201, buffer, sizeof buffer, "default", &length), "Unable to start\nthe game.");
  EXPECT_EQ(length, 25);
  EXPECT_STREQ(GetString(202, buffer, sizeof buffer, "default"), "Map");
  EXPECT_STREQ(GetString(203, buffer, sizeof buffer, "Cannot join\\nthe game."), "Cannot join\\nthe game.");
  // Only the two STRING lines became entries; the comment between them did not.
  EXPECT_EQ(g_stringTable.entries.Count(), 2u);
  EXPECT_EQ(FreeStringTable(), kResultOk);
  EXPECT_TRUE(g_stringTable.entries.empty());
}

TEST_F(LanguageFileTest, MissingFileLeavesEveryDefault) {
  // A missing file is reported as success too, so the result does not tell a caller whether any
  // texts were loaded.
  EXPECT_EQ(LoadLanguageFile("Data\\UIArt\\English.lng"), kResultOk);
  EXPECT_TRUE(g_stringTable.entries.empty());
  char buffer[16];
  EXPECT_STREQ(GetString(201, buffer, sizeof buffer, "default"), "default");
  EXPECT_EQ(GetString(201, buffer, sizeof buffer, nullptr), nullptr);
}

// The sample language file answers every text the engine core and the game session ask for.
TEST(SampleLanguageFile, HoldsTheEngineTexts) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(plat::ResolvePath(std::string(TARVEX_TEST_GAME_DIR) + "/Data/UIArt/English.lng"),
                                  bytes));
  StringTable table;
  StringTableAddText(&table, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<int> numbers;
  for (int n = 107; n <= 113; ++n) numbers.push_back(n);
  for (int n = 201; n <= 207; ++n) numbers.push_back(n);
  for (int n : numbers) {
    char buffer[256];
    // No default is given, so a number the file lacks comes back as null instead of being covered
    // up.
    const char* text = StringTableGet(table, n, buffer, sizeof buffer, nullptr, nullptr);
    ASSERT_NE(text, nullptr) << n;
    EXPECT_NE(text[0], '\0') << n;
  }
  char buffer[256];
  EXPECT_STREQ(StringTableGet(table, 204, buffer, sizeof buffer, nullptr, nullptr), "Map is different\nfrom the\nhost's map.");
}

}  // namespace
