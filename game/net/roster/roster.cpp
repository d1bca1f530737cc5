// The player roster: clearing it with each new game, the assets and start bits at game
// start, the fill from the game at its end, flag bits, and the roster messages that
// make the records equal on every machine.
#include <cstdio>
#include <cstring>

#include "common/terrain.h"
#include "game/core/data/crc.h"
#include "game/net/connection/net_connection.h"
#include "game/net/game/tick_records.h"
#include "game/net/net_session.h"
#include "game/net/player_roster.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_transport.h"
#include "game/players/participant.h"
#include "game/players/session/game_session.h"
#include "game/players/session/session.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/game_object.h"
#include "interface/game_object.h"
#include "interface/map_data.h"
#include "interface/player.h"
#include "interface/vehicle.h"
#include "game/core/data/db_schema.h"

// Indexed by colour: entry c belongs to the participant whose colour is c. RosterCountAssets,
// RosterFill and RosterReceive build it up in that order over a game.
RosterRecord g_playerRoster[kRosterRecords];
// Latches RosterFill to one run per game; RosterClear opens it again.
bool g_rosterFilled = false;
std::uint32_t g_rosterAssetTotal = 0;
// Real time in ms before which RosterRequestRetry does nothing; 0 means no round has run yet.
std::uint32_t g_nextRosterRequest = 0;
bool g_rosterLastGameNoTeams = false;

namespace {

// A small message of whole bytes (its type first) sent with its type's flags.
Result SendBytes(const std::uint8_t* bytes, std::size_t size, std::uint32_t target) {
  // Uses the shared send buffer, so a message still being built there is lost.
  NetBufferBegin(&g_SendBuffer, bytes[0]);
  if (size > 1) NetWriteBytes(&g_SendBuffer, bytes + 1, std::uint32_t(size - 1));
  return NetSend(&g_SendBuffer, target, NetSendFlagsOf(bytes[0]));
}

// A participant without a bunker still counts when the game is jets only.
bool InPlay(const GameSession& game, const Participant& p) { return p.bunker || game.JetOnly(); }

bool IsStationKind(int id) { return id == kKindFuel || id == kKindAmmo || id == kKindPower || id == kKindRadar; }

// Whether the colour owns a fuel, ammo, power or radar complex that still stands.
bool OwnsStandingStation(int colour) {
  const MapData* map = TerrainBoundMap();
  if (!map || !map->complexes) return false;
  for (int i = 0; i < map->complexCount; ++i) {
    const Complex& c = map->complexes[i];
    if (c.object.colour == colour && c.kind && IsStationKind(c.kind->KindId()) && !(c.flags & kComplexDestroyed))
      return true;
  }
  return false;
}

// 255 stands for a colour not played on this machine. Slots below kLocalSlotsSent are the ones
// RosterWriteMessage reports.
std::uint8_t LocalSlotOf(const Participant& p) { return p.player ? p.memberByte : std::uint8_t(255); }

// The machine that may report a colour's record: in a game the colour's member, between
// games the machine the fill named for it.
bool SenderPlays(std::uint32_t sender, int colour) {
  // RosterFill stores playerId 0 for colours no other machine reports, so a sender of 0 would
  // otherwise match those records.
  if (!sender) return false;
  if (g_currentGame) return g_currentGame->participants[colour].memberId == sender;
  return g_playerRoster[colour].playerId == sender;
}

// Entry layout: colour, zero-ended name, flags, the counters, then a CRC over everything from the
// name to the kills. RosterReceive reads the same fields in the same order, so a change here needs
// the same change there.
void WriteEntry(NetMessageBuffer* b, int colour, const RosterRecord& r) {
  NetWriteU8(b, std::uint8_t(colour));
  const std::uint8_t* from = b->cursor;
  NetWriteBytes(b, r.name, std::uint32_t(strnlen(r.name, sizeof r.name - 1)));
  NetWriteU8(b, 0);
  // Until a record is final, only the flags a loser may hold go out; the win bits are not settled
  // yet.
  std::uint32_t flags = (r.flags & kRosterFinal) ? r.flags : (r.flags & kRosterLoserMask);
  NetWriteU32(b, flags & ~kRosterNeverSent);
  NetWriteU8(b, r.extra);
  NetWriteU8(b, r.team);
  NetWriteU8(b, r.captures);
  NetWriteU32(b, r.points);
  NetWriteU16(b, r.counters[0]);
  NetWriteU16(b, r.counters[1]);
  NetWriteU8(b, r.flag15Count);
  NetWriteU32(b, r.kills);
  // After a failure the cursor stops advancing, so a CRC would cover only part of the entry.
  if (NetBufferFailed(b)) return;
  NetWriteU16(b, Crc16Update(from, int(b->cursor - from)));
}

}  // namespace

// ---------------------------------------------------------------------------
// The records

void RosterClear() {
  // Flags and team need values of their own after the reset: kNoTeam keeps an unused record from
  // looking like a member of a real team.
  for (RosterRecord& r : g_playerRoster) {
    r = RosterRecord{};
    r.flags = kRosterClearedFlags;
    r.team = kNoTeam;
  }
  g_rosterAssetTotal = 0;
  ScoreTableClear();
  g_rosterFilled = false;
}

// Adds to what the records hold, so it belongs after RosterClear, once per game: a second call
// would count a complex worth 50 as 100.
void RosterCountAssets(GameSession* game) {
  if (!game) return;
  if (const MapData* map = TerrainBoundMap(); map && map->complexes)
    for (int i = 0; i < map->complexCount; ++i) {
      const Complex& c = map->complexes[i];
      const int owner = c.object.colour;
      // Complexes without a colour in range are left out of the total too, which keeps it equal to
      // the sum of all the records' assets.
      if (owner < 0 || owner >= kRosterRecords || !c.kind) continue;
      const int value = c.kind->ComplexScoreValue(&c);
      if (value <= 0) continue;
      g_playerRoster[owner].assets += std::uint32_t(value);
      g_rosterAssetTotal += std::uint32_t(value);
    }
  for (Participant& p : game->participants) {
    if (!InPlay(*game, p) || p.colour >= kRosterRecords) continue;
    RosterRecord& r = g_playerRoster[p.colour];
    const std::uint8_t* left = p.vehiclesLeft;
    // These start bits are provisional. RosterFill takes some of them back by comparing with the
    // state at the end.
    if (OwnsStandingStation(p.colour)) r.flags |= kRosterStations;
    if (p.bombs > 0 && left[kCountJet] > 0) r.flags |= kRosterBombsUnused;
    if (left[kCountJet] > 0 && left[kCountHeli] > 0) r.flags |= kRosterJetsAndHelis;
    if (left[kCountJeep] > 0) r.flags |= kRosterHadJeeps;
  }
}

// Turns the state of the ending game into records. Every participant in play gets a name, team and
// sender; only those with a player here get score flags and become final. The others wait for
// RosterReceive.
void RosterFill() {
  GameSession* game = g_currentGame;
  // The latch is set only once a game exists, so a call without one does not use up the fill.
  if (g_rosterFilled || !game) return;
  g_rosterFilled = true;
  g_rosterLastGameNoTeams = (game->info.mode & kGameNoTeams) != 0;
  std::size_t headerSize = 0;
  const std::uint8_t* header = LoadedMapHeader(&headerSize);
  // The map's starting numbers, against which the remaining jeeps and bombs are compared below.
  const SideCounts allowance = MapSideCounts(header, headerSize);
  const int toWin = game->info.flagsToWin;
  // The colours whose jeep carries a flag while their team lacks one capture of the win.
  bool nearWin[kRosterRecords] = {};
  if (ObjectManager* roster = g_vehicleRoster)
    for (GameObject* o = roster->ManagerFirstObject(); o; o = roster->ManagerNextObject(o)) {
      // The type is tested first because carriedFlag exists only after the cast to Vehicle. With
      // flagsToWin 3, a jeep carrying a flag for a team that holds 2 captures marks its colour.
      if (o->type != kObjectJeep || !static_cast<Vehicle*>(o)->carriedFlag) continue;
      const int colour = VehicleColour(static_cast<Vehicle*>(o));
      if (colour < 0 || colour >= kRosterRecords) continue;
      const TeamList* team = game->participants[colour].teamRecord;
      if (team && team->capturedCount == toWin - 1) nearWin[colour] = true;
    }
  for (Participant& p : game->participants) {
    if (!InPlay(*game, p) || ParticipantIsFree(p) || p.colour >= kRosterRecords) continue;
    const int c = p.colour;
    RosterRecord& r = g_playerRoster[c];
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, p.name, strnlen(p.name, sizeof r.name - 1));
    r.localSlot = LocalSlotOf(p);
    r.team = p.teamRecord ? p.team : kNoTeam;
    // 0 means nobody has to be asked: the colour is played here or belongs to this member.
    // Otherwise it names the machine that RosterRequestRetry asks and SenderPlays accepts between
    // games.
    r.playerId = r.localSlot < kLocalSlotsSent || p.memberId == game->ownMemberId ? 0 : p.memberId;
    r.retriesLeft = kRosterRetries;
    if (g_cheatUsed) r.flags |= kRosterCheated;
    if (p.player) {
      // Summed signed, since the scores may add up below zero; a total of -2 is stored as 0
      // instead of wrapping to a huge unsigned number.
      std::int32_t kills = 0;
      for (int j = 0; j < kRosterRecords; ++j)
        if (j != c) kills += ScoreOf(c, j);
      r.kills = kills > 0 ? std::uint32_t(kills) : 0;
      if (p.vehiclesLeft[kCountJeep] >= allowance.vehicles[kCountJeep]) r.flags |= kRosterKeptJeeps;
      // The bit from the start stays only if the colour owned a station then and owns none
      // standing now.
      if (OwnsStandingStation(c)) r.flags &= ~kRosterStations;
      // Stays set only when the bomb count still equals the map's allowance.
      if (p.bombs != allowance.bombs) r.flags &= ~kRosterBombsUnused;
      // Stays set only for a colour that began with jeeps and has one or none left.
      if (p.vehiclesLeft[kCountJeep] > 1) r.flags &= ~kRosterHadJeeps;
      for (int other = 0; other < kRosterRecords; ++other)
        if (other != c && nearWin[other]) r.flags |= kRosterEnemyNearWin;
      // Without the kNoTeam test, a participant without a team would match a game without a
      // winner. The loser branch masks the flags gathered above, so it has to come after them.
      if (g_winnerTeam != kNoTeam && g_winnerTeam == r.team)
        r.flags |= (g_rosterLastGameNoTeams ? kRosterWonFreeGame : kRosterWonTeamGame) | kRosterTeamWon;
      else
        r.flags &= kRosterLoserMask;
      // A cheated record loses every other flag, wins included. kRosterFinal and kRosterNotHuman
      // are added afterwards so that they survive this.
      if (r.flags & kRosterCheated) r.flags = kRosterCheated;
      r.flags |= kRosterFinal;
      if (!p.player->IsHuman()) r.flags |= kRosterNotHuman;
    }
    // Set for colours of other machines too: from here on RosterReceive takes only a final entry
    // for them.
    r.flags |= kRosterTookPart;
  }
  // A network game's trace keeps what each machine's roster says of every side.
  if (g_netGame && GameTraceActive())
    for (int c = 0; c < kRosterRecords; ++c)
      if (const RosterRecord& r = g_playerRoster[c]; r.flags & kRosterTookPart) {
        char line[96];
        std::snprintf(line, sizeof line, "roster %d %.7s team %u captures %u flags %x", c, r.name, unsigned(r.team),
                      unsigned(r.captures), unsigned(r.flags));
        GameTraceText(line);
      }
}

// Changes this machine's record only; no message goes out, unlike RosterSetFlag.
void RosterClearFlags(int colour, std::uint32_t mask) {
  if (colour < 0 || colour >= kRosterRecords) return;
  g_playerRoster[colour].flags &= ~mask;
}

// Sets the flag here in any case, and in a connected network game also tells the member that plays
// the colour. RosterReceiveFlag is the other end.
void RosterSetFlag(int colour, std::uint32_t mask) {
  if (colour < 0 || colour >= kRosterRecords) return;
  RosterRecord& r = g_playerRoster[colour];
  r.flags |= mask;
  if (mask & kRosterFlagSankCarrier) ++r.flag15Count;
  // A colour played on another machine: that machine keeps its record, tell it.
  if (!g_netGame || !NetSessionConnected() || !g_currentGame) return;
  // The message has room for one bit number, so only single-bit masks are sent: 0x8000 goes as 15,
  // while 0x3 has two bits and stays local. The zero test also matters because __builtin_ctz(0) is
  // undefined.
  if (mask == 0 || (mask & (mask - 1)) != 0) return;
  const Participant& p = g_currentGame->participants[colour];
  // Nothing is sent when the colour is played here, has no member, or belongs to this member.
  if (p.player || !p.memberId || p.memberId == g_currentGame->ownMemberId) return;
  const std::uint8_t message[3] = {kNetMsgRosterFlag, std::uint8_t(colour), std::uint8_t(__builtin_ctz(mask))};
  SendBytes(message, sizeof message, p.memberId);
}

bool RosterReceiveFlag(int colour, int bit) {
  if (colour < 0 || colour >= kRosterRecords) return false;
  // Only the machine that plays a colour keeps its flags.
  if (!g_currentGame || !g_currentGame->participants[colour].player) return false;
  RosterRecord& r = g_playerRoster[colour];
  // The mask keeps the shift within 32 bits whatever number arrives: 33 sets bit 1.
  r.flags |= 1u << (bit & 31);
  // The bit can be set only once, so repeats show in the counter alone.
  if ((bit & 31) == 15) ++r.flag15Count;
  return true;
}

// ---------------------------------------------------------------------------
// The messages

bool RosterWriteMessage(NetMessageBuffer* b, int colour) {
  // A colour outside the range selects all records; one inside it selects just that record.
  const int first = colour >= 0 && colour < kRosterRecords ? colour : 0;
  const int last = colour >= 0 && colour < kRosterRecords ? colour : kRosterRecords - 1;
  for (int c = first; c <= last; ++c) {
    RosterRecord& r = g_playerRoster[c];
    // Final records keep the slot and flags RosterFill gave them; only the others follow the
    // running game.
    if (r.flags & kRosterFinal) continue;
    if (g_currentGame) r.localSlot = LocalSlotOf(g_currentGame->participants[c]);
    r.flags &= ~(kRosterTeamWon | kRosterNotHuman);
  }
  NetBufferBegin(b, kNetMsgRoster);
  // The number of entries is not known yet, so its byte is reserved and filled in after the loop.
  // The pointer stays valid because writing does not move the buffer's memory.
  std::uint8_t* count = NetBufferWriteAt(b, 1);
  if (!count) return false;
  std::uint8_t n = 0;
  for (int c = first; c <= last; ++c)
    if (g_playerRoster[c].localSlot < kLocalSlotsSent) {
      WriteEntry(b, c, g_playerRoster[c]);
      ++n;
    }
  *count = n;
  // False also when no selected colour is played here, so that RosterSend does not send a message
  // with a count of 0.
  return n > 0 && !NetBufferFailed(b);
}

// Target 0 addresses the game's group. If a send to a named target fails, the same message is
// tried once more with target 0; a failed group send is not repeated.
bool RosterSend(std::uint32_t target, int colour) {
  if (!NetSessionConnected()) return false;
  if (!RosterWriteMessage(&g_SendBuffer, colour)) return false;
  const std::uint32_t to = target ? target : NetGameGroup();
  const std::uint32_t flags = NetSendFlagsOf(kNetMsgRoster);
  if (NetSend(&g_SendBuffer, to, flags) == kResultOk) return true;
  return target != 0 && NetSend(&g_SendBuffer, 0, flags) == kResultOk;
}

void RosterReceive(NetMessageBuffer* m) {
  if (!m || !m->begin) return;
  // Reads from the start whatever was read before, with no bit byte left open.
  m->cursor = m->begin;
  m->bitByte = nullptr;
  const std::uint8_t type = NetReadU8(m);
  const std::uint8_t count = NetReadU8(m);
  if (NetBufferFailed(m) || type != kNetMsgRoster) return;
  const std::uint8_t* end = m->begin + m->size;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t colour = NetReadU8(m);
    if (NetBufferFailed(m)) return NetBadRecord("roster message past its length", type, m->sender);
    // The CRC does not cover the colour: one out of range ends the message.
    if (colour >= kRosterRecords) return NetBadRecord("roster entry of colour 16 or above", type, m->sender);
    const std::uint8_t* name = m->cursor;
    // The search stops at the message's end, so a name without its zero cannot run into older
    // bytes of the buffer.
    const void* zero = std::memchr(name, 0, std::size_t(end - name));
    if (!zero) return NetBadRecord("roster name without its end", type, m->sender);
    const std::size_t nameLength = std::size_t(static_cast<const std::uint8_t*>(zero) - name);
    NetBufferReadAt(m, std::uint32_t(nameLength + 1));
    // Read into a local record first; a message that breaks off halfway leaves the roster entry
    // untouched.
    RosterRecord in;
    // A longer name is cut to the field, but the cursor has already passed all of it, so the
    // following fields still line up.
    std::memcpy(in.name, name, nameLength < sizeof in.name - 1 ? nameLength : sizeof in.name - 1);
    in.flags = NetReadU32(m);
    in.extra = NetReadU8(m);
    in.team = NetReadU8(m);
    in.captures = NetReadU8(m);
    in.points = NetReadU32(m);
    in.counters[0] = NetReadU16(m);
    in.counters[1] = NetReadU16(m);
    in.flag15Count = NetReadU8(m);
    in.kills = NetReadU32(m);
    const std::uint8_t* covered = m->cursor;
    const std::uint16_t crc = NetReadU16(m);
    // One test covers all the reads above: a failure sticks, and the later reads return 0.
    if (NetBufferFailed(m)) return NetBadRecord("roster message past its length", type, m->sender);
    // The entry is consumed completely before any reason to skip it, so each continue below leaves
    // the cursor at the next entry.
    RosterRecord& r = g_playerRoster[colour];
    // A record this machine filled is final; an entry with a wrong CRC is skipped;
    // only the machine that plays a colour reports it.
    if (r.flags & kRosterFinal) continue;
    // A record filled here at the game's end is not undone by an entry that its
    // machine sent before its own game had ended: only that machine's final entry
    // replaces it.
    if ((r.flags & kRosterTookPart) && !(in.flags & kRosterFinal)) continue;
    // The range ends before the CRC itself and starts at the name, as in WriteEntry.
    if (crc != Crc16Update(name, int(covered - name))) continue;
    // A slot other than 255 means the colour is played here, and this machine's own record wins.
    if (r.localSlot != 255 || !SenderPlays(m->sender, colour)) continue;
    // These four fields are not in the message; without copying them the assignment would wipe
    // them. Once a final entry is stored, later copies are skipped and RosterRequestRetry stops
    // asking.
    in.localSlot = 255;
    in.playerId = r.playerId;
    in.retriesLeft = r.retriesLeft;
    in.assets = r.assets;
    r = in;
  }
}

void RosterRequestRetry() {
  const std::uint32_t now = g_worldSettings.frameRealTimeMs;
  // The signed difference survives the wrap of the 32-bit clock: now 0x10 against 0xFFFFFFF0 gives
  // 32, so the round is due.
  if (g_nextRosterRequest != 0 && std::int32_t(now - g_nextRosterRequest) < 0) return;
  g_nextRosterRequest = now + kRosterRetryMs;
  // A sum that wraps to exactly 0 would read as no round yet and drop the wait.
  if (g_nextRosterRequest == 0) g_nextRosterRequest = 1;
  // One request per machine and round; each record it owes counts one try.
  std::uint32_t asked[kRosterRecords] = {};
  bool failed[kRosterRecords] = {};
  int askedCount = 0;
  for (RosterRecord& r : g_playerRoster) {
    if (!r.playerId || r.retriesLeft == 0 || (r.flags & kRosterFinal)) continue;
    // Two colours of one machine cost one request, yet each loses a try.
    --r.retriesLeft;
    int k = 0;
    while (k < askedCount && asked[k] != r.playerId) ++k;
    if (k == askedCount) {
      const std::uint8_t request = kNetMsgRosterRequest;
      asked[askedCount] = r.playerId;
      failed[askedCount] = SendBytes(&request, 1, r.playerId) != kResultOk;
      ++askedCount;
    }
    // A machine that cannot be reached is dropped for each record handled in this round, so later
    // rounds skip those records.
    if (failed[k]) r.playerId = 0;
  }
}
