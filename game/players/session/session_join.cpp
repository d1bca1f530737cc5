// What controllers and the other subsystems do to a running game: joining (the
// choice of a participant record, its team and its colour entry), vehicle requests
// and launches, timed input, scoring, the close of joining with the removal of the
// buildings of colours nobody joined, and the turrets' nearest-enemy search.
#include <cmath>
#include <cstring>

#include "common/terrain.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/net/chat/chat.h"
#include "game/net/player_roster.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/map/complex.h"
#include "game/world/game_object.h"
#include "game/world/objects.h"
#include "game/world/units/units.h"
#include "interface/map_data.h"
#include "interface/vehicle.h"

std::int16_t g_scoreTable[kScoreTableEntries] = {};

namespace {

// The vehicle kinds as plain numbers (13 helicopter .. 18 ASV); 12 gives the
// vehicle up.
constexpr int kFirstKind = 13;
constexpr int kLastKind = 18;
constexpr int kGiveUpKind = 12;
// Colour entries a player may ask for, and those the automatic choice picks from.
constexpr int kLastRequestableEntry = 20;
constexpr int kChoosableEntries = 20;
// In team games the entries below this one are the team colours.
constexpr int kReservedTeamEntries = 4;
constexpr std::uint8_t kEntryAny = 0xFF;
// A standing building has a damage state below this one.
constexpr std::uint8_t kBuildingDestroyed = 3;
constexpr int kAbsentBuildingDamage = 1024;
constexpr int kDefaultRemoveRate = 100;

std::int32_t Clock() { return std::int32_t(g_worldSettings.gameTimeMs); }

// The team record of a team number, null when the game has none of that number.
TeamList* TeamRecord(const GameSession& game, int team) {
  for (ListNode* n = game.teams.first(); n->next; n = n->next)
    if (n->Owner<TeamList>()->team == team) return n->Owner<TeamList>();
  return nullptr;
}

// Adds to a score entry without wrapping past the ends of 16 bits.
void AddScore(std::int16_t* entry, int amount) {
  const int v = int(*entry) + amount;
  *entry = std::int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// The pause between two removed buildings of absent colours; a database value below
// 1 ms would never let the game clock catch up with the removal.
std::int32_t RemoveRate() {
  const int rate = g_worldSettings.prefs.endjoin_destroy_rate;
  return rate >= 1 ? rate : kDefaultRemoveRate;
}

}  // namespace

TeamList* GameTeamByNumber(int team) { return g_currentGame ? TeamRecord(*g_currentGame, team) : nullptr; }

void ScoreTableClear() { std::memset(g_scoreTable, 0, sizeof g_scoreTable); }

// ---------------------------------------------------------------------------
// Joining

int GameSession::GameSessionJoinPlayer(Player* player, int requestedTeam, int requestedColourEntry) {
  if (!player) return 0;
  int colour = kNoColour;
  if (info.mode & kGameAutoTeams) requestedTeam = kNoTeam;
  if (Kind() == kGameKindSingle) colour = player->IsHuman() ? 0 : 1;
  if (player->participant) {
    player->SetParticipant(player->participant);
    return player->state;
  }
  if (info.mode & kGameJoinClosed) {
    player->JoinFailed(3);
    return player->state;
  }
  // A player of the same local slot of this machine takes its side back unchanged.
  for (ListNode* n = joinedParticipants.first(); n->next; n = n->next) {
    Participant* p = n->Owner<Participant>();
    if (p->memberByte == player->memberByte && p->lastMemberId == ownMemberId) {
      GameSessionAddPlayer(p, player, player->memberByte, p->team, p->colourEntry, p->name);
      return player->state;
    }
  }
  int team = requestedTeam, entry = requestedColourEntry;
  if (Participant* p = GameSessionChooseSlot(&team, &colour, &entry))
    GameSessionAddPlayer(p, player, player->memberByte, team, entry, player->name);
  else
    player->JoinFailed(2);
  return player->state;
}

Participant* GameSession::GameSessionChooseSlot(int* team, int* colour, int* entry) {
  const bool teamGame = !(info.mode & kGameNoTeams);
  if (teamGame && *entry < info.teamCount) *entry = kEntryAny;

  Participant* chosen = nullptr;
  // A colour asked for by number, while nobody holds it.
  if (*colour >= 0 && *colour < kMaxParticipants)
    for (ListNode* n = freeParticipants.first(); n->next && !chosen; n = n->next) {
      Participant* p = n->Owner<Participant>();
      if (p->colour == *colour && p->memberByte == kNoMemberByte) chosen = p;
    }
  if (chosen) {
    *colour = chosen->colour;
    *team = chosen->team;
  } else if (joinedParticipants.Count() < info.playerCount) {
    // The team with the most free records, the first to reach that count on a tie.
    int freeOfTeam[kMaxTeams + 1] = {};
    int fullest = -1;
    for (ListNode* n = freeParticipants.first(); n->next; n = n->next) {
      const int t = n->Owner<Participant>()->team;
      if (t < 0 || t > kMaxTeams) continue;
      if (++freeOfTeam[t] > (fullest < 0 ? 0 : freeOfTeam[fullest])) fullest = t;
    }
    if (fullest >= 0) {
      if (*team >= 0 && *team < kNoTeam) {
        if (!TeamRecord(*this, *team)) return nullptr;
      } else {
        *team = fullest;
      }
      // The team's first free record, else the fullest team's.
      for (int pass = 0; pass < 2 && !chosen; ++pass) {
        if (pass == 1) *team = fullest;
        for (ListNode* n = freeParticipants.first(); n->next && !chosen; n = n->next)
          if (n->Owner<Participant>()->team == *team) chosen = n->Owner<Participant>();
      }
      if (!chosen) return nullptr;
      *colour = chosen->colour;
    }
  }

  if (!chosen) {
    // No room or no free record: a side its network member left, as it stands.
    for (ListNode* n = joinedParticipants.first(); n->next; n = n->next) {
      Participant* p = n->Owner<Participant>();
      if (p->memberByte == kNoMemberByte) {
        *colour = p->colour;
        *team = p->team;
        return p;
      }
    }
    return nullptr;
  }

  // The colour entry: a requested one unless taken, else the least used one.
  const TeamList* teamRecord = TeamRecord(*this, *team);
  auto memberHas = [teamRecord](int e) {
    if (!teamRecord) return false;
    for (int i = 0; i < teamRecord->memberCount && i < kMaxParticipants; ++i)
      if (teamRecord->members[i] && teamRecord->members[i]->colourEntry == e) return true;
    return false;
  };
  if (*entry >= 0 && *entry <= kLastRequestableEntry) {
    bool taken;
    if (teamGame) {
      taken = *entry < kReservedTeamEntries || memberHas(*entry);
    } else {
      taken = false;
      for (ListNode* n = joinedParticipants.first(); n->next && !taken; n = n->next)
        taken = n->Owner<Participant>()->colourEntry == *entry;
    }
    if (taken) *entry = kEntryAny;
  }
  if (*entry < 0 || *entry > kLastRequestableEntry) {
    int used[kChoosableEntries] = {};
    if (teamGame)
      for (int i = 0; i < info.teamCount && i < kChoosableEntries; ++i) used[i] = 127;
    for (ListNode* n = joinedParticipants.first(); n->next; n = n->next) {
      const int e = n->Owner<Participant>()->colourEntry;
      if (e < kChoosableEntries) used[e] += 1;
    }
    if (teamRecord)
      for (int i = 0; i < teamRecord->memberCount && i < kMaxParticipants; ++i)
        if (const Participant* m = teamRecord->members[i]; m && m->colourEntry < kChoosableEntries)
          used[m->colourEntry] += 20;
    int best = 0;
    for (int e = 1; e < kChoosableEntries; ++e)
      if (used[e] < used[best]) best = e;
    *entry = best;
  }
  return chosen;
}

void GameSession::GameSessionAddPlayer(Participant* participant, Player* player, int memberByte, int team,
                                       int colourEntry, const char* name) {
  if (!participant) return;
  GameDebugPrintf("A: %d, num=%d, team=%d, colorentry=%d", participant->colour, memberByte, team, colourEntry);
  // The name may be the record's own, which the join rewrites.
  char nameCopy[5] = {};
  if (name) std::memcpy(nameCopy, name, strnlen(name, 4));
  ParticipantJoin(participant, player, memberByte, team, colourEntry, name ? nameCopy : nullptr);
  ListNodeUnlink(&participant->sessionLink);
  joinedParticipants.InsertOrdered(&participant->sessionLink, [](ListNode* existing, ListNode* node) {
    return existing->Owner<Participant>()->colour >= node->Owner<Participant>()->colour;
  });
  if (player) player->SetParticipant(participant);
}

void GameSession::GameSessionRemovePlayer(Player* player) {
  Participant* p = player ? player->participant : nullptr;
  if (!p) return;
  if (p->currentVehicle) p->currentVehicle->TakeDamage(1000, 0, nullptr);
  p->player = nullptr;
  player->participant = nullptr;
}

// ---------------------------------------------------------------------------
// Vehicles and input

int GameSession::GameSessionRequestVehicle(Participant* p, int kind) {
  if (!p) return 0;
  if (Vehicle* v = p->currentVehicle) {
    if (kind == kGiveUpKind) {
      v->selfDestroyed = 1;  // lost by its own doing: the chase camera stops at once
      v->TakeDamage(32000, 0, nullptr);
    }
    return 1;
  }
  const bool noneChosen = p->chosenKind < kFirstKind || p->chosenKind > kLastKind;
  if (noneChosen && kind >= kFirstKind && kind <= kLastKind && p->vehiclesLeft[kind - kFirstKind] > 0) {
    p->chosenKind = kind;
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
  p->inputExpiry = Clock() + durationMs;
}

// ---------------------------------------------------------------------------
// Scoring

void GameSession::GameSessionScoreKill(int killerColour, int victimColour) {
  if (killerColour < 0 || killerColour >= kMaxParticipants) killerColour = victimColour;
  if (victimColour < 0 || victimColour >= kMaxParticipants) return;
  const bool own = killerColour == victimColour;
  const int d = own ? -1 : 1;
  AddScore(&g_scoreTable[kScoreColumns * killerColour + victimColour], d);
  AddScore(&g_scoreTable[kScoreColumns * killerColour + 16], d);
  AddScore(&g_scoreTable[kScoreColumns * 16 + victimColour], 1);
  if (NetSessionConnected() && NetSessionHost()) {
    const std::uint8_t colours[2] = {std::uint8_t(victimColour), std::uint8_t(killerColour)};
    EventAnnounce(this, own ? kEventOwnLoss : kEventKill, 0, colours, own ? 1 : 2);
  }
}

void GameSession::GameSessionAddTeamStat(int colour, int amount) {
  if (colour >= 0 && colour < kRosterRecords) g_playerRoster[colour].points += std::uint32_t(amount);
}

// ---------------------------------------------------------------------------
// The close of joining

void GameSession::GameSessionCloseJoin() {
  if (info.mode & kGameJoinClosed) return;
  if (NetSessionConnected()) {
    ChatShowMessages();
    ChatPrintf("New players can no longer join.");
  }
  int manned = 0;
  for (ListNode* n = teams.first(); n->next; n = n->next) manned += n->Owner<TeamList>()->memberCount > 0;
  if (manned > 1 && manned - 1 < info.flagsToWin) info.flagsToWin = std::uint8_t(manned - 1);
  info.mode |= kGameJoinClosed;
  // The removal runs while joinClosedTime is above 0: a close at game time 0 counts
  // from 1 ms.
  joinClosedTime = Clock() > 0 ? Clock() : 1;
  absentColours = 0;
  CarriersRetireUnowned(g_carrierManager);
  for (ListNode* n = freeParticipants.first(); n->next; n = n->next) {
    const int c = n->Owner<Participant>()->colour;
    if (c < kMaxParticipants) absentColours |= 1u << c;
  }
  removeCursor = 0;
  removedThisRound = 0;
  nextRemoveTime = 0;
  if (absentColours == 0) joinClosedTime = -1;
  if (g_worldSettings.prefs.endjoin_destroy_rate < 1)
    ConsolePrintf("ERROR: prefs.endjoin_destroy_rate is %d, it must be at least 1; %d is used.",
                  int(g_worldSettings.prefs.endjoin_destroy_rate), kDefaultRemoveRate);
}

void GameSession::GameSessionRemoveAbsent() {
  const MapData* map = TerrainBoundMap();
  // Only the kinds below 4 have complexes; a map without any has nothing to remove.
  if (JetOnly() || !map || !map->complexes || map->complexCount <= 0) {
    joinClosedTime = -1;
    return;
  }
  // The cursor is 16 bits wide: a map cannot hold more complexes than it counts.
  const int count = map->complexCount < 0xFFFF ? map->complexCount : 0xFFFF;
  if (nextRemoveTime == 0) nextRemoveTime = joinClosedTime;
  const std::int32_t rate = RemoveRate();
  while (nextRemoveTime <= Clock()) {
    if (removeCursor >= count) removeCursor = 0;
    Complex* complex = &map->complexes[removeCursor];
    const int colour = complex->object.colour;
    if (complex->kind && complex->kind->KindRemovedWithoutOwner() && colour < kMaxParticipants &&
        (absentColours >> colour & 1u)) {
      const int buildings = ComplexBuildingCount(complex);
      for (int k = 0; k < buildings; ++k) {
        const Building* b = ComplexBuilding(complex, k);
        if (!b || b->state >= kBuildingDestroyed) continue;
        ComplexBuildingDamage(complex, k, kAbsentBuildingDamage, kNoColour);
        nextRemoveTime += rate;
        removedThisRound = 1;
        break;
      }
    }
    if (++removeCursor >= count) {
      if (!removedThisRound) {
        joinClosedTime = -1;  // a whole round found nothing standing
        return;
      }
      removeCursor = 0;
      removedThisRound = 0;
    }
  }
}

int GameSession::GameSessionSetJoinDeadline(std::int32_t gameTimeMs) {
  joinDeadline = gameTimeMs;
  return 1;
}

// ---------------------------------------------------------------------------
// The turrets' search

Vehicle* GameSession::GameSessionNearestEnemy(int team, const float point[3], float heightBelow, float heightAbove,
                                              float radius, int reserved1, int reserved2, float* outDistance) {
  Vehicle* found = nullptr;
  float best = 1e20f;
  if (point && reserved1 == 0 && reserved2 == 0) {
    const float radiusSq = radius * radius;
    for (GameObject* o = g_roster.ManagerFirstObject(); o; o = g_roster.ManagerNextObject(o)) {
      auto* v = static_cast<Vehicle*>(o);
      const ModelInstance* instance = v->GetInstance();
      const Mat34* m = v->GetMatrix();
      if (!instance || !m || instance->team == team) continue;
      const Vec3 at = m->Translation();
      const float dx = at.x - point[0], dy = at.y - point[1], dz = at.z - point[2];
      const float d2 = dx * dx + dy * dy + dz * dz;
      if (d2 < best && d2 <= radiusSq && point[1] + heightBelow <= at.y && at.y <= point[1] + heightAbove) {
        found = v;
        best = d2;
      }
    }
  }
  if (outDistance) *outDistance = found ? std::sqrt(best) : 1e10f;
  return found;
}
