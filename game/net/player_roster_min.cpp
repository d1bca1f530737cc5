// Until the player roster is built: the records' flag words, nothing sent.
#include "game/net/player_roster.h"

RosterRecord g_playerRoster[kRosterRecords];
bool g_rosterTeamGame = false;

void RosterClearFlags(int colour, std::uint32_t mask) {
  if (colour < 0 || colour >= kRosterRecords) return;
  g_playerRoster[colour].flags &= ~mask;
}

void RosterSetFlag(int colour, std::uint32_t mask) {
  if (colour < 0 || colour >= kRosterRecords) return;
  g_playerRoster[colour].flags |= mask;
}

void RosterSend(std::uint32_t) {}
void RosterReceive(NetMessageBuffer*) {}
void RosterRequestRetry() {}
