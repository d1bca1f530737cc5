// The running game and the local players as the engine reaches them, and the
// queries about the current game handed to the screen module. Until the game session
// and the players are built this is minimal: no game runs, the player slots are
// whatever was put into them, and every query answers "no game".
#pragma once

#include <cstdint>

struct View;
struct TeamList;

#include "game/players/game_session.h"

// A human player at this machine; it keeps the handle of its split-screen view.
class LocalPlayer {
 public:
  virtual ~LocalPlayer() = default;
  View* view = nullptr;
};

inline constexpr int kLocalPlayerSlots = 4;
// The players of the split-screen slots 0..3 (null: slot empty).
extern LocalPlayer* g_localPlayerSlots[kLocalPlayerSlots];

// The local player of a slot (0..3; -1: the first used slot), or null.
LocalPlayer* LocalPlayerSlot(int slot);

// The game's score table: 17 rows of 17 entries, entry (r, c) at 17 r + c.
extern std::int16_t g_scoreTable[17 * 17];

const char* HostParticipantName(int colour);
TeamList* HostTeamByIndex(int index);
TeamList* HostFirstTeam();
TeamList* HostNextTeam(TeamList* team);
int HostGameQuery(int query);
