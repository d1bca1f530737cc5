// Until the local player, the computer player and the split screen are built: players
// that join a game, keep the result text they are shown and do nothing by themselves,
// and a computer player that only holds its settings.
#include "game/players/session.h"

#include <algorithm>
#include <string>

#include "game/core/db_schema.h"

std::int32_t g_viewLayout = 0;
std::uint8_t g_viewSize = 100;

namespace {
// The result text each local slot shows.
std::string s_resultText[kLocalPlayerSlots];
std::string* ResultText(const LocalPlayer* p) {
  return p && p->localSlot >= 0 && p->localSlot < kLocalPlayerSlots ? &s_resultText[p->localSlot] : nullptr;
}
}  // namespace

// State 2 while the join is asked, 3 (in the bunker) once joined, 9 when refused.
void LocalPlayer::JoinGame() {
  if (!g_currentGame || state >= 9) return;
  state = 2;
  state = g_currentGame->GameSessionJoinPlayer(this, requestedTeam, requestedColourEntry);
  if (participant && state == 2) state = 3;
}
void LocalPlayer::JoinFailed(int) { state = 9; }
void LocalPlayer::OnEnterVehicle(std::uint32_t vehicleHandle, int vehicleType) {
  vehicle = vehicleHandle;
  vehicleKind = vehicleType;
}
void LocalPlayer::Update() {}
void LocalPlayer::TickControl() {}
LocalPlayer::~LocalPlayer() {
  if (std::string* text = ResultText(this)) text->clear();
}

void LocalPlayerShowResult(LocalPlayer* player, const char* text) {
  if (!player) return;
  player->state = 7;
  if (std::string* shown = ResultText(player)) *shown = text ? text : "";
}

const char* LocalPlayerResultText(const LocalPlayer* player) {
  const std::string* text = ResultText(player);
  return text ? text->c_str() : "";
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
  std::copy_n("CPU", 4, p->name);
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

