// The statistics of the last game as the statistics screen lists them: the players of
// the roster ranked by six counters, or in a team game each team with its totals
// followed by its players.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/net/player_roster.h"

inline constexpr int kStatsColumns = 6;

// The three heading lines of a column.
extern const char* const kStatsHeadings[kStatsColumns][3];

struct StatsRow {
  enum Kind { kPlayer, kTeam } kind = kPlayer;
  int index = 0;          // the player's colour, or the team's number
  std::string label;      // the name, or "Team<n>"
  std::uint32_t values[kStatsColumns] = {};
};

// The six counters of a record in column order: flags captured, vehicles, flag
// towers, carriers, primary buildings destroyed, damage made.
void StatsValues(const RosterRecord& record, std::uint32_t (&values)[kStatsColumns]);

// The rows in screen order. Records with flag 0x1 are players; the others are empty
// places, listed after them as nothing. Players rank by the six counters in column
// order and then the colour, each higher first. In a team game the teams 0 up to the
// highest team number of a player (at most 3) come first, ranked alike (equal teams
// by team number), each followed by its players; a player of no such team (a team
// number above 3) is listed after them.
std::vector<StatsRow> StatsRows(const RosterRecord (&records)[kRosterRecords], bool teamGame);
