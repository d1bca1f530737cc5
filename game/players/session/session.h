// The players' services: the computer opponent, the local players
// and the split screen, the cameras, the score table and the queries about the current
// game handed to the screen module.
#pragma once

#include <cstdint>
#include <string>

#include "game/players/cameras/camera_list.h"
#include "game/players/cameras/joy_cam.h"
#include "game/players/computer/computer_player.h"
#include "game/players/session/game_session.h"
#include "game/players/local/local_player.h"
#include "game/players/local/split_screen.h"
#include "game/players/players.h"
#include "game/players/strategy.h"
#include "interface/player.h"

// The result text of an end code for a side that did not win, from the language
// table: abandoned (codes outside 8..11), a draw (11), lost (no winner found), lost to
// a team (its number from 1, in team games) or to the winning side's name.
std::string GameEndResultText(const GameSession& game, int code, const Participant* winner);


// The game's score table, as the screen module reads it: 17 rows of 17 entries, entry
// (r, c) at 17 r + c. Row k < 16 is what colour k scored against each colour c < 16,
// with its total in column 16; row 16 holds the deaths of each colour (its last entry
// is unused).
inline constexpr int kScoreColumns = 17;
inline constexpr int kScoreTableEntries = kScoreColumns * kScoreColumns;
extern std::int16_t g_scoreTable[kScoreTableEntries];
// Killer and victim colours 0..15; column 16 is the total of the killer's row.
inline std::int16_t ScoreOf(int killer, int column) { return g_scoreTable[kScoreColumns * killer + column]; }
inline std::int16_t DeathsOf(int colour) { return g_scoreTable[kScoreColumns * 16 + colour]; }
// Clears the whole table (a new game).
void ScoreTableClear();

// The screen module's questions about the current game; without a game each answers
// null or 0. The 4-letter name of participant record 0..15, null for a record nobody
// joined and for an index outside 0..15.
const char* HostParticipantName(int colour);
// The n-th team record (from 0), null past the end.
TeamList* HostTeamByIndex(int index);
// The first team record and the one after a given one; null at the end and for null.
TeamList* HostFirstTeam();
TeamList* HostNextTeam(TeamList* team);
// 0: the no-teams bit of the mode byte (0x10 or 0); 1: 1 in the jet-only modes; 2: the
// number of joined participants; 3: the flags to win; anything else 0.
int HostGameQuery(int query);
