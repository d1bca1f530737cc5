/*
 * Keeps a record for each other machine of a network game, binds the colours to those records and
 * feeds a newly arrived machine the changed parts of the world. MachineDataFor makes a record on
 * first use and, on the host of a game still open to joining, CatchUpStart arms it. CatchUpTick
 * then shares out the tick's send budget, which CatchUpStep turns into world records phase by
 * phase. Buffer pointers handed out point into the records, so MachineDataDestroy clears them
 * before it frees one.
 */
#include "game/net/game/catch_up.h"

#include <algorithm>
#include <new>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/net/colour_machines.h"
#include "game/net/game/net_game_session.h"
#include "game/net/game/tick_records.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/players/participant.h"
#include "game/world/carriers/carrier.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/munitions/mines.h"
#include "interface/complex_head.h"
#include "interface/map_data.h"
#include "interface/player.h"

// The player id of the machine that plays a colour; 0 stands for this machine or for no record.
// The entry kNoColour holds the host's player on a client and 0 on the host.
std::uint32_t g_colourMachineTable[kColourMachineEntries] = {};

namespace {

// Owns the records: MachineDataFor links them in, MachineDataDestroy frees them.
ListHead s_machines;
// The buffer of each colour's machine (null: played here or by nobody).
NetMessageBuffer* s_colourBuffers[kMaxParticipants] = {};

constexpr std::uint32_t kMemberGone = 0xFFFFFFFFu;
// The machine that played each colour before its last change, and until when (game
// ms) its reports still count.
std::uint32_t s_previousMachine[kMaxParticipants] = {};
std::uint32_t s_previousUntil[kMaxParticipants] = {};
constexpr std::uint32_t kOwnerChangeGraceMs = 1000;

// A building counts as changed when its state is not 0 or its hit points differ from those of its
// info entry. Without such an entry there is nothing to compare, and state 0 counts as unchanged.
bool BuildingChanged(const MapData* map, int i) {
  const Building& b = map->buildings[i];
  if (b.state != 0) return true;
  if (!map->buildingInfos || b.infoIndex >= map->buildingInfoCount) return false;
  return b.hitPoints != map->buildingInfos[b.infoIndex].hitPoints;
}

std::uint32_t Room(const NetMessageBuffer* b) { return std::uint32_t(b->end - b->cursor); }

// Opens a catch-up record when none is open, else counts one more entry; a full
// record (255) or a full batch starts a new record. Answers whether the entry fits.
bool Entry(MachineData* r, std::uint8_t type, std::uint32_t entryBytes, std::uint8_t** count, std::int32_t* budget) {
  NetMessageBuffer* b = &r->buffer;
  // `*count` points at the count byte inside the buffer, so an entry is counted by raising that
  // byte in place.
  if (*count && **count < 255 && Room(b) >= entryBytes) {
    ++**count;
    return true;
  }
  // A flush makes the old count pointer useless; the new record below sets it again. With entries
  // of 2 bytes, fewer than 4 free bytes lead here.
  if (*count && Room(b) < entryBytes + 2) WorldRecordFlush(b);
  if (!WorldRecordBegin(b, type, entryBytes + 6)) return false;
  *count = NetBufferWriteAt(b, 1);
  if (!*count) return false;
  **count = 1;
  *budget -= 16;
  return Room(b) >= entryBytes;
}

}  // namespace

// Also runs for records that were never linked (a failed MachineDataFor) and for ones
// MachineDataDestroy has already unlinked, so the unlink must bear both.
MachineData::~MachineData() {
  delete[] mineSnapshot;
  NetBufferFree(&buffer);
  ListNodeUnlink(&link);
}

MachineData* MachineDataFind(std::uint32_t playerId) {
  for (ListNode* n = s_machines.first(); n->next; n = n->next)
    if (n->Owner<MachineData>()->playerId == playerId) return n->Owner<MachineData>();
  return nullptr;
}

MachineData* MachineDataFor(std::uint32_t playerId) {
  // This machine's own player gets no record: PlayerSlotBindMachine stores the null as "played
  // here".
  if (playerId == 0 || playerId == kMemberGone || playerId == g_netConnection.localPlayer) return nullptr;
  if (MachineData* found = MachineDataFind(playerId)) return found;
  // An id that the session does not know gets no record, so a late message about a player that
  // left does not bring one back.
  if (!g_netConnection.directPlay || !g_netConnection.directPlay->IsPlayer(playerId)) return nullptr;
  auto* r = new (std::nothrow) MachineData;
  if (!r) return nullptr;
  if (g_netConnection.NetSetPlayerLocalValue(playerId, reinterpret_cast<std::uint64_t>(r)) != 0 ||
      NetBufferInit(&r->buffer, kMachineBufferBytes) != kResultOk) {
    delete r;
    return nullptr;
  }
  r->buffer.cursor = r->buffer.begin;
  r->buffer.receiver = playerId;
  r->playerId = playerId;
  s_machines.AddTail(&r->link);
  // A record made after joining has closed stays in phase 0 and gets no catch-up.
  if (g_netConnection.isHost && g_currentGame && !(g_currentGame->info.mode & kGameJoinClosed)) CatchUpStart(r);
  return r;
}

void MachineDataDestroy(std::uint32_t playerId) {
  MachineData* r = MachineDataFind(playerId);
  if (!r) return;
  if (g_netConnection.directPlay) g_netConnection.NetSetPlayerLocalValue(playerId, 0);
  // A record on its way out is found no more: the colours it loses can never be bound
  // back to it (a client rebinds a colour that nobody plays to the host's machine,
  // which may be this very record while the host's player goes).
  ListNodeUnlink(&r->link);
  // The link and the back pointer go before ParticipantUpdateMember, so the list shrinks with each
  // pass whatever that call binds.
  while (Participant* p = r->participants.FirstOwner<Participant>()) {
    ListNodeUnlink(&p->machineLink);
    p->machine = nullptr;
    ParticipantUpdateMember(p, kMemberGone);
  }
  // Catches colours that still point at this buffer after the loop above; such a pointer would
  // outlive the record.
  for (int c = 0; c < kMaxParticipants; ++c)
    if (s_colourBuffers[c] == &r->buffer) PlayerSlotBindMachine(0, c);
  if (g_hostMachineBuffer == &r->buffer) g_hostMachineBuffer = nullptr;
  delete r;
}

void MachineDataDestroyAll() {
  while (MachineData* r = s_machines.FirstOwner<MachineData>()) MachineDataDestroy(r->playerId);
  for (NetMessageBuffer*& b : s_colourBuffers) b = nullptr;
}

NetMessageBuffer* ColourMachineBuffer(int colour) {
  return colour >= 0 && colour < kMaxParticipants ? s_colourBuffers[colour] : nullptr;
}

// Binds a colour in three places that must agree: the record's participant list, the buffer table
// and g_colourMachineTable. The answer is `member` as given, not the machine chosen; a colour out
// of range changes nothing.
std::uint32_t PlayerSlotBindMachine(std::uint32_t member, int colour) {
  if (colour < 0 || colour >= kMaxParticipants) return member;
  // A colour nobody plays is the host's (it is the member of an empty colour's group).
  std::uint32_t machine = member == kMemberGone ? 0 : member;
  if (machine == 0 && g_netGame && !g_netConnection.isHost) machine = g_netGame->serverPlayer;
  const bool own = machine == 0 || machine == g_netConnection.localPlayer;
  MachineData* r = own || !g_netConnection.isConnected ? nullptr : MachineDataFor(machine);
  if (g_currentGame) {
    Participant* p = &g_currentGame->participants[colour];
    ListNodeUnlink(&p->machineLink);
    p->machine = r;
    if (r) r->participants.AddHead(&p->machineLink);
  }
  s_colourBuffers[colour] = r ? &r->buffer : nullptr;
  const std::uint32_t now = g_worldSettings.gameTimeMs;
  const std::uint32_t next = r ? machine : 0;
  // A change of machine starts the old one's grace time: at game time 50000 its reports count
  // until 51000. One previous machine is kept per colour, so a second change replaces the first.
  if (g_colourMachineTable[colour] != next) {
    const std::uint32_t previous = g_colourMachineTable[colour];
    s_previousMachine[colour] = previous;
    s_previousUntil[colour] = now + kOwnerChangeGraceMs;
    // The previous machine's messages already waiting for their time were written
    // while it still played the colour (a machine ahead of this one in game time):
    // they count up to a second past their own time too.
    if (previous != 0 && g_netGame)
      for (ListNode* n = g_netGame->tickQueue.first(); n->next; n = n->next) {
        const TickQueueEntry* e = n->Owner<TickQueueEntry>();
        // A queued tick of time 50400 moves a limit of 51000 to 51400. The signed difference keeps
        // the comparison right when the clock wraps.
        const std::uint32_t until = std::uint32_t(e->time) + kOwnerChangeGraceMs;
        if (e->sender == previous && std::int32_t(until - s_previousUntil[colour]) > 0) s_previousUntil[colour] = until;
      }
  }
  g_colourMachineTable[colour] = next;
  return member;
}

// Asks by machine, not by colour: `sender` passes for `owner` while at least one colour that
// `owner` now plays was taken from `sender` and its grace time still runs.
bool ColourMachineMayReport(std::uint32_t owner, std::uint32_t sender) {
  if (owner == sender) return true;
  const std::uint32_t now = g_worldSettings.gameTimeMs;
  for (int c = 0; c < kMaxParticipants; ++c)
    if (g_colourMachineTable[c] == owner && s_previousMachine[c] == sender && std::int32_t(s_previousUntil[c] - now) > 0)
      return true;
  return false;
}

// Counts 6 bytes for a mine, 2 for a destroyed complex and 3 for a changed building (2 from state
// 3 on), plus 2 bits per changed building. Ten mines, four complexes and eight buildings below
// state 3 give 60 + 8 + 24 + 2 = 94. Carriers and record headers are not in the sum.
std::uint32_t CatchUpEstimate() {
  std::uint16_t mines = 0;
  MineSnapshotRecord* snap = g_mineManager ? MineSnapshot(g_mineManager, &mines) : nullptr;
  delete[] snap;
  std::uint32_t estimate = 6u * mines;
  std::uint32_t changed = 0;
  if (const MapData* map = TerrainBoundMap()) {
    if (map->complexes)
      for (int i = 0; i < map->complexCount; ++i)
        if (map->complexes[i].flags & kComplexDestroyed) estimate += 2;
    if (map->buildings)
      for (int i = 0; i < map->buildingCount; ++i)
        if (BuildingChanged(map, i)) {
          ++changed;
          estimate += map->buildings[i].state < 3 ? 3 : 2;
        }
  }
  return estimate + (2 * changed) / 8;
}

// Starts again from the mines whatever was under way, so an older snapshot is freed first. The
// estimate is written ahead of the first catch-up entries.
void CatchUpStart(MachineData* r) {
  GameDebugPrintf("MD 0x%08x: Start Update", unsigned(r->playerId));
  r->catchUpPhase = 1;
  r->catchUpIndex = 0;
  delete[] r->mineSnapshot;
  r->mineSnapshot = nullptr;
  std::uint16_t count = 0;
  if (g_mineManager) r->mineSnapshot = MineSnapshot(g_mineManager, &count);
  r->minesLeft = r->mineSnapshot ? count : 0;
  const std::uint32_t estimate = CatchUpEstimate();
  if (WorldRecordBegin(&r->buffer, kWorldRecordEstimate, 5)) NetWriteU32(&r->buffer, estimate);
  GameDebugPrintf("New Machine 0x%08x, Estimate %d", unsigned(r->playerId), int(estimate));
}

// The budget is tested before an entry, not after, so the last one may overrun it and the answer
// can exceed the budget. With a budget of 0 the buffer is just flushed, which is what a client's
// records get. catchUpIndex and minesLeft carry the position to the next call.
std::int32_t CatchUpStep(MachineData* r, std::int32_t budget) {
  const std::int32_t start = budget;
  NetMessageBuffer* b = &r->buffer;
  const MapData* map = TerrainBoundMap();
  while (budget > 0 && r->catchUpPhase != 0) {
    if (r->catchUpPhase == 1) {
      // Two bytes for the record and 6 per mine: 1000 bits are 125 bytes, which allow (125 - 2) /
      // 6 = 20 mines at a cost of 976 bits. The cap of 21 keeps the charge per record at 128
      // bytes.
      std::int32_t n = (budget / 8 - 2) / 6;
      n = std::min<std::int32_t>({n, r->minesLeft, 21});
      if (n >= 1) {
        if (!WorldRecordBegin(b, kWorldRecordMines, std::uint32_t(6 * n + 2))) break;
        std::uint8_t* count = NetBufferWriteAt(b, 1);
        if (!count) break;
        *count = 0;
        budget -= (6 * n + 2) * 8;
        for (int i = 0; i < n; ++i) {
          // The snapshot is used up from its end. A mine that is gone or has reached state 2 is
          // skipped, so the count byte is raised per mine written, while the budget was charged
          // for n.
          const MineSnapshotRecord& rec = r->mineSnapshot[--r->minesLeft];
          if (Mine* m = MineFindById(rec.id); m && m->state < 2) {
            ++*count;
            MineRecordWrite(b, rec);
          }
        }
      }
      if (r->minesLeft == 0) {
        GameDebugPrintf("MD 0x%08x: Start Carriers", unsigned(r->playerId));
        r->catchUpPhase = 2;
        r->catchUpIndex = 0;
      } else {
        // One mine record per call at most; the remaining mines wait for the next tick.
        break;
      }
    } else if (r->catchUpPhase == 2) {
      std::uint8_t* count = nullptr;
      for (; r->catchUpIndex < kMaxParticipants && budget > 0; ++r->catchUpIndex) {
        Participant* p = g_currentGame ? &g_currentGame->participants[r->catchUpIndex] : nullptr;
        if (!p || !p->carrier) continue;
        if (!Entry(r, kWorldRecordCarriers, 14, &count, &budget)) break;
        NetWriteU8(b, p->colour);
        budget -= 89;
        CarrierWriteCatchUp(p->carrier, b);
      }
      if (r->catchUpIndex >= kMaxParticipants) {
        GameDebugPrintf("MD 0x%08x: Start Complexes", unsigned(r->playerId));
        delete[] r->mineSnapshot;
        r->mineSnapshot = nullptr;
        r->catchUpPhase = 3;
        r->catchUpIndex = 0;
      }
    } else if (r->catchUpPhase == 3) {
      std::uint8_t* count = nullptr;
      // Without a bound map the total is 0 and the phase ends at once.
      const int total = map && map->complexes ? map->complexCount : 0;
      for (; r->catchUpIndex < total && budget > 0; ++r->catchUpIndex) {
        if (!(map->complexes[r->catchUpIndex].flags & kComplexDestroyed)) continue;
        if (!Entry(r, kWorldRecordComplexes, 2, &count, &budget)) break;
        NetWriteU16(b, r->catchUpIndex);
        budget -= 16;
      }
      if (r->catchUpIndex >= total) {
        GameDebugPrintf("MD 0x%08x: Start Buildings", unsigned(r->playerId));
        r->catchUpPhase = 4;
        r->catchUpIndex = 0;
      }
    } else {
      std::uint8_t* count = nullptr;
      const int total = map && map->buildings ? map->buildingCount : 0;
      for (; r->catchUpIndex < total && budget > 0; ++r->catchUpIndex) {
        if (!BuildingChanged(map, r->catchUpIndex)) continue;
        if (!Entry(r, kWorldRecordBuildings, 4, &count, &budget)) break;
        const Building& bd = map->buildings[r->catchUpIndex];
        NetWriteU16(b, r->catchUpIndex);
        PackBits(b, std::uint8_t(bd.state & 3), 2);
        b->bitByte = nullptr;  // each entry's bits stand in their own byte
        if (bd.state < 3) {
          NetWriteU8(b, bd.hitPoints);
          // 16 bits of index, 2 of state and 8 of hit points; from state 3 on the hit points are
          // left out, which makes 18.
          budget -= 26;
        } else {
          budget -= 18;
        }
      }
      // Phase 0 also admits players: NetGameSessionHandleJoin ignores a new player's request until
      // its machine gets here.
      if (r->catchUpIndex >= total) r->catchUpPhase = 0;
    }
  }
  WorldRecordFlush(b);
  return start - budget;
}

void CatchUpTick(NetGameSession* session) {
  std::int32_t share = 0;
  // GameSessionTick sets catchUpBudget to -1 on ticks that may send nothing extra; the share then
  // stays 0.
  if (g_netConnection.isHost && session->catchUpBudget >= 0) {
    std::int32_t bytes = session->catchUpBudget;
    int running = 0;
    for (ListNode* n = s_machines.first(); n->next; n = n->next) {
      const MachineData* r = n->Owner<MachineData>();
      bytes -= std::int32_t(r->buffer.cursor - r->buffer.begin);
      if (r->catchUpPhase != 0) ++running;
    }
    // Bytes already waiting in the buffers have come off the budget: 600 bytes with 100 waiting
    // for each of two machines leave 400, so 1600 bits each when both are catching up.
    // minExtraSend is the floor that keeps a catch-up moving when the buffers have eaten the
    // budget.
    bytes = std::max(bytes, g_netGamePrefs.minExtraSend);
    share = bytes * 8 / (running > 0 ? running : 1);
  }
  for (ListNode* n = s_machines.first(); n->next;) {
    ListNode* next = n->next;
    CatchUpStep(n->Owner<MachineData>(), share);
    n = next;
  }
}
