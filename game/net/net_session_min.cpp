// Until network play is built: no network game, sends and group data are recorded,
// teams are plain records, events are recorded and the roster keeps nothing but
// the score table.
#include "game/net/net_session.h"

#include <algorithm>
#include <new>

#include "game/net/connection/net_connection.h"
#include "game/players/session/game_session.h"
#include "game/players/session/session.h"
#include "interface/player.h"

GameSession* g_netGame = nullptr;
std::vector<NetSendRecord> g_netSendLog;
std::vector<NetBuildingChange> g_netBuildingChanges;

void NetQueueBuildingChange(Complex* complex, int building, int damageNumber) {
  g_netBuildingChanges.push_back({complex, building, damageNumber});
}

bool NetSessionConnected() { return g_netConnection.isConnected != 0; }
bool NetSessionHost() { return g_netConnection.isHost != 0; }

std::uint32_t FindServerPlayer() { return 1; }

Result NetSend(const std::uint8_t* message, std::size_t size, std::uint32_t target) {
  g_netSendLog.push_back({"send", target, std::vector<std::uint8_t>(message, message + size)});
  return kResultOk;
}

void TickMessageAppend(const std::uint8_t* record, std::size_t size) {
  g_netSendLog.push_back({"tick", 0, std::vector<std::uint8_t>(record, record + size)});
}

Result NetSetGroupData(std::uint32_t group, const std::uint8_t* data, std::size_t size) {
  g_netSendLog.push_back({"group", group, std::vector<std::uint8_t>(data, data + size)});
  return kResultOk;
}

Result NetAddPlayerToGroup(std::uint32_t, std::uint32_t) { return kResultOk; }
Result NetDeletePlayerFromGroup(std::uint32_t, std::uint32_t) { return kResultOk; }
std::uint32_t NetFirstPlayerInGroup(std::uint32_t) { return 0; }
std::size_t NetGetData(std::uint32_t, std::uint8_t*, std::size_t, int) { return 0; }
std::uint32_t PlayerSlotBindMachine(std::uint32_t member, int) { return member; }

TeamList* TeamListInit(GameSession* session, int number) {
  auto* team = new (std::nothrow) TeamList;
  if (!team) return nullptr;
  team->team = std::uint8_t(number);
  session->teams.AddTail(&team->link);
  return team;
}

void TeamListAddMember(TeamList* team, Participant* participant) {
  if (!team || !participant) return;
  const int n = std::min<int>(team->memberCount, kMaxParticipants);
  for (int i = 0; i < n; ++i)
    if (team->members[i] == participant) return;
  if (n < kMaxParticipants) team->members[team->memberCount++] = participant;
}

void TeamListFree(TeamList* team) {
  if (!team) return;
  for (int i = 0; i < team->memberCount && i < kMaxParticipants; ++i)
    if (team->members[i]) ListNodeUnlink(&team->members[i]->teamLink);
  team->memberCount = 0;
  ListNodeUnlink(&team->link);
  delete team;
}

void EventAnnounce(GameSession*, int kind, int, const std::uint8_t* colours, std::size_t count) {
  g_netSendLog.push_back({"event", std::uint32_t(kind), std::vector<std::uint8_t>(colours, colours + count)});
}

void RosterClear() { ScoreTableClear(); }
void RosterFill() {}
void RosterCountAssets() {}
void ChatReset() {}
