/*
 * Tests the text database: parsing statements and sections into a tree of nodes, looking nodes up
 * by name, and converting values between nodes and typed variables. Most tests parse a short text
 * through the DbTest fixture and then read it back with DbFindNode or a dotted path given to At.
 * The tree is shared state reached through a null parent, so tests that parse several texts call
 * DbFreeAll where old nodes would get in the way. The last groups cover the scrambled buffer
 * format and loading real files through the global file service.
 */
#include "game/core/data/database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "tests/core/data/db_test_util.h"
#include "tests/support/temp_folder.h"

namespace {

using dbtest::DbTest;
using dbtest::FakeResources;
using dbtest::LinesStartingWith;

// Reads a node as a float. A null or non-numeric node fails the expectation and gives 0 instead of
// crashing, because DbGetValue answers 0 for both, so lookups can be passed in unchecked.
float Number(DbNode* node) {
  float f = 0;
  EXPECT_EQ(DbGetValue(node, kDbFloat, &f), 1);
  return f;
}

// How a statement's value is typed, from its tokens.
TEST_F(DbTest, ValueTyping) {
  struct Case {
    const char* statement;
    std::uint8_t type;
    const char* text;  // the stored text (types 1 and 2)
    float number;      // the stored number (type 3) or first vector element (type 4)
  };
  // Without quotes only the first token after the name counts. A quoted value is split into words:
  // exactly three numbers make a vector, three words that are not all numbers make kDbNodeWords,
  // and other counts stay a string. That is why "a = b" counts as three words and "1 2 3 4" is
  // plain text.
  const Case cases[] = {
      {"k = 5", kDbNodeNumber, nullptr, 5.0f},
      {"k 5", kDbNodeNumber, nullptr, 5.0f},
      {"k 5 6", kDbNodeNumber, nullptr, 5.0f},  // the third token is ignored
      {"k \"5 6\"", kDbNodeString, "5 6", 0},
      {"k \"1 2 3\"", kDbNodeVector, nullptr, 1.0f},
      {"k 1 2 3", kDbNodeNumber, nullptr, 1.0f},
      {"k \"a b c\"", kDbNodeWords, "a b c", 0},
      {"k \"1 b 3\"", kDbNodeWords, "1 b 3", 0},
      {"k \"1 2 3 4\"", kDbNodeString, "1 2 3 4", 0},
      {"k abc", kDbNodeString, "abc", 0},
      {"k", kDbNodeNone, nullptr, 0},
      {"k -.5", kDbNodeNumber, nullptr, -0.5f},
      {"k +3", kDbNodeNumber, nullptr, 3.0f},
      {"k .x", kDbNodeString, ".x", 0},
      {"k -", kDbNodeString, "-", 0},
      {"k 0x10", kDbNodeNumber, nullptr, 16.0f},
      {"k \"a = b\"", kDbNodeWords, "a = b", 0},  // '=' inside quotes stays
      {"k // comment", kDbNodeNone, nullptr, 0},
      {"k \"x//y\"", kDbNodeString, "x", 0},  // quotes do not protect "//"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    // Each case names its node k, and a lookup finds the first node of a name, so without this
    // every later case would check the first case's value again.
    DbFreeAll();
    ASSERT_EQ(Parse(std::string(c.statement) + "\n"), kResultOk);
    DbNode* k = DbFindNode("k", nullptr);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->type, c.type);
    // Checked only where text is expected, since DbGetText also formats numbers and would not give
    // null for them.
    if (c.text) EXPECT_STREQ(DbGetText(k, nullptr), c.text);
    if (c.type == kDbNodeNumber) EXPECT_FLOAT_EQ(Number(k), c.number);
    if (c.type == kDbNodeVector) {
      float v[3];
      ASSERT_EQ(DbGetValue(k, kDbVector, v), 1);
      EXPECT_FLOAT_EQ(v[0], c.number);
      // The table's one vector row is "1 2 3", hence the fixed last element.
      EXPECT_FLOAT_EQ(v[2], 3.0f);
    }
    if (c.type == kDbNodeNone) EXPECT_EQ(k->value, nullptr);
  }
}

TEST_F(DbTest, SectionsStatementsAndRepeatedNames) {
  // Covers the separators: a semicolon or a line break ends a statement, and the opening brace may
  // stand on the line below the section's name.
  ASSERT_EQ(Parse("a {\n  x = 1; y 2\n  inner\n  {\n    z \"1 2 3\"\n  }\n}\nb { a 1 }\na 7\n"), kResultOk);
  EXPECT_FLOAT_EQ(Number(At("a.x")), 1.0f);
  EXPECT_FLOAT_EQ(Number(At("a.y")), 2.0f);
  float v[3];
  ASSERT_EQ(DbGetValue(At("a.inner.z"), kDbVector, v), 1);
  EXPECT_FLOAT_EQ(v[1], 2.0f);
  EXPECT_FLOAT_EQ(Number(At("b.a")), 1.0f);
  // A repeated name: the lookup finds the first node; iteration sees both.
  DbNode* first = DbFindNode("a", nullptr);
  ASSERT_NE(first, nullptr);
  // The first a is the section; the later "a 7" must not have replaced it.
  EXPECT_EQ(first->child != nullptr, true);
  std::vector<std::string> names;
  std::vector<DbNode*> nodes;
  for (DbNode* n = DbFirstChild(nullptr); n; n = DbNextSibling(n)) {
    names.push_back(n->name);
    nodes.push_back(n);
  }
  // The text has the order a, b, a. A repeated name is linked directly behind the node it repeats,
  // not at the end of the list.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a", "b"}));
  // Compares the pointers, not the characters: both nodes refer to one name string, and the flag
  // marks the node that does not have its own.
  EXPECT_EQ(nodes[1]->name, nodes[0]->name);  // the repetition shares the name
  EXPECT_TRUE(nodes[1]->flags & kDbNodeSharedName);
  EXPECT_FLOAT_EQ(Number(nodes[1]), 7.0f);
}

TEST_F(DbTest, WildcardLookups) {
  // A trailing star stands for at least one character, so "sfx_" alone finds nothing. Nodes are
  // tried in file order and an exact name gets no preference: "sfx_boom" gives 1, not 2.
  ASSERT_EQ(Parse("sfx_* 1\nsfx_boom 2\nexact 3\n"), kResultOk);
  EXPECT_FLOAT_EQ(Number(DbFindNode("sfx_boom", nullptr)), 1.0f);  // the earlier wildcard wins
  EXPECT_FLOAT_EQ(Number(DbFindNode("sfx_x", nullptr)), 1.0f);
  EXPECT_EQ(DbFindNode("sfx_", nullptr), nullptr);
  EXPECT_EQ(DbFindNode("sfx", nullptr), nullptr);
  EXPECT_FLOAT_EQ(Number(DbFindNode("exact", nullptr)), 3.0f);
  EXPECT_EQ(DbFindNode("exac", nullptr), nullptr);
  EXPECT_EQ(DbFindNode("exactly", nullptr), nullptr);
  EXPECT_EQ(DbFindNode("Exact", nullptr), nullptr);  // case matters

  DbFreeAll();
  ASSERT_EQ(Parse("first 1\n* 2\n"), kResultOk);
  EXPECT_FLOAT_EQ(Number(DbFindNode("anything", nullptr)), 2.0f);
  EXPECT_FLOAT_EQ(Number(DbFindNode("first", nullptr)), 1.0f);
  // Even a lone star does not match an empty name.
  EXPECT_EQ(DbFindNode("", nullptr), nullptr);
  EXPECT_EQ(DbFindNode(nullptr, nullptr), nullptr);
}

// A damaged text: each error names the line, and everything else still loads.
TEST_F(DbTest, SyntaxErrorsNameTheLineAndTheRestLoads) {
  const std::string text =
      "good { a 1 }\n"
      "}\n"                       // line 2: no open section
      "{ lost 1 }\n"              // line 3: no name before '{'
      "after { b 2 }\n"
      "deep " + std::string(40, '{') + " c 3 " + std::string(40, '}') + "\n"  // line 5: '{' after '{'
      "last { d 4 }\n";
  // The parser takes a writable buffer. The terminating zero is added to the copy, but the length
  // passed on leaves it out.
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  EXPECT_EQ(DbParseBuffer(copy.data(), text.size(), nullptr, "damaged.dat"), kResultFail);
  const auto errors = LinesStartingWith("ERROR: ");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("damaged.dat(2)"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("damaged.dat(3)"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("damaged.dat(5)"), std::string::npos) << errors[2];
  EXPECT_FLOAT_EQ(Number(At("good.a")), 1.0f);
  EXPECT_FLOAT_EQ(Number(At("after.b")), 2.0f);
  EXPECT_FLOAT_EQ(Number(At("last.d")), 4.0f);
  EXPECT_EQ(DbFindNode("lost", nullptr), nullptr);  // a skipped block stays out
  // "deep" opened, the nameless blocks inside it skipped, and all closed again.
  ASSERT_NE(DbFindNode("deep", nullptr), nullptr);
  // "c 3" stood inside the skipped block, so deep stays empty.
  EXPECT_EQ(DbFindNode("deep", nullptr)->child, nullptr);
}

TEST_F(DbTest, NestingLimitIs32) {
  std::string ok, over;
  for (int i = 0; i < 32; ++i) ok += "s" + std::to_string(i) + " {\n";
  ok += "leaf 1\n";
  for (int i = 0; i < 32; ++i) ok += "}\n";
  EXPECT_EQ(Parse(ok), kResultOk);
  DbFreeAll();
  for (int i = 0; i < 33; ++i) over += "s" + std::to_string(i) + " {\n";
  over += "leaf 1\n";
  for (int i = 0; i < 33; ++i) over += "}\n";
  over += "tail 5\n";
  EXPECT_EQ(Parse(over), kResultFail);
  // Finding tail at the top level shows that the closing braces of the refused section were still
  // matched. One brace miscounted would leave tail inside s0 or report a stray one.
  EXPECT_FLOAT_EQ(Number(DbFindNode("tail", nullptr)), 5.0f);
}

TEST_F(DbTest, TypedReading) {
  ASSERT_EQ(Parse("n 2.5\nneg -300.75\nbig 1e30\nv \"1 2 3\"\ns hello\nlong \"abcdefghijklmnop\"\n"), kResultOk);
  DbNode* n = DbFindNode("n", nullptr);
  DbNode* neg = DbFindNode("neg", nullptr);
  DbNode* big = DbFindNode("big", nullptr);
  DbNode* v = DbFindNode("v", nullptr);
  DbNode* s = DbFindNode("s", nullptr);

  std::int8_t i8 = 0;
  EXPECT_EQ(DbGetValue(neg, kDbI8, &i8), 1);
  // -300.75 becomes -300, whose low byte is 0xD4, so the variable holds -44. Narrow types wrap
  // rather than clamp.
  EXPECT_EQ(i8, std::int8_t(-300));  // truncated toward zero, then the low byte
  std::uint16_t u16 = 0;
  EXPECT_EQ(DbGetValue(n, kDbU16, &u16), 1);
  EXPECT_EQ(u16, 2);
  std::int32_t i32 = 0;
  EXPECT_EQ(DbGetValue(neg, kDbI32, &i32), 1);
  EXPECT_EQ(i32, -300);
  // Only the return code is checked here; the number stored for 1e30 is not part of the test.
  EXPECT_EQ(DbGetValue(big, kDbI32, &i32), 1);  // far out of range: no overflow
  double d = 0;
  EXPECT_EQ(DbGetValue(n, kDbDouble, &d), 1);
  EXPECT_DOUBLE_EQ(d, 2.5);
  float angle = 0;
  EXPECT_EQ(DbGetValue(n, kDbAngle, &angle), 1);
  // The text holds degrees and the variable receives radians: 2.5 degrees is about 0.0436.
  EXPECT_FLOAT_EQ(angle, 2.5f * 0.017453292f);

  // DbTextType(8) writes at most 8 characters, and "2.500000" fills them all, leaving no room for
  // a terminator. Callers therefore provide one byte more and set it to zero themselves, as cut
  // does below.
  char text[9];
  std::memset(text, 'X', sizeof text);
  EXPECT_EQ(DbGetValue(n, DbTextType(8), text), 1);
  EXPECT_EQ(std::string(text, 8), "2.500000");
  EXPECT_EQ(text[8], 'X');  // the last byte is not written
  char cut[5] = {'X', 'X', 'X', 'X', 0};
  EXPECT_EQ(DbGetValue(DbFindNode("long", nullptr), DbTextType(4), cut), 1);
  EXPECT_STREQ(cut, "abcd");
  char vec[32] = {};
  EXPECT_EQ(DbGetValue(v, DbTextType(31), vec), 1);
  EXPECT_STREQ(vec, "1.000000 2.000000 3.000000");

  // Values that do not fit keep the variable.
  float keep = 42;
  // A failed read returns 0 and leaves the variable alone, so a caller can put its default there
  // beforehand. The cases are text and a vector read as a number, a number read as a vector, no
  // node, and a section type.
  EXPECT_EQ(DbGetValue(s, kDbFloat, &keep), 0);
  EXPECT_EQ(DbGetValue(v, kDbFloat, &keep), 0);
  float vkeep[3] = {7, 8, 9};
  EXPECT_EQ(DbGetValue(n, kDbVector, vkeep), 0);
  EXPECT_EQ(DbGetValue(nullptr, kDbFloat, &keep), 0);
  EXPECT_EQ(DbGetValue(n, kDbSection, &keep), 0);
  EXPECT_FLOAT_EQ(keep, 42);
  EXPECT_FLOAT_EQ(vkeep[0], 7);

  EXPECT_STREQ(DbGetText(n, nullptr), "2.500000");
  // The fallback is returned when there is no node; it may itself be null.
  EXPECT_STREQ(DbGetText(nullptr, "dflt"), "dflt");
  EXPECT_EQ(DbGetText(nullptr, nullptr), nullptr);
}

TEST_F(DbTest, ModelAndSoundValues) {
  FakeResources fake;
  ASSERT_EQ(Parse("m tank\nm2 TANK\nother jeep\nsnd \"boom 1 2\"\nnum 3\n"), kResultOk);
  // Has to start at 0: the read treats the variable's old content as a model it holds and releases
  // it when the name differs.
  int model = 0;
  EXPECT_EQ(DbGetValue(DbFindNode("m", nullptr), kDbModel, &model), 1);
  EXPECT_EQ(model, 2);
  // The same name (any case) keeps the model; another name releases it first.
  EXPECT_EQ(DbGetValue(DbFindNode("m2", nullptr), kDbModel, &model), 1);
  EXPECT_EQ(fake.modelsAdded, (std::vector<std::string>{"tank"}));
  EXPECT_EQ(DbGetValue(DbFindNode("other", nullptr), kDbModel, &model), 1);
  EXPECT_EQ(fake.modelsReleased, (std::vector<int>{2}));
  EXPECT_EQ(model, 3);
  EXPECT_EQ(DbGetValue(DbFindNode("num", nullptr), kDbModel, &model), 0);  // a number names no model
  EXPECT_EQ(model, 3);

  // Starts as null for the same reason: the second read below deletes what the pointer holds, even
  // though the sound's name has not changed. Models with an equal name are kept instead.
  Sound* sound = nullptr;
  EXPECT_EQ(DbGetValue(DbFindNode("snd", nullptr), kDbSound, &sound), 1);
  EXPECT_NE(sound, nullptr);
  EXPECT_EQ(fake.soundsCreated, (std::vector<std::string>{"boom 1 2"}));
  EXPECT_EQ(DbGetValue(DbFindNode("snd", nullptr), kDbSound, &sound), 1);
  EXPECT_EQ(fake.soundsDeleted, 1);  // the old template goes first

  // Writing a model stores its name; a sound stores nothing.
  DbNode* m = DbFindNode("m", nullptr);
  EXPECT_EQ(DbSetValue(m, kDbModel, &model, 1), kResultOk);
  EXPECT_STREQ(DbGetText(m, nullptr), "JEEP");
  EXPECT_EQ(DbSetValue(m, kDbSound, &sound, 1), kResultOk);
  EXPECT_STREQ(DbGetText(m, nullptr), "JEEP");
  int none = 0;
  // Model 0 means no model, so writing it clears the node's value.
  EXPECT_EQ(DbSetValue(m, kDbModel, &none, 1), kResultOk);
  EXPECT_EQ(m->value, nullptr);
}

TEST_F(DbTest, TypedWritingRoundTrips) {
  ASSERT_EQ(Parse("k 0\n"), kResultOk);
  DbNode* k = DbFindNode("k", nullptr);
  const std::int8_t i8 = -5;
  EXPECT_EQ(DbSetValue(k, kDbI8, &i8, 1), kResultOk);
  // The integer is kept as a number node, and its text form is the float format with six decimals.
  EXPECT_STREQ(DbGetText(k, nullptr), "-5.000000");  // stored as a number
  const std::uint8_t u8 = 250;
  EXPECT_EQ(DbSetValue(k, kDbU8, &u8, 1), kResultOk);
  // 250 and not -6: the unsigned type is respected on the way in.
  EXPECT_FLOAT_EQ(Number(k), 250);
  // 15292179 is below 2^24, so a float represents it exactly and the round trip can be compared
  // for equality.
  const std::uint32_t u32 = 0xE95713;
  EXPECT_EQ(DbSetValue(k, kDbU32, &u32, 1), kResultOk);
  std::uint32_t back = 0;
  EXPECT_EQ(DbGetValue(k, kDbU32, &back), 1);
  EXPECT_EQ(back, u32);
  const float radians = 0.5235988f;
  EXPECT_EQ(DbSetValue(k, kDbAngle, &radians, 1), kResultOk);
  // Writing converts the other way from reading: 0.5235988 radians is stored as 30 degrees.
  EXPECT_FLOAT_EQ(Number(k), 30.0f);
  const float v[3] = {1.5f, -2, 3};
  EXPECT_EQ(DbSetValue(k, kDbVector, v, 1), kResultOk);
  // Replacing a value may also change the node's type, here from number to vector and then to
  // text.
  EXPECT_EQ(k->type, kDbNodeVector);
  const char text[12] = "hi there";
  EXPECT_EQ(DbSetValue(k, DbTextType(11), text, 1), kResultOk);
  EXPECT_STREQ(DbGetText(k, nullptr), "hi there");
  EXPECT_EQ(DbSetValue(k, kDbSection, text, 1), kResultBadArgument);
  EXPECT_EQ(DbSetValue(nullptr, kDbI8, &i8, 1), kResultBadArgument);
  // Without replace, the value becomes a repetition behind the node.
  EXPECT_EQ(DbSetValue(k, kDbI8, &i8, 0), kResultOk);
  // The new node follows k directly and shares its name pointer, just as a repeated name in a
  // parsed text does.
  ASSERT_NE(k->next, nullptr);
  EXPECT_EQ(k->next->name, k->name);
  EXPECT_FLOAT_EQ(Number(k->next), -5.0f);
  EXPECT_EQ(DbSetNode(nullptr, "1", nullptr, 1), kResultBadArgument);
}

TEST_F(DbTest, FreeChildrenFreesTheSubtreeAndTheValue) {
  ASSERT_EQ(Parse("s 1 { a 1 b { c 2 } }\nt 2\n"), kResultOk);
  DbNode* s = DbFindNode("s", nullptr);
  ASSERT_NE(s, nullptr);
  // Clears the node's own value as well as its subtree. The node itself stays linked, and its
  // siblings are untouched.
  DbFreeChildren(s);
  EXPECT_EQ(s->child, nullptr);
  EXPECT_EQ(s->value, nullptr);
  EXPECT_EQ(s->size, 0);
  EXPECT_NE(DbFindNode("t", nullptr), nullptr);
  DbFreeAll();
  EXPECT_EQ(DbFirstChild(nullptr), nullptr);
}

TEST(DataScrambling, MarkedBuffersOnly) {
  const char* key = DbBuiltInKey();
  ASSERT_EQ(std::strlen(key), 10u);
  const std::string plain = "world { sun_rise 30 }\n\xff\x01 every byte value survives";
  // The scrambled form is the 7-byte marker followed by as many bytes as the plain text has.
  std::vector<unsigned char> scrambled(plain.size() + 7);
  EncodeDataBuffer(plain.data(), plain.size(), nullptr, scrambled.data());
  EXPECT_EQ(std::memcmp(scrambled.data(), "**ENC**", 7), 0);
  EXPECT_NE(std::memcmp(scrambled.data() + 7, plain.data(), plain.size()), 0);
  // A heap block of exactly the file's size: any read or write past it is caught.
  auto* exact = new unsigned char[scrambled.size()];
  std::memcpy(exact, scrambled.data(), scrambled.size());
  // Decoding works in place and returns a pointer behind the marker, into the caller's block.
  // Nothing follows the text there, so it is read by length, and before the block is deleted.
  char* text = DecodeDataBuffer(exact, scrambled.size(), nullptr);
  EXPECT_EQ(text, reinterpret_cast<char*>(exact + 7));
  EXPECT_EQ(std::string(text, plain.size()), plain);
  delete[] exact;

  // Another key gives another text.
  std::vector<unsigned char> other(scrambled);
  // Works on a fresh copy of the scrambled bytes, because the first decoding changed only the
  // exact block.
  DecodeDataBuffer(other.data(), other.size(), "0123456789");
  EXPECT_NE(std::string(reinterpret_cast<char*>(other.data() + 7), plain.size()), plain);

  char marker[7];
  std::memcpy(marker, "**ENC**", 7);
  // The result points one past the array, so it may be compared but not read.
  EXPECT_EQ(DecodeDataBuffer(marker, 7, nullptr), marker + 7);  // an empty text
  char plainText[] = "**EN";
  EXPECT_EQ(DecodeDataBuffer(plainText, 4, nullptr), plainText);  // shorter than the marker
  char unmarked[] = "a 1\n";
  // Text without the marker comes back unchanged, which lets plain and scrambled data take the
  // same path.
  EXPECT_EQ(DecodeDataBuffer(unmarked, 4, nullptr), unmarked);
  EXPECT_STREQ(unmarked, "a 1\n");
}

// Adds a file service over a temporary folder, because DbLoadFile finds its files through
// g_fileService.
class DbFileTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    fs_ = CreateFileService();
    ASSERT_NE(fs_, nullptr);
    FolderEntry entry = nullptr;
    ASSERT_EQ(fs_->FileServiceAddFolder(folder_.str().c_str(), nullptr, 0, &entry), kResultOk);
    g_fileService = fs_;
  }
  void TearDown() override {
    // The global is cleared before the release so that it never points to a released service. The
    // null check matters because TearDown also runs after a failed assertion in SetUp.
    g_fileService = nullptr;
    if (fs_) fs_->Release();
    DbTest::TearDown();
  }
  testsupport::TempFolder folder_;
  FileService* fs_ = nullptr;
};

TEST_F(DbFileTest, LoadsPlainAndScrambledFilesWhole) {
  // No line break at the end: the last character is kept.
  folder_.Write("plain.dat", "a { x 12 }\nlast 34");
  ASSERT_EQ(DbLoadFile("plain.dat", nullptr), kResultOk);
  EXPECT_FLOAT_EQ(Number(At("a.x")), 12.0f);
  // A loader that lost the final character would read 3 here.
  EXPECT_FLOAT_EQ(Number(At("last")), 34.0f);

  const std::string text = "b { y \"1 2 3\" }\nz 56";
  std::string scrambled(text.size() + 7, '\0');
  EncodeDataBuffer(text.data(), text.size(), nullptr, scrambled.data());
  folder_.Write("enc.dat", scrambled);
  DbNode* under = DbFindNode("a", nullptr);
  // The second argument is the section that receives the file's nodes: z lands at a.z, not at the
  // top level.
  ASSERT_EQ(DbLoadFile("enc.dat", under), kResultOk);
  float v[3];
  ASSERT_EQ(DbGetValue(At("a.b.y"), kDbVector, v), 1);
  EXPECT_FLOAT_EQ(v[2], 3.0f);
  EXPECT_FLOAT_EQ(Number(At("a.z")), 56.0f);

  // A missing file changes nothing and answers the file service's code.
  EXPECT_TRUE(Failed(DbLoadFile("missing.dat", nullptr)));
  EXPECT_EQ(DbFindNode("missing", nullptr), nullptr);
}

TEST_F(DbFileTest, DamagedFileNamesItsLines) {
  folder_.Write("bad.dat", "one 1\r\ntwo { }\r\n}\r\nthree 3\r\n");
  EXPECT_EQ(DbLoadFile("bad.dat", nullptr), kResultFail);
  const auto errors = LinesStartingWith("ERROR: ");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bad.dat(3)"), std::string::npos) << errors[0];
  EXPECT_FLOAT_EQ(Number(DbFindNode("three", nullptr)), 3.0f);
}

}  // namespace
