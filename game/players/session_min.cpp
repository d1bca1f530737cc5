// Until the computer player is built: a computer player that holds its settings and
// its local slot, joins a game as the console asks, and does nothing by itself.
#include "game/players/session.h"

#include <algorithm>

#include "game/core/db_schema.h"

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

ComputerPlayer* ComputerPlayerCreate(int slot) {
  if (slot < 0 || slot >= kLocalPlayerSlots || g_localPlayers[slot] || g_computerPlayer) return nullptr;
  auto* p = new ComputerPlayer(slot);
  p->attackMode = g_worldSettings.cp_ctrl.def_mode;
  p->memberByte = std::uint8_t(slot);
  std::copy_n("CPU", 4, p->name);
  g_localPlayers[slot] = p;
  g_computerPlayer = p;
  return p;
}
