// Until the game session and the players exist: no game, slots that tests and the
// console commands fill, and players that join only a game a caller made.
#include "game/players/session.h"

#include <algorithm>

#include "game/core/db_schema.h"

LocalPlayer* g_localPlayerSlots[kLocalPlayerSlots] = {};
ComputerPlayer* g_computerPlayer = nullptr;
std::int32_t g_removedLocalPlayers = 0;
std::int32_t g_viewLayout = 0;
std::uint8_t g_viewSize = 100;
std::int16_t g_scoreTable[17 * 17] = {};

void Player::JoinGame() {
  if (g_currentGame) state = g_currentGame->GameSessionJoinPlayer(this, colour, team);
}

LocalPlayer::~LocalPlayer() {
  for (LocalPlayer*& p : g_localPlayerSlots)
    if (p == this) p = nullptr;
}

ComputerPlayer::ComputerPlayer(int slotIndex) : LocalPlayer(slotIndex) {}

ComputerPlayer::~ComputerPlayer() {
  if (g_computerPlayer == this) g_computerPlayer = nullptr;
}

void ComputerPlayer::SetViewRect(int left, int top, int right, int bottom) {
  viewRect[0] = left;
  viewRect[1] = top;
  viewRect[2] = right;
  viewRect[3] = bottom;
}

LocalPlayer* LocalPlayerSlot(int slot) {
  if (slot == -1) {
    for (LocalPlayer* p : g_localPlayerSlots)
      if (p) return p;
    return nullptr;
  }
  if (slot < 0 || slot >= kLocalPlayerSlots) return nullptr;
  return g_localPlayerSlots[slot];
}

Participant* LocalPlayerParticipant(int slot) {
  LocalPlayer* p = LocalPlayerSlot(slot);
  return p ? p->participant : nullptr;
}

LocalPlayer* LocalPlayerCreate(int slot, int colour, int team) {
  if (slot < 0 || slot >= kLocalPlayerSlots || g_localPlayerSlots[slot]) return nullptr;
  auto* p = new LocalPlayer(slot);
  p->colour = std::uint8_t(colour);
  p->team = std::uint8_t(team);
  g_localPlayerSlots[slot] = p;
  return p;
}

ComputerPlayer* ComputerPlayerCreate(int slot) {
  if (slot < 0 || slot >= kLocalPlayerSlots || g_localPlayerSlots[slot] || g_computerPlayer) return nullptr;
  auto* p = new ComputerPlayer(slot);
  p->attackMode = g_worldSettings.cp_ctrl.def_mode;
  g_localPlayerSlots[slot] = p;
  g_computerPlayer = p;
  return p;
}

void RemoveLocalPlayers() {
  int count = 0;
  for (LocalPlayer* p : g_localPlayerSlots) {
    if (!p) continue;
    ++count;
    delete p;  // clears its slot
  }
  if (count > 0) g_removedLocalPlayers = count;
}

void SetViewLayout(int layout) { g_viewLayout = layout; }

void SetViewSize(int percent) {
  const int low = g_worldSettings.prefs.min_window_scale;
  g_viewSize = std::uint8_t(std::clamp(percent, std::min(low, 100), 100));
}

const char* HostParticipantName(int) { return nullptr; }
TeamList* HostTeamByIndex(int) { return nullptr; }
TeamList* HostFirstTeam() { return nullptr; }
TeamList* HostNextTeam(TeamList*) { return nullptr; }
int HostGameQuery(int) { return 0; }
