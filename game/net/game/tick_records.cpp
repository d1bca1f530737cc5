/*
 * Writes and reads the two record streams that machines exchange. A tick message is built in
 * g_GameBuffer: TickRecordsBegin forgets the old open record, TickRecordAddObject groups objects
 * under a type and count header, and ComplexSyncWrite adds a score cell and queued building
 * changes. World records are batched in a buffer per machine instead and go out guaranteed through
 * WorldRecordFlush. On the receiving side TickStreamApply and WorldRecordsApply walk a stream
 * record by record and stop at the first bad one, since a record carries no length to skip it by;
 * what was applied before that point stays applied.
 */
#include "game/net/game/tick_records.h"

#include <algorithm>
#include <cstring>

#include "common/terrain.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/net/colour_machines.h"
#include "game/net/game/catch_up.h"
#include "game/net/game/net_game_session.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/connection/net_connection.h"
#include "game/net/net_session.h"
#include "game/net/transport/net_transport.h"
#include "game/net/object_records.h"
#include "game/players/participant.h"
#include "game/players/session/session.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/carriers/carrier.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/munitions/mines.h"
#include "game/world/objects/object_table.h"
#include "interface/complex_head.h"
#include "interface/map_data.h"
#include "interface/vehicle.h"
#include "platform/system/clock.h"

// Set around ReadRecords in TickStreamApply and 0 outside it, so that code reading object records
// can tell which machine sent them.
std::uint32_t g_tickRecordSender = 0;

namespace {

// The open record of the tick message: the offset of its type byte behind the
// message's begin (the count byte follows), or -1 when none is open.
std::int64_t s_openRecord = -1;

void OpenRecord(std::uint8_t type) {
  NetMessageBuffer* b = &g_GameBuffer;
  const std::int64_t written = NetBufferLength(b);
  // The open record is extended while it lies inside the written bytes, has the same type and
  // counts below 255; a 256th object therefore starts a second header. The count is raised before
  // the entry's data exists, so the caller must write one entry after each call.
  if (s_openRecord >= 0 && s_openRecord + 1 < written && b->begin[s_openRecord] == type &&
      b->begin[s_openRecord + 1] < 255) {
    ++b->begin[s_openRecord + 1];
    return;
  }
  // Forgotten before the write, so that a full buffer leaves no open record instead of an outdated
  // one.
  s_openRecord = -1;
  std::uint8_t* header = NetBufferWriteAt(b, 2);
  if (!header) return;
  header[0] = type;
  header[1] = 1;
  s_openRecord = header - b->begin;
}

const MapData* Map() { return TerrainBoundMap(); }

Complex* ComplexAt(int index) {
  const MapData* map = Map();
  if (!map || !map->complexes || index < 0 || index >= map->complexCount) return nullptr;
  return &map->complexes[index];
}

int ComplexIndexOf(const Complex* c) {
  const MapData* map = Map();
  if (!map || !map->complexes || !c) return -1;
  const std::ptrdiff_t i = c - map->complexes;
  return i >= 0 && i < map->complexCount ? int(i) : -1;
}

// True when another machine plays the colour that owns the complex.
bool OwnerElsewhere(const Complex* c) {
  // An entry of 0, or a colour beyond the table, counts as not played elsewhere, and this machine
  // then acts for the complex.
  const int colour = c->object.colour;
  return colour < kColourMachineEntries && g_colourMachineTable[colour] != 0;
}

std::uint32_t Length(const NetMessageBuffer* b) { return std::uint32_t(b->cursor - b->begin); }

// The row is the building's state here, the column the state the sender reports. A code below 5 is
// the damage number to start, 5 does nothing, and the high bit makes this machine queue its own
// change, provided no other machine plays the owner. State 0 with 2 reported starts number 1;
// state 3 with 1 reported (0x83) queues number 3.
constexpr std::uint8_t kDamageTable[4][4] = {
    {5, 0, 1, 2},
    {0x80, 5, 3, 3},
    {0x81, 4, 5, 4},
    {0x82, 0x83, 0x84, 5},
};

}  // namespace

std::uint32_t g_netRefusedRecords = 0;

void NetBadRecord(const char* what, unsigned type, std::uint32_t sender) {
  // Each refusal is counted, but the console gets at most one warning a second, so a stream of bad
  // messages cannot flood it. The `warned` flag lets the first one through whatever the clock
  // reads.
  ++g_netRefusedRecords;
  static std::uint32_t last = 0;
  static bool warned = false;
  const std::uint32_t now = plat::TimeMs();
  if (warned && now - last < 1000) return;
  warned = true;
  last = now;
  ConsolePrintf("Warning: Net: %s (0x%02x from 0x%08x), dropped", what, type, unsigned(sender));
}

// ---------------------------------------------------------------------------
// Writers of the tick message

void TickRecordAddObject(GameObject* object) {
  if (!object) return;
  // The reader finds the manager through this type, so the manager's own type goes first where
  // there is one.
  const std::uint32_t type = object->manager ? object->manager->type : object->type;
  OpenRecord(std::uint8_t(type));
  NetWriteU8(&g_GameBuffer, object->poolIndex);
}

void TickRecordOpen(std::uint8_t type) { OpenRecord(type); }

// Needed at the start of each tick message: an offset left from the previous one could match a
// byte of the new message and raise it as if it were a count.
void TickRecordsBegin() { s_openRecord = -1; }

int TickRecordOpenType() {
  const NetMessageBuffer* b = &g_GameBuffer;
  if (s_openRecord < 0 || s_openRecord + 1 >= NetBufferLength(b) || b->begin[s_openRecord + 1] == 0) return -1;
  return b->begin[s_openRecord];
}

void PackObjectRef(NetMessageBuffer* buffer, ObjectHandle handle) {
  // Only roster vehicles can be named: the reader looks the index up in the roster.
  GameObject* object = ObjectByHandle(handle);
  const bool vehicle = object && object->type >= kObjectHeli && object->type <= kObjectAsv;
  NetWriteU8(buffer, vehicle ? object->poolIndex : kNoObjectRef);
}

ObjectHandle UnpackObjectRef(NetMessageBuffer* buffer) {
  ObjectHandle handle;
  UnpackVehicleRef(buffer, &handle);
  return handle;
}

// The vehicle and its handle are answered separately: a roster vehicle that is not awake is still
// returned, but its handle stays g_noObjectHandle.
Vehicle* UnpackVehicleRef(NetMessageBuffer* buffer, ObjectHandle* handle) {
  *handle = g_noObjectHandle;
  const std::uint8_t index = NetReadU8(buffer);
  if (NetBufferFailed(buffer) || index == kNoObjectRef) return nullptr;
  Vehicle* v = RosterVehicleByPoolIndex(index);
  if (v && v->awake) *handle = v->handle;
  return v;
}

// ---------------------------------------------------------------------------
// World-record batches

bool WorldRecordBegin(NetMessageBuffer* b, std::uint8_t type, std::uint32_t room) {
  if (!b || !b->begin) return false;
  // A batch without room for the whole record is sent first, so that no record is split between
  // two messages.
  if (Length(b) > 0 && std::uint32_t(b->end - b->cursor) < room) WorldRecordFlush(b);
  // The first record shares its type byte with the message and is followed by the game time; later
  // ones have just their type byte. The whole batch thus carries the time at which it was begun.
  if (Length(b) == 0) {
    NetBufferBegin(b, type);
    NetWriteU32(b, g_worldSettings.gameTimeMs);
  } else {
    NetWriteU8(b, type);
  }
  return !NetBufferFailed(b);
}

void WorldRecordFlush(NetMessageBuffer* b) {
  if (!b || !b->begin || Length(b) == 0) return;
  if (NetBufferReadyToSend(b)) NetSend(b, b->receiver, kNetSendFlagGuaranteed);
  // The buffer is emptied, and its failed mark cleared, whether or not it was ready to send, so
  // that one failed batch does not block the next.
  b->cursor = b->begin;
  b->bitByte = nullptr;
  b->failed = 0;
}

namespace {
// Data bytes of the fixed-size world records, 0 for the others.
std::uint32_t FixedSize(std::uint8_t type) {
  switch (type) {
    case kWorldRecordDamage: return 3;
    case kWorldRecordBuildingDamage:
    case kWorldRecordEstimate: return 4;
    // For these types 0 ends the walk in WorldRecordAppend, because their length cannot be told
    // without parsing them.
    default: return 0;
  }
}
}  // namespace

// Before adding a record, looks for one in the batch that differs at most in its last byte and
// adds the amounts there, capped at 255. Two hits on vehicle 7 by colour 2, of 200 and 100, become
// the single record 7, 2, 255. The last data byte of a fixed-size type must therefore be an amount
// that may be summed.
void WorldRecordAppend(NetMessageBuffer* b, std::uint8_t type, const std::uint8_t* data, std::size_t n) {
  if (!b || !b->begin || n == 0) return;
  const std::uint32_t length = Length(b);
  if (length >= 5) {
    // Walk the fixed-size records of the batch.
    std::uint32_t at = 0;
    while (at < length) {
      const std::uint8_t t = b->begin[at];
      // The first record's data lies behind the type byte and the 4-byte time, later data right
      // behind its type byte.
      const std::uint32_t dataAt = at == 0 ? 5 : at + 1;
      const std::uint32_t size = FixedSize(t);
      // Behind a record of unknown size nothing can be merged; the new record is then simply
      // appended.
      if (size == 0 || dataAt + size > length) break;
      if (t == type && size == n && std::memcmp(b->begin + dataAt, data, n - 1) == 0) {
        std::uint8_t& last = b->begin[dataAt + n - 1];
        last = std::uint8_t(std::min(255, int(last) + int(data[n - 1])));
        return;
      }
      at = dataAt + size;
    }
  }
  if (!WorldRecordBegin(b, type, std::uint32_t(n + 1))) return;
  NetWriteBytes(b, data, std::uint32_t(n));
}

void NetSendObjectCommand(std::uint32_t machine, std::uint8_t objectIndex, std::uint8_t command, int argument) {
  // Amounts saturate to one byte: 300 goes out as 255, a negative one as 0.
  const std::uint8_t amount = std::uint8_t(std::clamp(argument, 0, 255));
  const std::uint8_t data[3] = {objectIndex, command, amount};
  MachineData* md = g_netConnection.isConnected ? MachineDataFor(machine) : nullptr;
  if (!md) {
    // No connection: the record is kept for whoever asks (tests read it).
    NetSendLogAppend("world", machine, {kWorldRecordDamage, objectIndex, command, amount});
    return;
  }
  // Nothing is sent here: the hit waits in the machine's batch, where further hits can join it,
  // until a flush.
  WorldRecordAppend(&md->buffer, kWorldRecordDamage, data, sizeof data);
}

// ---------------------------------------------------------------------------
// Building changes and the complex sync record

void NetQueueBuildingChange(Complex* complex, int building, int damageNumber) {
  NetGameSession* s = g_netGame;
  if (!g_netConnection.isConnected || !s) {
    NetBuildingChangeLog(complex, building, damageNumber);
    return;
  }
  // While this machine is being brought up to date it reports no building changes of its own.
  if (s->catchUpTotal > 0) return;
  const int index = ComplexIndexOf(complex);
  const Building* b = ComplexBuilding(complex, building);
  if (index < 0 || !b || building < 0 || building > 255) return;
  for (ListNode* n = s->buildingChanges.first(); n->next; n = n->next) {
    BuildingChange* c = n->Owner<BuildingChange>();
    // A pending change queued in the same building state is overwritten with the latest values.
    // One queued in another state stays, so that each change of state is sent.
    if (c->complex == index && c->building == building && c->queuedDamage == b->state) {
      c->hitPoints = b->hitPoints;
      c->newDamage = std::int8_t(damageNumber);
      return;
    }
  }
  auto* c = new (std::nothrow) BuildingChange;
  if (!c) return;
  c->complex = std::uint16_t(index);
  c->building = std::uint8_t(building);
  c->queuedDamage = b->state;
  c->hitPoints = b->hitPoints;
  c->newDamage = std::int8_t(damageNumber);
  s->buildingChanges.AddTail(&c->link);
}

void BuildingChangesClear(NetGameSession* s) {
  while (BuildingChange* c = s->buildingChanges.FirstOwner<BuildingChange>()) {
    ListNodeUnlink(&c->link);
    delete c;
  }
}

int ComplexSyncWrite(NetGameSession* s) {
  NetMessageBuffer* b = &g_GameBuffer;
  if (g_netConnection.isHost) {
    // The host sends at most one nonzero score cell per call and resumes where the last call
    // stopped. Column 16 is the row's total, and a row whose total is 0 is passed over. From
    // position (2,5) with nonzero cells at (2,3) and (4,1), the search leaves row 2, skips row 3,
    // sends cell 0x41 and stops at (4,2).
    int row = s->scoreSyncRow & 15, column = s->scoreSyncColumn & 15;
    for (int tries = 0; tries < 16; ++tries) {
      bool found = false;
      if (ScoreOf(row, 16) != 0)
        for (; column < 16; ++column)
          if (ScoreOf(row, column) != 0) {
            found = true;
            break;
          }
      if (found) {
        NetWriteU8(b, kTickRecordScore);
        NetWriteU8(b, std::uint8_t((row << 4) | column));
        NetWriteU16(b, std::uint16_t(ScoreOf(row, column)));
        ++column;
        if (column >= 16) {
          column = 0;
          row = (row + 1) & 15;
        }
        break;
      }
      column = 0;
      row = (row + 1) & 15;
    }
    s->scoreSyncRow = std::uint8_t(row);
    s->scoreSyncColumn = std::uint8_t(column);
  }
  if (s->buildingChanges.empty()) return 1;
  NetWriteU8(b, kTickRecordComplexSync);
  // The count byte is reserved now and filled in behind the loops: destroys in the high four bits,
  // damages in the low four, so 3 destroys and 2 damages give 0x32. This is why both limits are
  // capped at 15.
  std::uint8_t* count = NetBufferWriteAt(b, 1);
  if (!count) return 1;
  *count = 0;
  int destroys = 0, damages = 0;
  const int maxDestroy = std::min<int>(g_netGamePrefs.maxComplexDestroy, 15);
  const int maxDamage = std::min<int>(g_netGamePrefs.maxComplexDamage, 15);
  // Destroys are written before damages because the reader expects that order. Sent entries are
  // freed; those over the limit stay queued for a later tick.
  for (ListNode* n = s->buildingChanges.first(); n->next && destroys < maxDestroy;) {
    ListNode* next = n->next;
    BuildingChange* c = n->Owner<BuildingChange>();
    if (c->newDamage >= 0) {
      NetWriteU16(b, c->complex);
      // The building index takes the upper five bits and the number the lower three: building 5
      // with number 3 is 0x2B.
      NetWriteU8(b, std::uint8_t(((c->building & 31) << 3) | (c->newDamage & 7)));
      GameDebugPrintf("Sent Destroy %d(%d), %d", c->complex, c->building, c->newDamage);
      ++destroys;
      ListNodeUnlink(&c->link);
      delete c;
    }
    n = next;
  }
  for (ListNode* n = s->buildingChanges.first(); n->next && damages < maxDamage;) {
    ListNode* next = n->next;
    BuildingChange* c = n->Owner<BuildingChange>();
    if (c->newDamage < 0) {
      NetWriteU16(b, c->complex);
      // A damage entry carries the state the building had when queued, not a damage number, so
      // that the reader can notice that its own state differs.
      NetWriteU8(b, std::uint8_t(((c->building & 31) << 3) | (c->queuedDamage & 7)));
      NetWriteU8(b, c->hitPoints);
      GameDebugPrintf("Sent Damage %d(%d), %d To %d", c->complex, c->building, c->queuedDamage, c->hitPoints);
      ++damages;
      ListNodeUnlink(&c->link);
      delete c;
    }
    n = next;
  }
  GameDebugPrintf("  *** des:%d  dmg:%d", destroys, damages);
  *count = std::uint8_t((destroys << 4) | damages);
  return 1;
}

// ---------------------------------------------------------------------------
// Reading tick messages

namespace {

bool ApplyScore(NetGameSession* s, NetMessageBuffer* b) {
  const std::uint8_t cell = NetReadU8(b);
  const std::int16_t value = std::int16_t(NetReadU16(b));
  if (NetBufferFailed(b)) return false;
  const int row = cell >> 4, column = cell & 15;
  // The totals are not sent, so those of this cell's row and column are worked out again from the
  // table.
  g_scoreTable[kScoreColumns * row + column] = value;
  int rowTotal = 0;
  for (int c = 0; c < 16; ++c) rowTotal += ScoreOf(row, c);
  g_scoreTable[kScoreColumns * row + 16] = std::int16_t(std::clamp(rowTotal, -32768, 32767));
  int columnTotal = 0;
  // The diagonal cell counts negative in the column's total, though it is added in the row's: 2
  // and 1 from other rows with 1 on the diagonal give 2.
  for (int r = 0; r < 16; ++r) columnTotal += r == column ? -ScoreOf(r, column) : ScoreOf(r, column);
  g_scoreTable[kScoreColumns * 16 + column] = std::int16_t(std::clamp(columnTotal, -32768, 32767));
  // Keeps the host's position, from which ComplexSyncWrite goes on should this machine be the host
  // later.
  s->scoreSyncRow = std::uint8_t(row);
  s->scoreSyncColumn = std::uint8_t(column);
  return true;
}

// One building named by the wire: its complex and the building inside it, checked.
struct WireBuilding {
  Complex* complex = nullptr;
  Building* building = nullptr;
  int complexIndex = 0, buildingIndex = 0, number = 0;
};

bool ReadWireBuilding(NetMessageBuffer* b, WireBuilding* w) {
  w->complexIndex = NetReadU16(b);
  const std::uint8_t packed = NetReadU8(b);
  if (NetBufferFailed(b)) return false;
  w->buildingIndex = packed >> 3;
  w->number = packed & 7;
  w->complex = ComplexAt(w->complexIndex);
  // Everything here comes from the wire, so the complex, the building and the number are checked
  // before use. Numbers up to 4 pass, as destroys use them; the damage entries narrow this to 3.
  if (!w->complex || w->buildingIndex >= ComplexBuildingCount(w->complex) || w->number > 4) return false;
  w->building = ComplexBuilding(w->complex, w->buildingIndex);
  return w->building != nullptr;
}

bool ApplyComplexSync(NetGameSession* s, NetMessageBuffer* b) {
  const std::uint8_t counts = NetReadU8(b);
  if (NetBufferFailed(b)) return false;
  const int destroys = counts >> 4, damages = counts & 15;
  GameDebugPrintf(" *** des:%d  dmg:%d", destroys, damages);
  for (int i = 0; i < destroys; ++i) {
    WireBuilding w;
    if (!ReadWireBuilding(b, &w)) return false;
    const int st = w.building->state;
    int e = w.number;
    const int received = e;
    bool ignore = false;
    // The number was chosen for the sender's state of the building, which may differ from the
    // state here. It is fitted to the local state or dropped: in state 0 a 3 or 4 becomes 2, in
    // state 1 a 4 becomes 3, in state 2 a 3 becomes 4, and in state 3 nothing is left to do.
    if (st == 0) {
      if (e >= 3) e = 2;
    } else if (st == 1) {
      if (e == 0 || e == 5) ignore = true;
      if (e == 4) e = 3;
    } else if (st == 2) {
      if (e == 1 || e == 5) ignore = true;
      if (e == 3) e = 4;
    } else {
      ignore = true;
    }
    if (ignore) continue;
    GameDebugPrintf("R Destroy %d(%d) %d", w.complexIndex, w.buildingIndex, e);
    w.building->hitPoints = 0;
    BuildingEffectStart(w.complex, w.buildingIndex, e, 16, nullptr);
    // When the number had to be changed and no other machine plays the owner, this machine reports
    // the number it used.
    if (e != received && !OwnerElsewhere(w.complex)) NetQueueBuildingChange(w.complex, w.buildingIndex, e);
  }
  for (int i = 0; i < damages; ++i) {
    WireBuilding w;
    if (!ReadWireBuilding(b, &w)) return false;
    const std::uint8_t hp = NetReadU8(b);
    // Here the number is a state and indexes the damage table, so it may be 3 at the most, like
    // the local state checked below.
    if (NetBufferFailed(b) || w.number > 3) return false;
    const int st = w.building->state;
    if (st > 3) return false;
    if (w.number != st) {
      const std::uint8_t code = kDamageTable[st][w.number];
      w.building->hitPoints = 0;
      if ((code & 0x80) && !OwnerElsewhere(w.complex))
        NetQueueBuildingChange(w.complex, w.buildingIndex, code & 0x7F);
      else if (code < 5)
        BuildingEffectStart(w.complex, w.buildingIndex, code, 16, nullptr);
      // The reported hit points belong to the reported state and are taken just when the building
      // has reached it.
      if (w.building->state == w.number) w.building->hitPoints = hp;
      GameDebugPrintf("R Fix Destroy complex %d(%d), %d to %d", w.complexIndex, w.buildingIndex, st, w.number);
    } else {
      GameDebugPrintf("R Damage complex %d(%d), %d to %d", w.complexIndex, w.buildingIndex, w.number, hp);
      // The lower value wins, so a late or repeated report cannot heal: 40 here and 55 received
      // stays 40.
      w.building->hitPoints = std::min(w.building->hitPoints, hp);
    }
  }
  (void)s;
  return true;
}

}  // namespace

std::size_t TickStreamApply(NetGameSession* s, NetMessageBuffer* b, std::int32_t time) {
  const std::uint8_t* start = b->cursor;
  const std::uint32_t sender = b->sender;
  const std::uint8_t* accepted = start;
  bool objects = true;
  auto Bad = [&](const char* what, unsigned type) { NetBadRecord(what, type, sender); };
  while (!NetBufferFailed(b)) {
    // Moved up at the head of each record, so the returned length ends before the record that
    // stopped the stream.
    accepted = b->cursor;
    const std::uint8_t type = NetReadU8(b);
    if (NetBufferFailed(b) || type == 0) break;
    if (type == kTickRecordCounts) {
      const std::uint8_t colour = NetReadU8(b);
      const std::uint8_t* counts = NetBufferReadAt(b, kVehicleCountBytes);
      if (NetBufferFailed(b) || colour >= kMaxParticipants) {
        Bad("bad vehicle-count record", type);
        break;
      }
      if (!ColourMachineMayReport(g_colourMachineTable[colour], sender)) {
        Bad("vehicle counts of a colour the sender does not play", type);
        break;
      }
      Participant* p = &s->participants[colour];
      // A vehicle still held for the colour is destroyed and forgotten before the counts are
      // merged.
      if (Vehicle* v = p->currentVehicle) {
        v->TakeDamage(32000, 0, nullptr);
        p->currentVehicle = nullptr;
      }
      ParticipantMergeCounts(p, counts, kVehicleCountBytes);
      continue;
    }
    if (type >= 1 && type <= kLastObjectRecordType && objects) {
      ObjectManager* manager = type < kObjectTypeTableSize ? g_objectTypeTable[type] : nullptr;
      if (!manager) {
        GameDebugPrintf("KEY Unknown Type: 0x%02x", type);
        Bad("object record of no known type", type);
        break;
      }
      g_tickRecordSender = sender;
      // The cursor stands on the count byte, which is left to the manager. It must consume exactly
      // its entries, because the next byte is read as a type.
      manager->ReadRecords(b, time);
      g_tickRecordSender = 0;
      if (NetBufferFailed(b)) {
        Bad("bad object record", type);
        break;
      }
      continue;
    }
    // From here on low types are no longer looked up as object types, so object records must come
    // before the score and complex sync records.
    objects = false;
    if (type == kTickRecordScore) {
      if (sender != s->serverPlayer || !ApplyScore(s, b)) {
        Bad("bad score record", type);
        break;
      }
      continue;
    }
    if (type == kTickRecordComplexSync) {
      if (!ApplyComplexSync(s, b)) {
        Bad("bad complex sync record", type);
        break;
      }
      continue;
    }
    GameDebugPrintf("KEY Unknown Type: 0x%02x", type);
    Bad("unknown tick record", type);
    break;
  }
  return std::size_t(accepted - start);
}

// ---------------------------------------------------------------------------
// Reading world records

void WorldRecordsApply(NetGameSession* s, NetMessageBuffer* b, std::uint8_t firstType, std::int32_t time) {
  // The queue has already taken the type and time off the message, so the first record starts at
  // its data.
  std::uint8_t type = firstType;
  const std::uint32_t sender = b->sender;
  for (int guard = 0; guard < 4096; ++guard) {
    switch (type) {
      case kWorldRecordDamage: {
        const std::uint8_t index = NetReadU8(b);
        const std::uint8_t attacker = NetReadU8(b);
        const std::uint8_t amount = NetReadU8(b);
        if (NetBufferFailed(b)) return NetBadRecord("bad damage record", type, sender);
        // Held just for this hit and reset below, so that later damage is not credited to this
        // colour.
        g_lastAttackerColour = attacker < kMaxParticipants ? attacker : kNoColour;
        // The high bit tells carriers from vehicles: 0x83 is the carrier of pool index 3, 0x03 the
        // vehicle of that index.
        if (index & 0x80) {
          if (Carrier* c = CarrierByPoolIndex(index & 0x7F); c && c->IsLocal()) c->TakeDamage(amount, 0, nullptr);
        } else if (Vehicle* v = RosterVehicleByPoolIndex(index)) {
          // Each machine damages just its own vehicles, and a vehicle that is no longer its
          // participant's current one takes nothing.
          if (v->IsLocal() && v->participant && v->participant->currentVehicle == v) v->TakeDamage(amount, 0, nullptr);
        }
        g_lastAttackerColour = kNoColour;
        break;
      }
      case kWorldRecordBuildingDamage: {
        WireBuilding w;
        const bool ok = ReadWireBuilding(b, &w);
        const std::uint8_t number = NetReadU8(b);
        if (!ok || NetBufferFailed(b)) return NetBadRecord("bad building record", type, sender);
        GameDebugPrintf("R: %d,%d,%d", w.complexIndex, w.buildingIndex, number);
        // The record is read in full even when it is not applied here, so that the next type byte
        // is found.
        if (!OwnerElsewhere(w.complex)) ComplexBuildingDamage(w.complex, w.buildingIndex, number, 0);
        break;
      }
      case kWorldRecordEstimate: {
        const std::uint32_t estimate = NetReadU32(b);
        if (NetBufferFailed(b) || sender != s->serverPlayer) return NetBadRecord("bad estimate", type, sender);
        // The cap keeps the product within 32 bits: 0x1FFFFFFF * 8 is 0xFFFFFFF8. The entries
        // below add to catchUpDone, which is measured against this total.
        s->catchUpTotal = std::min<std::uint32_t>(estimate, 0x1FFFFFFF) * 8;
        break;
      }
      case kWorldRecordMines: {
        const std::uint8_t count = NetReadU8(b);
        if (NetBufferFailed(b) || sender != s->serverPlayer) return NetBadRecord("bad mine record", type, sender);
        for (int i = 0; i < count; ++i) {
          if (!NetBufferReadAt(b, 0) || std::uint32_t(NetBufferReadLimit(b) - b->cursor) < 6)
            return NetBadRecord("short mine record", type, sender);
          s->catchUpDone += 48;
          StartNetworkMine(g_mineManager, b);
          if (NetBufferFailed(b)) return NetBadRecord("bad mine entry", type, sender);
        }
        break;
      }
      case kWorldRecordCarriers: {
        const std::uint8_t count = NetReadU8(b);
        if (NetBufferFailed(b) || sender != s->serverPlayer) return NetBadRecord("bad carrier record", type, sender);
        for (int i = 0; i < count; ++i) {
          const std::uint8_t colour = NetReadU8(b);
          if (NetBufferFailed(b) || colour >= kMaxParticipants || !s->participants[colour].carrier)
            return NetBadRecord("bad carrier entry", type, sender);
          s->participants[colour].carrier->ReadState(b, time);
          if (NetBufferFailed(b)) return NetBadRecord("bad carrier state", type, sender);
        }
        break;
      }
      case kWorldRecordBuildings: {
        const std::uint8_t count = NetReadU8(b);
        const MapData* map = Map();
        if (NetBufferFailed(b) || sender != s->serverPlayer || !map)
          return NetBadRecord("bad building catch-up", type, sender);
        for (int i = 0; i < count; ++i) {
          const std::uint16_t index = NetReadU16(b);
          const std::uint32_t number = UnpackBits(b, 2);
          std::uint8_t hp = 0;
          // The hit points follow for states below 3; reading them for state 3 would eat into the
          // next entry.
          if (number < 3) hp = NetReadU8(b);
          b->bitByte = nullptr;  // each entry's bits stand in their own byte
          if (NetBufferFailed(b) || index >= map->buildingCount || !map->buildings)
            return NetBadRecord("bad building entry", type, sender);
          Building& bd = map->buildings[index];
          // The state is only ever raised, and hit points below are only lowered, so a building
          // further damaged here keeps its damage.
          if (number > bd.state) {
            // As the machines that saw it happen hold it: the damage number's model
            // part shown, and a destroyed building left without hit points (its
            // entry carries none).
            bd.state = std::uint8_t(number);
            bd.model = (bd.model & ~kModelPartMask) | (number << 16);
            if (number == 3) bd.hitPoints = 0;
          }
          if (number == 3) {
            s->catchUpDone += 16;
          } else {
            s->catchUpDone += 26;
            if (hp < bd.hitPoints) bd.hitPoints = hp;
          }
        }
        break;
      }
      case kWorldRecordComplexes: {
        const std::uint8_t count = NetReadU8(b);
        if (NetBufferFailed(b) || sender != s->serverPlayer) return NetBadRecord("bad complex catch-up", type, sender);
        for (int i = 0; i < count; ++i) {
          Complex* c = ComplexAt(NetReadU16(b));
          if (NetBufferFailed(b) || !c) return NetBadRecord("bad complex entry", type, sender);
          s->catchUpDone += 16;
          if (c->kind) c->kind->ComplexDestroyed(c, 1, 16);
        }
        break;
      }
      default:
        // Type 0 is a regular end. An unknown type ends the walk as well, since its length is not
        // known.
        if (type != 0) NetBadRecord("unknown world record", type, sender);
        return;
    }
    // A batch is written without an end mark, so it ends at the read limit or at the 0 byte the
    // tick queue added.
    if (b->cursor >= NetBufferReadLimit(b)) return;
    type = NetReadU8(b);
    if (NetBufferFailed(b) || type == 0) return;
  }
}
