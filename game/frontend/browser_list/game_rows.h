// What the game browser shows of a listed game and decides about it, apart from the
// screen: the list rows, the information page's values, the map name it may use, the
// join checks, and the list's scrolling and selection. Texts that come from other
// machines show unprintable bytes as blanks and are cut to their fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/frontend/browser_list/session_list.h"
#include "game/net/connection/session_description.h"

// The browser's numbered texts: the language file's, else the built-in default.
std::string BrowserString(int number);

// A text of another machine for a field of `field` characters: it ends at its first 0
// byte or the field's end, and every byte outside 32..126 shows as a blank.
std::string PrintableText(const char* text, std::size_t field);
// A map name this machine may put into a file name: 1 to 15 letters, digits, "-" or
// "_".
bool MapNameIsPlain(const char* name);

// The mode bits the browser reads.
inline constexpr std::uint8_t kModeDuel = 0x04, kModeClosed = 0x08, kModeRogue = 0x10, kModeSetup = 0x20,
                              kModeNoTeams = 0x40, kModeOnePerMachine = 0x80;
// This build's version, major x 256 + minor.
inline constexpr int kBrowserVersion = 0x0102;

// The join column: "SETUP", " NO  ", the deadline as hours:minutes when it is set and
// under four hours, else " OK  ".
std::string JoinColumnText(const SessionDescription& d);
// One list row: name, players in/limit, map, level (at most 99), kind, game time,
// join column.
std::string GameRowText(const SessionDescription& d);

// The information page's seven values, each right-aligned in 18 characters.
struct GameInfoValues {
  std::string kind, map, level, inGame, gameTime, joinTime, ping;
};
// `mapMaxPlayers` -1 or 0 when unknown; `pingMs` -1 before the first answer.
GameInfoValues GameInfoText(const SessionDescription& d, int mapMaxPlayers, int pingMs);
// A player label of the colour-group table: the 4-letter name, or nothing for an
// invalid table, a free slot (member 255) or no colour entry (16).
std::string PlayerLabelText(const ColourGroupData& g, bool tableValid);

// What joining a listed game does after its description was read (`parsed`: the text
// held the game's two names).
enum class JoinStep { kRefuse, kTeamChoice, kCreatePlayer };
struct JoinDecision {
  JoinStep step = JoinStep::kRefuse;
  int message = 0;     // the refusal's string
  bool leave = true;   // a refusal leaves and closes the session
};
JoinDecision JoinCheck(const SessionDescription& d, bool parsed, int localPlayers, bool infoPageShown);
// The message of a failed player creation after the checks: 81 when the game has not
// started, or is open and the local players fit; else 79.
int JoinFailureMessage(const SessionDescription& d, int localPlayers);

// The team-choice page's names: per team the 4-letter names of the groups in it.
struct TeamNames {
  std::array<std::vector<std::string>, 4> names;
  int listed = 0;
};
TeamNames TeamChoiceNames(const ColourGroupData groups[kColourGroupCount]);
// The page opens unless the game has started and the local players and those listed
// exceed its limit.
bool TeamChoiceOpens(const SessionDescription& d, int localPlayers, int listed);
// The game-full flag of the team choice: started, and the local players do not fit.
bool TeamChoiceGameFull(const SessionDescription& d, int localPlayers);

// The list's view: the first visible row and the selection (index and instance id).
inline constexpr int kVisibleRows = 24, kRowTop = 57, kRowHeight = 14;
struct GameListView {
  int first = 0;
  int selected = -1;
  plat::NetGuid selectedId{};
};
void GameListScrollUp(GameListView& v);
void GameListScrollDown(GameListView& v, int count);
// A press at y on the rows: off a row boundary, row r selects entry first + r when the
// list holds more than r entries (or clears the selection when that entry is missing);
// a shorter list keeps the selection.
void GameListPress(GameListView& v, SessionList& list, int y);
// After a refresh that left `before` entries: the selected id found again (-1 when
// gone; the id stays), the first visible row kept within the list, and a list that
// was empty selects the entry at the first visible row.
void GameListAfterRefresh(GameListView& v, SessionList& list, int before);
