// The statistics screen's list: who is listed, in which order, the team rows and
// their totals, and the four click areas.
#include "game/frontend/screens/statistics/stats_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/frontend/screens/statistics/stats_screen.h"

namespace {

struct Roster {
  RosterRecord records[kRosterRecords];
  RosterRecord& Player(int colour, const char* name, int team = 16) {
    RosterRecord& r = records[colour];
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.flags |= 0x1;
    r.team = std::uint8_t(team);
    return r;
  }
};

std::vector<std::string> Labels(const std::vector<StatsRow>& rows) {
  std::vector<std::string> labels;
  for (const StatsRow& r : rows) labels.push_back(r.label);
  return labels;
}

TEST(StatsListTest, PlayersRankByTheColumnsInOrderThenTheHigherSlot) {
  Roster roster;
  roster.Player(0, "ZERO").kills = 5;
  roster.Player(3, "TRI").kills = 5;        // equal to ZERO: the higher slot first
  roster.Player(5, "CAP").captures = 1;     // one capture beats any number of kills
  roster.Player(7, "DMG").points = 900;     // damage made counts last
  roster.Player(9, "TWR").counters[0] = 1;  // a flag tower beats damage
  roster.records[11].kills = 99;            // took no part: not listed
  roster.Player(12, "CAR").flag15Count = 1;
  const std::vector<StatsRow> rows = StatsRows(roster.records, false);
  EXPECT_EQ(Labels(rows), (std::vector<std::string>{"CAP", "TRI", "ZERO", "TWR", "CAR", "DMG"}));
  ASSERT_EQ(rows.size(), 6u);
  const std::uint32_t car[kStatsColumns] = {0, 0, 0, 1, 0, 0};
  EXPECT_TRUE(std::equal(rows[4].values, rows[4].values + kStatsColumns, car));
}

TEST(StatsListTest, TeamsUpToTheHighestNumberEachWithItsTotalsAndPlayers) {
  Roster roster;
  roster.Player(1, "ONE", 0).captures = 2;
  roster.Player(2, "TWO", 2).captures = 3;
  roster.Player(4, "FOUR", 2).kills = 4;
  roster.Player(6, "SIX", 0).kills = 1;
  roster.Player(8, "ODD", 5).captures = 9;  // no team record: after the teams
  const std::vector<StatsRow> rows = StatsRows(roster.records, true);
  EXPECT_EQ(Labels(rows), (std::vector<std::string>{"Team3", "TWO", "FOUR", "Team1", "ONE", "SIX", "Team2", "ODD"}));
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].kind, StatsRow::kTeam);
  EXPECT_EQ(rows[0].values[0], 3u);
  EXPECT_EQ(rows[0].values[1], 4u);
  // The second team (number 1) has nobody: all its totals are zero, no player rows.
  EXPECT_EQ(rows[6].kind, StatsRow::kTeam);
  EXPECT_EQ(rows[6].index, 1);
  for (std::uint32_t v : rows[6].values) EXPECT_EQ(v, 0u);
  EXPECT_EQ(rows[7].kind, StatsRow::kPlayer);
  // Not a team game: the same records are players only.
  EXPECT_EQ(Labels(StatsRows(roster.records, false)), (std::vector<std::string>{"ODD", "TWO", "ONE", "FOUR", "SIX"}));
}

TEST(StatsListTest, TeamTotalsWrapInTheWidthsOfTheirCounters) {
  Roster roster;
  roster.Player(0, "A", 0).captures = 200;
  roster.Player(1, "B", 0).captures = 100;
  roster.records[0].counters[0] = 0xFFFF;
  roster.records[1].counters[0] = 2;
  roster.records[0].kills = 0xFFFFFFFF;
  roster.records[1].kills = 1;
  const std::vector<StatsRow> rows = StatsRows(roster.records, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].values[0], 44u);  // (200 + 100) % 256
  EXPECT_EQ(rows[0].values[1], 0u);
  EXPECT_EQ(rows[0].values[2], 1u);
  // Equal teams keep their team order.
  Roster equal;
  equal.Player(0, "A", 1);
  equal.Player(1, "B", 0);
  EXPECT_EQ(Labels(StatsRows(equal.records, true)), (std::vector<std::string>{"Team1", "B", "Team2", "A"}));
}

TEST(StatsScreenAreas, LeftAndTopInsideRightAndBottomOutsideInOrder) {
  struct Case {
    int x, y;
    StatsScreen::Action action;
  };
  const Case cases[] = {
      {371, 411, StatsScreen::kQuit},       {465, 467, StatsScreen::kQuit},   {466, 420, StatsScreen::kNone},
      {370, 420, StatsScreen::kNone},       {371, 468, StatsScreen::kNone},   {477, 411, StatsScreen::kNewPlayers},
      {572, 467, StatsScreen::kNewPlayers}, {573, 420, StatsScreen::kNone},   {596, 404, StatsScreen::kBack},
      {639, 479, StatsScreen::kBack},       {595, 450, StatsScreen::kNone},   {46, 410, StatsScreen::kCredits},
      {222, 465, StatsScreen::kCredits},    {223, 420, StatsScreen::kNone},   {100, 200, StatsScreen::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(StatsScreen::ActionAt(c.x, c.y), c.action) << c.x << "," << c.y;
}

}  // namespace
