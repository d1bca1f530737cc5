// What the host set-up screen decides without drawing anything: whether a map suits
// the game kind, the address line of this machine, the flags a game kind offers, the
// screen's click rectangles, and the description it publishes while hosting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/net/connection/session_description.h"

struct UiData;

namespace hostsetup {

inline constexpr std::int32_t kRogue = 400, kTeam = 401, kDuel = 402;
inline constexpr std::int32_t kConnectionSingle = 300, kConnectionTcpIp = 301;

// The map file of the name loads (the duel's "j" file for a duel, else the "p" file)
// and holds at least one player unless the game is a duel.
bool MapSuits(const char* mapName, std::int32_t gameKind);

// The first one or two addresses joined by ", "; empty without any.
std::string AddressLine(const std::vector<std::string>& addresses);

// How many flags-to-win entries ("1" up to the count) a game kind offers: 15 for a
// Rogue game, the teams list's entry index (the number of teams less one) for a Team
// game, none for a duel.
int FlagsEntries(std::int32_t gameKind, int teamsEntry);

// The nine click rectangles in the screen's order; left and top inside, right and
// bottom outside.
enum Area {
  kAreaMapTable,
  kAreaLaunchSwitch,
  kAreaStart,
  kAreaRogue,
  kAreaTeam,
  kAreaDuel,
  kAreaBack,
  kAreaComputer,
  kAreaAssignTeams,
  kAreas,
  kAreaNone = -1
};
struct Rect {
  int left, top, right, bottom;
  bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
extern const Rect kAreaRects[kAreas];
// The first rectangle holding the point, or kAreaNone.
int AreaAt(int x, int y);

// The join deadline published for a minutes-to-join entry (1 one minute, 2 five, 3
// ten, 4 twenty, 5 no limit). No limit is the longest time a description can carry:
// a larger one would not fit its field.
std::uint32_t JoinDeadlineMs(int joinEntry);

// The description of the game being set up (mode 0x20, not started, with the game
// kind's bits): the record's game name, its map name only while the map light is lit,
// the flags to win, the number of teams, the player limit and the join deadline.
SessionDescription SetupDescription(const UiData& ui, bool mapLit);

}  // namespace hostsetup
