/*
 * Gives each side its stock of vehicles, bombs, mines and torpedoes and ties the side to a player
 * and a network member. The colour comes first: ParticipantSetColour stores it and loads the
 * counts, and ParticipantJoin then finds the side's complexes by that colour and marks them with
 * the team. While the game runs, the tick steps turn a chosen kind into an active vehicle and
 * write recent count changes to the game buffer. Received counts can only lower the held ones, so
 * a repeated or late record changes nothing further.
 */
#include "game/players/participant.h"

#include <cstring>

#include "common/bytes.h"

#include "common/terrain.h"
#include "game/core/data/data_files.h"
#include "game/core/data/db_schema.h"
#include "game/core/sound/music.h"
#include "game/core/screen/screen_binding.h"
#include "game/net/net_session.h"
#include "game/net/object_records.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_transport.h"
#include "game/players/session/game_session.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/map/complex_grid.h"
#include "game/world/complexes/station_kinds.h"
#include "game/world/units/units.h"
#include "interface/map_data.h"
#include "interface/model.h"
#include "interface/vehicle.h"

namespace {

// The vehicle kinds as plain numbers (13 helicopter .. 18 ASV).
constexpr int kFirstKind = 13;
constexpr int kLastKind = 18;

// The member id that says the member has left.
constexpr std::uint32_t kMemberGone = 0xFFFFFFFFu;

// Offsets in the MAP chunk.
constexpr std::size_t kParamBlock = 0x34;
constexpr std::size_t kParamBlockSize = 16;
constexpr std::size_t kPlayerCountByte = 0x86;
constexpr std::size_t kTeamOrderByte = 0x87;

// A count of the parameter block: the map's when it gives one, else the database's;
// never below 0.
std::uint8_t Count(const std::uint8_t* block, std::size_t offset, std::int8_t fallback) {
  // The byte is read as signed: a stored 200 becomes -56 and takes the fallback just as 0 does,
  // and 127 is the most a map can ask for.
  int v = block ? int(std::int8_t(block[offset])) : 0;
  if (v <= 0) v = fallback;
  return std::uint8_t(v < 0 ? 0 : v);
}

// Every complex within the cover of one of the team's radar stations becomes seen by
// the team, or unseen when it is destroyed.
void MarkRadarCoverSeen(int team) {
  const MapData* map = TerrainBoundMap();
  // The seen mask is 16 bits wide with one bit per team, so a team outside 0..15 has no bit to
  // set.
  if (!map || !map->complexes || team < 0 || team >= 16) return;
  const std::uint16_t bit = std::uint16_t(1u << team);
  const float radiusSq = RadarCoverRadiusSq();
  for (int i = 0; i < map->complexCount; ++i) {
    Complex& c = map->complexes[i];
    // Only x and z enter the distance; a difference in height does not take a complex out of
    // cover.
    const float x = float(c.object.position.x), z = float(c.object.position.z);
    bool covered = false;
    for (Complex* r = ComplexFirstOfKind(kKindRadar); r && !covered; r = ComplexNextOfKind(r)) {
      if (r->object.team != team) continue;
      const float dx = float(r->object.position.x) - x, dz = float(r->object.position.z) - z;
      covered = dx * dx + dz * dz <= radiusSq;
    }
    // A complex out of reach keeps the bit it had, so cover adds knowledge here but its absence
    // takes none away.
    if (!covered) continue;
    if (c.flags & kComplexDestroyed)
      c.seen = std::uint16_t(c.seen & ~bit);
    else
      c.seen = std::uint16_t(c.seen | bit);
  }
}

bool GameRuns() { return g_currentGame && g_currentGame->endState == kSessionRunning; }
std::int32_t Clock() { return std::int32_t(g_worldSettings.gameTimeMs); }

}  // namespace

SideCounts MapSideCounts(const std::uint8_t* header, std::size_t size) {
  // The chunk must hold at least 0x34 + 16 = 0x44 bytes. With 0x43 the whole block counts as
  // absent, though most of its counts would still fit.
  const std::uint8_t* block =
      header && InRange(size, kParamBlock, kParamBlockSize) ? header + kParamBlock : nullptr;
  const auto& db = g_worldSettings.map;
  SideCounts c;
  // The block lists the kinds in another order than the vehicles array does, so each count goes
  // through its named index; a plain copy of the six bytes would mix up the kinds.
  c.vehicles[kCountTank] = Count(block, 2, db.num_tanks);
  c.vehicles[kCountAsv] = Count(block, 3, db.num_asvs);
  c.vehicles[kCountJeep] = Count(block, 4, db.num_jeeps);
  c.vehicles[kCountJet] = Count(block, 5, db.num_jets);
  c.vehicles[kCountHeli] = Count(block, 6, db.num_helicopters);
  c.vehicles[kCountPtBoat] = Count(block, 7, db.num_ptboats);
  c.bombs = Count(block, 8, db.num_bombs);
  c.torpedoes = Count(block, 9, db.num_torpedoes);
  c.mines = Count(block, 14, db.num_mines);
  return c;
}

int MapPlayerCount(const std::uint8_t* header, std::size_t size) {
  if (!header || !InRange(size, kPlayerCountByte, 1)) return -1;
  // A stored 0xFF also comes out as -1, so a caller cannot tell it from a chunk that is too short.
  return std::int8_t(header[kPlayerCountByte]);
}

bool MapRandomTeamOrder(const std::uint8_t* header, std::size_t size) {
  return header && InRange(size, kTeamOrderByte, 1) && (header[kTeamOrderByte] & 1) != 0;
}

const std::uint8_t* LoadedMapHeader(std::size_t* size) {
  const MapData* map = TerrainBoundMap();
  const std::uint8_t* header = map ? map->header : nullptr;
  // The map loader refuses a MAP chunk shorter than the header's fixed fields.
  *size = header ? kMapHeaderMinSize : 0;
  return header;
}

// Refills the stocks completely, so a call during play would bring back what the side has lost.
// Without a loaded map the header is null and the database counts are used.
Result ParticipantSetColour(Participant* p, int colour) {
  p->colour = std::uint8_t(colour);
  std::size_t size = 0;
  const std::uint8_t* header = LoadedMapHeader(&size);
  const SideCounts c = MapSideCounts(header, size);
  std::memcpy(p->vehiclesLeft, c.vehicles, sizeof p->vehiclesLeft);
  p->bombs = c.bombs;
  p->mines = c.mines;
  p->torpedoes = c.torpedoes;
  return kResultOk;
}

void ParticipantLoseCarrier(Participant* p) {
  p->carrier = nullptr;
  // The three zeros last: merging received counts only lowers them, so no record from another
  // machine can bring these vehicles back.
  p->vehiclesLeft[kCountHeli] = 0;
  p->vehiclesLeft[kCountJet] = 0;
  p->vehiclesLeft[kCountPtBoat] = 0;
}

void ParticipantIdentity(const Participant& p, std::uint8_t out[kParticipantIdentityBytes]) {
  std::memcpy(out, p.name, 4);
  out[4] = 0;
  out[5] = p.colour;
  out[6] = p.team;
  out[7] = p.memberByte;
  out[8] = p.colourEntry;
}

void ParticipantJoin(Participant* p, Player* player, int memberByte, int team, int colourEntry, const char* name) {
  TeamList* record = GameTeamByNumber(team);
  std::uint8_t before[kParticipantIdentityBytes];
  // The identity is taken before anything changes, to be compared with the new one at the end.
  ParticipantIdentity(*p, before);
  if (name) {
    const std::size_t n = strnlen(name, 4);
    // Clearing first leaves zeros behind a short name. The identity bytes and the search by name
    // both compare all four letters, so leftovers of a longer name would make equal names differ.
    std::memset(p->name, 0, sizeof p->name);
    std::memcpy(p->name, name, n);
  }
  p->memberByte = std::uint8_t(memberByte);
  p->colourEntry = std::uint8_t(colourEntry);
  // For a team number without a record the side keeps its old team and joins no member list, but
  // the player, name and colour entry are still bound below.
  if (record) {
    p->team = std::uint8_t(team);
    p->teamRecord = record;
    for (GameObject* o : {p->bunker, p->carrier})
      if (o)
        if (ModelInstance* inst = o->GetInstance()) {
          inst->team = p->team;
          inst->colour = p->colour;
        }
    if (const MapData* map = TerrainBoundMap(); map && map->complexes)
      for (int i = 0; i < map->complexCount; ++i)
        if (map->complexes[i].object.colour == p->colour) map->complexes[i].object.team = p->team;
    TeamListAddMember(record, p);
    FlagChooseHidingTower(team);
    // Must follow the loop that gives the complexes their team, because the radar stations are
    // picked by that team.
    MarkRadarCoverSeen(p->team);
  }
  if (g_currentGame && (g_currentGame->info.mode & kGameNoTeams) && g_screenApi.SetTeamColorEntry)
    g_screenApi.SetTeamColorEntry(team, colourEntry);
  if (g_screenApi.SetPlayerColorEntry) g_screenApi.SetPlayerColorEntry(p->colour, colourEntry);
  p->inputExpiry = 0;
  // Input left by an earlier player is dropped, so it cannot steer the side under the new one.
  p->input = ParticipantInput{};
  p->player = player;
  // Only the host publishes, and only when one of the nine bytes differs, so joining again with
  // the same data sends nothing.
  if (p->group != 0 && NetSessionHost()) {
    std::uint8_t now[kParticipantIdentityBytes];
    ParticipantIdentity(*p, now);
    if (std::memcmp(before, now, sizeof now) != 0) NetSetGroupData(p->group, now, sizeof now);
  }
}

void ParticipantTick(Participant* p) {
  Player* player = p->player;
  // The choice stays pending until a launch succeeds: chosenKind is cleared only after Activate
  // agrees, so a refused launch is tried again on the next tick while the request stands.
  if (p->chosenKind >= kFirstKind && p->chosenKind <= kLastKind) {
    if (player && player->IsHuman()) MusicSetVehicle(p->chosenKind);
    if (p->launchRequest && player) {
      Vehicle* v = ParticipantVehicle(p, p->chosenKind);
      if (v && v->Activate()) {
        player->OnEnterVehicle(v->handle, int(v->type));
        p->chosenKind = 0;
      }
    }
  }
  // Once the game no longer runs, a vehicle played on this machine takes 1000 damage on each tick
  // for as long as it is the current one, unless its team has won. Vehicles played elsewhere are
  // not touched here.
  if (!GameRuns()) {
    if (player && player->IsPlayedHere() && p->currentVehicle && p->team != g_winnerTeam)
      p->currentVehicle->TakeDamage(1000, 0, nullptr);
  } else if (player && !p->currentVehicle) {
    // In the bunker while the game runs.
    if (p->vehiclesLeft[kCountJeep] == 0) {
      // Asked again on every tick that the side sits in the bunker without a jeep, whether or not
      // it has other vehicles left.
      g_currentGame->drawCheckRequested = 1;
      bool none = true;
      for (std::uint8_t c : p->vehiclesLeft) none = none && c == 0;
      std::uint8_t kind;
      if (none) {
        p->flags |= kParticipantNoJeep | kParticipantNoVehicles;
        kind = kNetMsgNoVehicles;
      } else {
        p->flags |= kParticipantNoJeep;
        kind = kNetMsgNoJeep;
      }
      // Only a client reports this, and it repeats the message while the state lasts: sent at
      // 10000 ms, it goes out again once the clock is past 11500.
      if (NetSessionConnected() && !NetSessionHost() && Clock() > p->resendTime) {
        NetBufferBegin(&g_SendBuffer, kind);
        NetWriteU8(&g_SendBuffer, p->colour);
        if (NetBufferReadyToSend(&g_SendBuffer)) NetSend(&g_SendBuffer, FindServerPlayer(), 0);
        p->resendTime = Clock() + 1500;
      }
    }
    // The counts are repeated on each tick for 3000 ms, so one lost packet does not matter. After
    // a change at 20000 the last record is written at 22999 at the latest.
    if (NetSessionConnected() && Clock() < p->countsChangeTime + 3000) {
      std::uint8_t counts[kVehicleCountBytes];
      ParticipantWriteCounts(p, counts);
      // A record of its own: the next object's record is opened anew behind it.
      TickRecordsBegin();
      NetWriteU8(&g_GameBuffer, kVehicleCountsRecord);
      NetWriteU8(&g_GameBuffer, p->colour);
      NetWriteBytes(&g_GameBuffer, counts, kVehicleCountBytes);
    }
  }
  if (player && player->IsHuman() && p->currentVehicle) {
    Vehicle* v = p->currentVehicle;
    if (v->type == kObjectJeep && v->carriedFlag)
      MusicCueFlagCarried();
    else
      MusicSetVehicle(int(v->type));
  }
}

void JetModeParticipantTick(Participant* p) {
  if (p->currentVehicle || !p->player || p->chosenKind < kFirstKind || p->chosenKind > kLastKind) return;
  // The chosen kind only says that the player wants to start; whichever of the six it is, the jet
  // is what takes off. No launch request is needed.
  Vehicle* jet = p->vehicles[kObjectJet - kObjectHeli];
  if (jet && jet->ActivateAirborne()) {
    p->player->OnEnterVehicle(jet->handle, int(jet->type));
    p->chosenKind = 0;
  }
}

Vehicle* ParticipantVehicle(Participant* p, int kind) {
  if (!p || kind < kFirstKind || kind > kLastKind) return nullptr;
  return p->vehicles[kind - kFirstKind];
}

void VehicleCountsPack(const std::uint8_t counts[kVehicleCountKinds], std::uint8_t out[kVehicleCountBytes]) {
  // A count above 15 must be cut before the shift, or its upper bits would be lost and 16 would
  // travel as 0.
  auto nibble = [](std::uint8_t c) { return std::uint8_t(c > 15 ? 15 : c); };
  // Counts 2, 3, 1, 20, 4, 0 become the bytes 0x23, 0x1F, 0x40; the 20 travels as 15.
  for (std::size_t i = 0; i < kVehicleCountBytes; ++i)
    out[i] = std::uint8_t((nibble(counts[2 * i]) << 4) | nibble(counts[2 * i + 1]));
}

bool VehicleCountsMerge(std::uint8_t counts[kVehicleCountKinds], const std::uint8_t* data, std::size_t size) {
  if (!data || size < kVehicleCountBytes) return false;
  for (std::size_t i = 0; i < kVehicleCountKinds; ++i) {
    const std::uint8_t byte = data[i / 2];
    // Even indices take the high nibble, odd ones the low, as VehicleCountsPack wrote them. Byte
    // 0x23 merged into held counts 2 and 5 leaves 2 and 3.
    const std::uint8_t received = (i % 2 == 0) ? std::uint8_t(byte >> 4) : std::uint8_t(byte & 15);
    // 15 stands for "15 or more": it lowers only a count below it.
    if (received < counts[i] && !(received == 15 && counts[i] > 15)) counts[i] = received;
  }
  return true;
}

void ParticipantWriteCounts(const Participant* p, std::uint8_t out[kVehicleCountBytes]) {
  VehicleCountsPack(p->vehiclesLeft, out);
}

bool ParticipantMergeCounts(Participant* p, const std::uint8_t* data, std::size_t size) {
  return VehicleCountsMerge(p->vehiclesLeft, data, size);
}

Result ParticipantSetMember(Participant* p, std::uint32_t memberId) {
  if (memberId == p->memberId) return kResultOk;
  // The old member has to leave the group before ParticipantUpdateMember overwrites its id, and
  // before a new id of 0 makes that method look up the group's first member.
  if (p->memberId) NetDeletePlayerFromGroup(p->group, p->memberId);
  // Not cleared when the member goes to 0, so GameFindParticipantByMember can still find the side
  // of a player who has left.
  if (memberId) p->lastMemberId = memberId;
  ParticipantUpdateMember(p, memberId);
  return NetAddPlayerToGroup(p->group, memberId);
}

void ParticipantUpdateMember(Participant* p, std::uint32_t memberId) {
  // 0xFFFFFFFF: the member is gone; the side is unbound and its vehicle ends below.
  const bool gone = memberId == kMemberGone;
  if (gone) {
    memberId = 0;
  } else if (p->group != 0) {
    // An id of 0 means "whoever is in the group", so the side ends up unbound only when the group
    // gives no member either.
    if (memberId == 0) memberId = NetFirstPlayerInGroup(p->group);
    if (memberId != 0) {
      bool empty = true;
      for (std::uint8_t b : p->memberData) empty = empty && b == 0;
      // Member data is fetched only while all 16 bytes are zero. Once filled it stays, even if the
      // member id changes, and an answer of another length is not copied.
      if (empty) {
        std::uint8_t data[16];
        if (NetGetData(memberId, data, sizeof data, 1) == sizeof data) std::memcpy(p->memberData, data, sizeof data);
      }
    }
  }
  p->memberId = memberId;
  const std::uint32_t bound = PlayerSlotBindMachine(memberId, p->colour);
  // On the host a side that nobody plays has no vehicle. A side of another machine
  // that has gone loses its vehicle on every machine, as on the host: that machine's
  // last records, which would have ended it, may never come, and the side's counts
  // would differ. (A side played here keeps its vehicle: the member that went was an
  // earlier one.)
  if (bound == 0 && (NetSessionHost() || (gone && !p->player)) && p->currentVehicle && !p->godMode) {
    Vehicle* v = p->currentVehicle;
    v->Explode();
    v->OnDestroyed();
  }
}

Participant* GameFirstParticipant() {
  if (!g_currentGame) return nullptr;
  for (Participant& p : g_currentGame->participants)
    if (p.bunker || g_currentGame->JetOnly()) return &p;
  return nullptr;
}

Participant* GameNextParticipant(Participant* p) {
  if (!g_currentGame || !p) return nullptr;
  Participant* end = g_currentGame->participants + kMaxParticipants;
  // The lower bound also ends the walk for a pointer that lies before the current game's records.
  for (Participant* q = p + 1; q >= g_currentGame->participants && q < end; ++q)
    if (q->bunker || g_currentGame->JetOnly()) return q;
  return nullptr;
}

Participant* GameFindParticipantByMember(std::uint32_t memberId, int memberByte) {
  if (!g_currentGame) return nullptr;
  // The list ends in a node whose next is null and which has no owner, so the loop tests n->next
  // and not n.
  for (ListNode* n = g_currentGame->joinedParticipants.first(); n->next; n = n->next) {
    Participant* p = n->Owner<Participant>();
    if (p->lastMemberId == memberId && p->memberByte == memberByte) return p;
  }
  return nullptr;
}

Participant* GameFindParticipantByName(const char* name) {
  if (!g_currentGame || !name) return nullptr;
  // Padded with zeros to four bytes like the stored names, so "AB" matches only a record named
  // exactly "AB"; letters after the fourth are ignored.
  char wanted[4] = {};
  std::memcpy(wanted, name, strnlen(name, 4));
  for (ListNode* n = g_currentGame->joinedParticipants.first(); n->next; n = n->next) {
    Participant* p = n->Owner<Participant>();
    if (std::memcmp(p->name, wanted, 4) == 0) return p;
  }
  return nullptr;
}
