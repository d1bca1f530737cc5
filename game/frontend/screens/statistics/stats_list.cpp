/*
 * Builds the rows of the statistics table from the roster records. Players who took part are
 * ranked by comparing the columns from left to right. In a team game they are then grouped under
 * ranked team rows holding their sums.
 */
#include "game/frontend/screens/statistics/stats_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char* const kStatsHeadings[kStatsColumns][3] = {
    {" ", "Flags", "Captured"},     {" ", "Vehicles", "Destroyed"}, {"Flag", "Towers", "Destroyed"},
    {" ", "Carriers", "Destroyed"}, {"Primary", "Bldgs", "Destroyed"}, {" ", "Damages", "Made"},
};

namespace {

constexpr std::uint32_t kTookPart = 0x1;
constexpr int kTeams = 4;

// The width of each column's counter: the team totals wrap as the counters would.
constexpr std::uint32_t kColumnMask[kStatsColumns] = {0xFF, 0xFFFFFFFF, 0xFFFF, 0xFF, 0xFFFF, 0xFFFFFFFF};

// Higher first, column by column.
bool RanksBefore(const std::uint32_t (&a)[kStatsColumns], const std::uint32_t (&b)[kStatsColumns]) {
  for (int c = 0; c < kStatsColumns; ++c)
    if (a[c] != b[c]) return a[c] > b[c];
  return false;
}

}  // namespace

void StatsValues(const RosterRecord& r, std::uint32_t (&values)[kStatsColumns]) {
  values[0] = r.captures;
  values[1] = r.kills;
  values[2] = r.counters[0];
  values[3] = r.flag15Count;
  values[4] = r.counters[1];
  values[5] = r.points;
}

std::vector<StatsRow> StatsRows(const RosterRecord (&records)[kRosterRecords], bool teamGame) {
  std::vector<StatsRow> players;
  for (int colour = 0; colour < kRosterRecords; ++colour) {
    const RosterRecord& r = records[colour];
    if (!(r.flags & kTookPart)) continue;
    StatsRow row;
    row.index = colour;
    // The length is bounded by the field, so a name that fills it without a terminator is still
    // read correctly.
    row.label.assign(r.name, strnlen(r.name, sizeof r.name));
    StatsValues(r, row.values);
    players.push_back(row);
  }
  std::stable_sort(players.begin(), players.end(), [](const StatsRow& a, const StatsRow& b) {
    if (RanksBefore(a.values, b.values)) return true;
    if (RanksBefore(b.values, a.values)) return false;
    // Players equal in all columns are listed with the higher colour index first.
    return a.index > b.index;
  });
  if (!teamGame) return players;

  int teamCount = 0;
  for (const StatsRow& p : players)
    if (records[p.index].team < kTeams) teamCount = std::max(teamCount, records[p.index].team + 1);
  std::vector<StatsRow> teams;
  for (int t = 0; t < teamCount; ++t) {
    StatsRow team;
    team.kind = StatsRow::kTeam;
    team.index = t;
    team.label = "Team" + std::to_string(t + 1);
    // Sums are cut to the counter's width: captures of 200 and 100 make 300, shown as 44 under the
    // mask 0xFF.
    for (const StatsRow& p : players)
      if (records[p.index].team == t)
        for (int c = 0; c < kStatsColumns; ++c) team.values[c] = (team.values[c] + p.values[c]) & kColumnMask[c];
    teams.push_back(team);
  }
  // Equal teams keep their number order because the sort is stable.
  std::stable_sort(teams.begin(), teams.end(),
                   [](const StatsRow& a, const StatsRow& b) { return RanksBefore(a.values, b.values); });
  std::vector<StatsRow> rows;
  for (const StatsRow& team : teams) {
    rows.push_back(team);
    for (const StatsRow& p : players)
      if (records[p.index].team == team.index) rows.push_back(p);
  }
  // Only players with a team number of 4 or more remain; they close the list without a team row.
  for (const StatsRow& p : players)
    if (records[p.index].team >= teamCount) rows.push_back(p);
  return rows;
}
