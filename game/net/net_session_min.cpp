// Until their own parts are built: teams are plain records, events are recorded and
// the roster keeps nothing but the score table. Also the recording of what would be
// sent without a connection.
#include "game/net/net_session.h"

#include <algorithm>
#include <new>

#include "game/net/connection/net_connection.h"
#include "game/net/player_roster.h"
#include "game/net/transport/net_transport.h"
#include "game/players/participant.h"
#include "game/players/session/game_session.h"
#include "game/players/session/session.h"
#include "interface/player.h"

std::vector<NetSendRecord> g_netSendLog;
std::vector<NetBuildingChange> g_netBuildingChanges;

void NetSendLogAppend(const char* kind, std::uint32_t target, std::vector<std::uint8_t> bytes) {
  if (g_netSendLog.size() < kNetSendLogLimit) g_netSendLog.push_back({kind, target, std::move(bytes)});
}

void NetBuildingChangeLog(Complex* complex, int building, int damageNumber) {
  if (g_netBuildingChanges.size() < kNetSendLogLimit) g_netBuildingChanges.push_back({complex, building, damageNumber});
}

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
  NetSendLogAppend("event", std::uint32_t(kind), std::vector<std::uint8_t>(colours, colours + count));
}

// The least the medals need until the roster is built: the records start empty with
// every game, and the fill names the colours in play, who plays them here and whether
// a human does.
void RosterClear() {
  ScoreTableClear();
  for (RosterRecord& r : g_playerRoster) r = RosterRecord{};
}
void RosterFill() {
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p)) {
    if (p->colour >= kRosterRecords) continue;
    RosterRecord& r = g_playerRoster[p->colour];
    if (r.flags & 0x8) continue;
    std::copy(std::begin(p->name), std::end(p->name) - 1, r.name);
    r.team = p->team;
    r.flags |= 0x1 | 0x8;
    if (g_cheatUsed) r.flags |= 0x2;
    if (!p->player || !p->player->IsHuman()) r.flags |= 0x20;
    if (p->player && p->player->IsPlayedHere() && p->player->localSlot >= 0 && p->player->localSlot < 4)
      r.localSlot = std::uint8_t(p->player->localSlot);
  }
}
void RosterCountAssets() {}
