// The team records of a game and their captures of other teams' flags.
#include <algorithm>
#include <new>

#include "game/net/connection/net_connection.h"
#include "game/net/game/tick_queue.h"
#include "game/net/net_session.h"
#include "game/net/player_roster.h"
#include "game/net/team_capture.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_transport.h"
#include "game/players/session/game_session.h"
#include "interface/game_object.h"
#include "interface/player.h"

namespace {

constexpr int kTeamAddSends = 10;
constexpr std::uint32_t kTeamAddIntervalMs = 250;

// Only the host of a network game announces, so an event is not raised once per machine. `count`
// tells how many of the two bytes belong to it.
void Announce(int kind, std::uint8_t a, std::uint8_t b, std::size_t count) {
  if (!g_netGame || !NetSessionHost()) return;
  const std::uint8_t colours[2] = {a, b};
  EventAnnounce(g_netGame, kind, 0, colours, count);
}

// Takes the participant out of every other team record of the same game list.
void LeaveOtherTeams(TeamList* team, Participant* participant) {
  // There is no pointer to the list itself, so the walk goes back to the first record and then
  // forward. A node without an owner marks either end of the list.
  ListNode* n = &team->link;
  while (n->prev && n->prev->owner) n = n->prev;
  for (; n && n->owner; n = n->next) {
    TeamList* other = n->Owner<TeamList>();
    if (other == team) continue;
    const int count = std::min<int>(other->memberCount, kMaxParticipants);
    for (int i = 0; i < count; ++i)
      if (other->members[i] == participant) {
        // Closes the gap and keeps the order: {A, B, C} without B becomes {A, C, null}. The order
        // matters because TeamEventColour names a team by its first member.
        std::copy(other->members + i + 1, other->members + count, other->members + i);
        other->members[count - 1] = nullptr;
        --other->memberCount;
        break;
      }
  }
}

}  // namespace

// The record belongs to the session's team list until TeamListFree. Null means out of memory, and
// nothing was linked then.
TeamList* TeamListInit(GameSession* session, int number) {
  auto* team = new (std::nothrow) TeamList;
  if (!team) return nullptr;
  team->team = std::uint8_t(number);
  session->teams.AddTail(&team->link);
  return team;
}

// Changes only the member arrays; the participant's own team fields are not set here.
void TeamListAddMember(TeamList* team, Participant* participant) {
  if (!team || !participant) return;
  // A record outside a list has no neighbours to search.
  if (team->link.linked()) LeaveOtherTeams(team, participant);
  const int n = std::min<int>(team->memberCount, kMaxParticipants);
  // Adding a member twice changes nothing, which also lets LeaveOtherTeams stop at its first
  // match.
  for (int i = 0; i < n; ++i)
    if (team->members[i] == participant) return;
  if (n < kMaxParticipants) team->members[team->memberCount++] = participant;
}

void TeamListFree(TeamList* team) {
  if (!team) return;
  // Members are unlinked, not deleted, and this has to happen before the record goes away.
  for (int i = 0; i < team->memberCount && i < kMaxParticipants; ++i)
    if (team->members[i]) ListNodeUnlink(&team->members[i]->teamLink);
  team->memberCount = 0;
  ListNodeUnlink(&team->link);
  delete team;
}

std::uint8_t TeamEventColour(int team) {
  if (team < 0 || team >= kMaxTeams) return kNoColour;
  const TeamList* list = GameTeamByNumber(team);
  // A team without members falls back to its own number as the colour.
  if (list && list->memberCount > 0 && list->members[0]) return list->members[0]->colour;
  return std::uint8_t(team);
}

// Records a capture once and then runs what follows from it: the roster counter, message,
// announcements and win. TeamAddReceive calls it for captures made elsewhere.
void TeamAddPlayer(TeamList* team, int flagTeam, int capturerColour, int send) {
  if (!team) return;
  if (flagTeam == team->team || flagTeam < 0 || flagTeam >= kMaxTeams) {
    Announce(kEventFlagReturned, TeamEventColour(flagTeam), 0, 1);
    return;
  }
  // The range test above keeps the shift valid; flag team 3 gives 0x0008.
  const std::uint16_t bit = std::uint16_t(1u << flagTeam);
  // The capture message may arrive many times. Repeats end here, before the counter, the
  // announcements and the win.
  if (team->capturedSet & bit) return;
  // The list of captures in order is what the screens read; the set is what counts.
  for (int i = 0; i < team->capturedCount && i < kMaxTeams; ++i)
    if (team->captured[i] == flagTeam) return;
  // A capturer colour out of range costs only the personal count; the team still gets the flag.
  if (capturerColour >= 0 && capturerColour < kRosterRecords) ++g_playerRoster[capturerColour].captures;
  team->capturedSet |= bit;
  if (team->capturedCount < kMaxTeams) team->captured[team->capturedCount++] = std::uint8_t(flagTeam);
  if (g_netGame) {
    // TeamAddReceive passes 0, so a received capture is not sent on again.
    if (send) {
      const std::uint8_t message[4] = {kNetMsgTeamAdd, team->team, std::uint8_t(flagTeam),
                                       std::uint8_t(capturerColour & 0xFF)};
      NetBufferBegin(&g_SendBuffer, message[0]);
      NetWriteBytes(&g_SendBuffer, message + 1, sizeof message - 1);
      // Over a directPlay connection the message is queued for repeated sending; otherwise one
      // send with the type's own flags is enough.
      if (g_netConnection.isConnected && g_netConnection.directPlay)
        NetQueueResend(g_netGame, &g_SendBuffer, NetGameGroup(), kTeamAddSends, kTeamAddIntervalMs);
      else
        NetSend(&g_SendBuffer, NetGameGroup(), NetSendFlagsOf(message[0]));
    }
    Announce(kEventFlagCaptured, std::uint8_t(capturerColour & 0xFF), TeamEventColour(flagTeam), 2);
  }
  if (!g_currentGame) return;
  const int toWin = g_currentGame->info.flagsToWin;
  // Reached only after a new capture. With flagsToWin 3, the second flag announces the near win
  // and the third ends the game.
  if (g_netGame && team->capturedCount == toWin - 1) Announce(kEventTeamNearWin, TeamEventColour(team->team), 0, 1);
  if (team->capturedCount >= toWin) g_currentGame->GameSessionTeamWins(team);
}

bool TeamAddReceive(int teamNumber, int flagTeam, int capturerColour) {
  // The message's colours are checked here, while the team number is checked by the lookup, which
  // has to find a record.
  if (flagTeam < 0 || flagTeam >= kMaxTeams || capturerColour < 0 || capturerColour >= kMaxParticipants) return false;
  TeamList* team = GameTeamByNumber(teamNumber);
  if (!team) return false;
  TeamAddPlayer(team, flagTeam, capturerColour, 0);
  return true;
}
