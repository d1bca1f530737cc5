// The tally overlay: its one view, the number texts, the sort orders, and
// screenshots of the score matrix and of the flag list.
#include <gtest/gtest.h>

#include <string>

#include "screen/core/draw/colour_entries.h"
#include "screen/core/draw/contents.h"
#include "screen/core/hud/tally.h"
#include "tests/hud/hud_fixture.h"

namespace {

TEST(TallyTexts, NumbersAsTheColumnsShowThem) {
  struct Case {
    void (*format)(int, char*);
    int value;
    const char* text;
  };
  const Case cases[] = {
      {TallyCellText, 999, "999"},     {TallyCellText, 1000, "XXX"},   {TallyCellText, -99, "-99"},
      {TallyCellText, -100, "XXX"},    {TallyCellText, 0, "0"},        {TallyTotalText, 9999, "9999"},
      {TallyTotalText, 10000, "XXXX"}, {TallyTotalText, -999, "-999"}, {TallyTotalText, -1000, "XXXX"},
      {TallyFlagsText, 99, "99"},      {TallyFlagsText, 100, "XX"},    {TallyFlagsText, -9, "-9"},
      {TallyFlagsText, -10, "XX"},
  };
  for (const Case& c : cases) {
    char text[8];
    c.format(c.value, text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

TEST(TallySort, ScoresThenNamesThenNumbers) {
  TallyScoreEntry e[] = {{3, 5, "BAKE"}, {7, 2, "ZULU"}, {3, 1, "ABLE"}, {3, 0, "ABLE"}, {-2, 4, "AAAA"}};
  std::qsort(e, 5, sizeof e[0], CompareScoreEntries);
  const int order[] = {2, 0, 1, 5, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(e[i].number, order[i]) << i;

  int teamA = 0, teamB = 0;
  TallyRow rows[] = {{1, 3, "ABLE", &teamB, 2}, {2, 1, "ZULU", &teamA, 1}, {1, 4, "ABLE", &teamA, 0},
                     {1, 2, "BAKE", &teamA, 0}, {1, 0, "BAKE", &teamA, 0}};
  std::qsort(rows, 5, sizeof rows[0], CompareTallyRows);
  const int colours[] = {1, 4, 0, 2, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[i].colour, colours[i]) << i;
}

TEST(RenderPercentage, KeptWithinNoughtAndAHundred) {
  for (auto [in, kept] : {std::pair{150.0f, 100.0f}, {-5.0f, 0.0f}, {42.5f, 42.5f}, {NAN, 0.0f}}) {
    EXPECT_EQ(SetRenderPercentage(in), kResultOk);
    EXPECT_FLOAT_EQ(RenderPercentage(), kept) << in;
  }
}

class TallyTest : public hudtest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ForgetTallyView();
    TallySetShown(0);
    ASSERT_EQ(LoadHudTextures(), 0);
    MakeView([](View*) {});  // the world behind the tally
  }
  void TearDown() override {
    TallySetShown(0);
    ModuleTest::TearDown();
    ForgetTallyView();
  }
};

TEST_F(TallyTest, OneViewShownAndHidden) {
  TallySetShown(1);
  View* view = TallyView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->z, world_.console.pri - 1);
  EXPECT_EQ(view->content->Kind(), kContentTally);
  TallySetShown(1);
  EXPECT_EQ(TallyView(), view);
  TallySetShown(0);
  EXPECT_EQ(TallyShown(), 0);
  EXPECT_TRUE(view->on);
  auto px = Frame("tally_hidden");
  EXPECT_EQ(Count(px, 72, 57, 569, 444, 0x202020), 498 * 388);
  TallyToggle();
  EXPECT_EQ(TallyShown(), 1);
  EXPECT_EQ(TallyView(), view);
  px = Frame("tally_empty");
  // The panel and the grid; no participants.
  EXPECT_GT(Count(px, 72, 57, 569, 424, hudtest::As565(0xA8A8A8)), 1000);
}

TEST_F(TallyTest, ScoreMatrix) {
  game_.queries[1] = 1;
  game_.AddParticipant(0, "ABLE");
  game_.AddParticipant(3, "BAKE");
  game_.AddParticipant(5, "CHAR");
  game_.AddParticipant(7, "????");
  std::int16_t* s = game_.scores;
  auto set = [&](int r, int c, int v) { s[17 * r + c] = std::int16_t(v); };
  set(0, 3, 4);
  set(0, 5, 1000);
  set(3, 0, 2);
  set(5, 0, -100);
  set(5, 5, -1);
  set(0, 16, 1004);
  set(3, 16, 2);
  set(5, 16, -101);
  set(16, 0, 2);
  set(16, 3, 4);
  set(16, 5, 1000);
  TallySetShown(1);
  const auto px = Frame("tally_matrix");
  // The own cell of each participant is boxed in red, wherever the sorts put it.
  EXPECT_GT(Count(px, 113, 103, 600, 444, hudtest::As565(0xFF0000)), 3 * 70);
  // Names in their player colours: participant 3's column and row.
  EXPECT_GT(Count(px, 121, 62, 129, 94, hudtest::As565(PlayerColorTable[5].value)), 0);
  // The yellow column-total boxes and the blue row-total boxes.
  EXPECT_GT(Count(px, 113, 425, 530, 443, hudtest::As565(0xFFFF00)), 16 * 60);
  EXPECT_GT(Count(px, 531, 103, 568, 424, hudtest::As565(0x0000FF)), 16 * 80);
}

TEST_F(TallyTest, FlagList) {
  game_.queries[3] = 3;
  game_.AddParticipant(0, "ABLE");
  game_.AddParticipant(1, "BAKE");
  game_.AddParticipant(2, "CHAR");
  game_.AddParticipant(4, "DOGG");
  game_.AddTeam(0, {0, 4}, {2});
  game_.AddTeam(1, {1}, {2, 0});
  game_.AddTeam(2, {2});
  TallySetShown(1);
  const auto px = Frame("tally_list");
  // Team 1 (two flags) first: its row frame in team 1's colour, then team 0's rows.
  EXPECT_GT(Count(px, 73, 104, 109, 121, hudtest::As565(TeamColorTable[1].value)), 60);
  EXPECT_GT(Count(px, 73, 124, 109, 141, hudtest::As565(TeamColorTable[0].value)), 60);
  // Team 1's flags of teams 2 and 0 in the columns of teams 2 and 0 (x 169 and 117).
  EXPECT_GT(Count(px, 169, 103, 184, 118, hudtest::As565(TeamColorTable[2].value)), 20);
  EXPECT_GT(Count(px, 117, 103, 132, 118, hudtest::As565(TeamColorTable[0].value)), 20);
  // No glyph of a fourth row.
  EXPECT_EQ(Count(px, 75, 168, 106, 175, hudtest::As565(0xFFFFFF)), 0);
}

}  // namespace
