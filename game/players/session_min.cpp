// Until the local player, the computer player, the split screen and the
// end of the game are built: players that join a game and do nothing by themselves,
// a computer player that only holds its settings, and no game queries.
#include "game/players/session.h"

#include <algorithm>

#include "game/core/db_schema.h"

std::int32_t g_viewLayout = 0;
std::uint8_t g_viewSize = 100;
std::int16_t g_scoreTable[17 * 17] = {};

void LocalPlayer::JoinGame() {
  if (g_currentGame) state = g_currentGame->GameSessionJoinPlayer(this, requestedTeam, requestedColourEntry);
}
void LocalPlayer::OnEnterVehicle(std::uint32_t vehicleHandle, int vehicleType) {
  vehicle = vehicleHandle;
  vehicleKind = vehicleType;
}
void LocalPlayer::Update() {}
void LocalPlayer::TickControl() {}
LocalPlayer::~LocalPlayer() = default;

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

LocalPlayer* LocalPlayerCreate(int slot, int colour, int team) {
  if (slot < 0 || slot >= kLocalPlayerSlots || g_localPlayers[slot]) return nullptr;
  auto* p = new LocalPlayer(slot);
  p->requestedColourEntry = std::uint8_t(colour);
  p->requestedTeam = std::uint8_t(team);
  p->memberByte = std::uint8_t(slot);
  const char* name = LocalPlayerName(slot);
  std::copy(name, name + 4, p->name);
  g_localPlayers[slot] = p;
  return p;
}

ComputerPlayer* ComputerPlayerCreate(int slot) {
  if (slot < 0 || slot >= kLocalPlayerSlots || g_localPlayers[slot] || g_computerPlayer) return nullptr;
  auto* p = new ComputerPlayer(slot);
  p->attackMode = g_worldSettings.cp_ctrl.def_mode;
  p->memberByte = std::uint8_t(slot);
  std::copy("CPU", "CPU" + 4, p->name);
  g_localPlayers[slot] = p;
  g_computerPlayer = p;
  return p;
}

void SplitScreenLayout() {}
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
