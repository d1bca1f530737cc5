// Until the game session and the players exist: no game, and slots that tests fill.
#include "game/players/session.h"

LocalPlayer* g_localPlayerSlots[kLocalPlayerSlots] = {};
std::int16_t g_scoreTable[17 * 17] = {};

LocalPlayer* LocalPlayerSlot(int slot) {
  if (slot == -1) {
    for (LocalPlayer* p : g_localPlayerSlots)
      if (p) return p;
    return nullptr;
  }
  if (slot < 0 || slot >= kLocalPlayerSlots) return nullptr;
  return g_localPlayerSlots[slot];
}

const char* HostParticipantName(int) { return nullptr; }
TeamList* HostTeamByIndex(int) { return nullptr; }
TeamList* HostFirstTeam() { return nullptr; }
TeamList* HostNextTeam(TeamList*) { return nullptr; }
int HostGameQuery(int) { return 0; }
