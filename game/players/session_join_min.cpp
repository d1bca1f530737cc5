// Until joining, vehicle requests, scoring and the end of the game are built: a
// player takes the first free record (of its team when it asks for one), vehicle
// requests and input go to the record as they will, and nothing is scored; an ended
// game hands its end code to the main loop at once.
#include "game/core/app.h"
#include "game/core/db_schema.h"
#include "game/players/game_session.h"
#include "game/players/participant.h"
#include "game/players/players.h"
#include "interface/vehicle.h"

namespace {

// The vehicle kinds as plain numbers (13 helicopter .. 18 ASV).
constexpr int kFirstKind = 13;
// Inclusive upper end, so kind - kFirstKind runs from 0 to 5 as an index into vehiclesLeft.
constexpr int kLastKind = 18;
std::int32_t Clock() { return std::int32_t(g_worldSettings.gameTimeMs); }
}  // namespace

// Takes the first free record whose team matches; a request of kNoTeam or above matches the first
// record at once. Returns the player's new state: 3 when joined, 9 when refused.
int GameSession::GameSessionJoinPlayer(Player* player, int requestedTeam, int requestedColourEntry) {
  Participant* chosen = nullptr;
  for (ListNode* n = freeParticipants.first(); n->next && !chosen; n = n->next) {
    Participant* p = n->Owner<Participant>();
    if (requestedTeam >= kNoTeam || p->team == requestedTeam) chosen = p;
  }
  // A full team does not refuse the player: the first free record of another team is taken
  // instead.
  if (!chosen && requestedTeam < kNoTeam) chosen = freeParticipants.FirstOwner<Participant>();
  if (!chosen || (info.mode & kGameJoinClosed)) {
    player->JoinFailed(2);
    player->state = 9;
    return player->state;
  }
  // A requested entry above 20 means no choice, and the record's own colour is used.
  const int entry = requestedColourEntry <= 20 ? requestedColourEntry : chosen->colour;
  GameSessionAddPlayer(chosen, player, player->memberByte, chosen->team, entry, player->name);
  player->state = 3;
  return player->state;
}

void GameSession::GameSessionAddPlayer(Participant* participant, Player* player, int memberByte, int team,
                                       int colourEntry, const char* name) {
  GameDebugPrintf("A: %d, num=%d, team=%d, colorentry=%d", participant->colour, memberByte, team, colourEntry);
  ParticipantJoin(participant, player, memberByte, team, colourEntry, name);
  // The record has one sessionLink for both lists, so it must leave its present list before it
  // goes into joinedParticipants.
  ListNodeUnlink(&participant->sessionLink);
  joinedParticipants.InsertOrdered(&participant->sessionLink, [](ListNode* existing, ListNode* node) {
    return existing->Owner<Participant>()->colour > node->Owner<Participant>()->colour;
  });
  if (player) player->SetParticipant(participant);
}

void GameSession::GameSessionRemovePlayer(Player* player) {
  Participant* p = player ? player->participant : nullptr;
  if (!p) return;
  // The damage comes first, while the record and the player still point at each other; both links
  // are then cut.
  if (p->currentVehicle) p->currentVehicle->TakeDamage(1000, 0, nullptr);
  p->player = nullptr;
  player->participant = nullptr;
}

// With a vehicle out, the answer is 1 whatever the kind, and kind 12 also deals that vehicle 32000
// damage. Otherwise a kind is accepted only while none is chosen yet.
int GameSession::GameSessionRequestVehicle(Participant* p, int kind) {
  if (!p) return 0;
  if (p->currentVehicle) {
    if (kind == 12) p->currentVehicle->TakeDamage(32000, 0, nullptr);
    return 1;
  }
  // The range test on kind must stay ahead of the vehiclesLeft lookup, which it keeps in bounds:
  // kind 15 reads entry 2.
  if ((p->chosenKind < kFirstKind || p->chosenKind > kLastKind) && kind >= kFirstKind && kind <= kLastKind &&
      p->vehiclesLeft[kind - kFirstKind] > 0) {
    p->chosenKind = kind;
    // Choosing does not launch; GameSessionLaunchVehicle has to raise this afterwards.
    p->launchRequest = 0;
    return 1;
  }
  return 0;
}

void GameSession::GameSessionLaunchVehicle(Participant* p) {
  if (p) p->launchRequest = 1;
}

void GameSession::GameSessionSetInput(Participant* p, const ParticipantInput& input, std::int32_t durationMs) {
  if (!p) return;
  p->input = input;
  // Kept as an absolute game time: 200 ms given at 5000 expires at 5200.
  p->inputExpiry = Clock() + durationMs;
}

void GameSession::GameSessionTeamWins(TeamList* team) {
  if (!team) return;
  g_winnerTeam = team->team;
  // One human on the winning team is enough, so the search stops there. The slots may be empty or
  // hold a player without a record.
  for (LocalPlayer* p : g_localPlayers)
    if (p && p->participant && p->participant->team == team->team && p->IsHuman()) {
      g_localTeamWon = 1;
      break;
    }
}

void GameSession::GameSessionScoreKill(int, int) {}
void GameSession::GameSessionAddTeamStat(int, int) {}

void GameSession::GameSessionCloseJoin() {
  info.mode |= kGameJoinClosed;
  // Never stores 0, even when the clock reads 0.
  joinClosedTime = Clock() > 0 ? Clock() : 1;
}

void GameSession::GameSessionRemoveAbsent() { joinClosedTime = -1; }

// Callers get null and the float behind the last pointer is left unwritten.
Vehicle* GameSession::GameSessionNearestEnemy(int, const float*, float, float, float, int, int, float*) {
  return nullptr;
}

void GameSession::GameSessionEnd(int code) {
  endState = code;
  endTime = Clock();
  g_appState = code;
}

void GameSession::GameSessionEndScreen() {}
void GameSession::GameSessionCheckDraw() { drawCheckRequested = 0; }

int GameSession::GameSessionSetJoinDeadline(std::int32_t gameTimeMs) {
  joinDeadline = gameTimeMs;
  return 1;
}
