// Mines: arming, the trigger zone, the fuse, the growing blast and the network entries
// that name mines by their ids.
#include <algorithm>
#include <cmath>
#include <new>

#include "common/terrain.h"
#include "game/core/console/console_output.h"
#include "game/world/ground/model_boxes.h"
#include "game/world/ground/segment_cast.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/net/object_records.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/game_object.h"
#include "game/world/munitions/mines.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/trigger_zones.h"
#include "interface/map_data.h"

// Stands in wherever a function here is handed a null manager.
MineManager g_mines;

namespace {

// The running number of the mines laid on this machine: 1..2047, then 1 again, so
// that it never reaches the colour bits.
std::uint16_t s_runningNumber = 1;

// Hands out the current number and moves on, 2047 being followed by 1. Number 0 is never issued:
// Start reads id 0 as a request for a new id, and StartNetworkMine refuses an id without a number.
std::uint16_t TakeRunningNumber() {
  const std::uint16_t n = s_runningNumber;
  s_runningNumber = std::uint16_t(n >= kMineNumberMask ? 1 : n + 1);
  return n;
}

const auto& Settings() { return g_worldSettings.obj_mine; }

bool Networked() { return g_netGame != nullptr; }

// World units per wire step of a coordinate: the map is 256 cells on a side.
float MapSpan() {
  // With no terrain bound or no positive cell size the cell counts as 1, so the span is 256 and
  // MineCoordinatePack never divides by zero.
  const MapData* map = TerrainBoundMap();
  const float cell = map && map->cellSize > 0.0f ? map->cellSize : 1.0f;
  return cell * 256.0f;
}

// Compares addresses only and never looks into the given zone, so the destructor may ask about one
// that is already freed.
bool ZoneListed(const TriggerZone* zone) {
  for (ListNode* n = g_triggerZones.zones.first(); n->next; n = n->next)
    if (n->Owner<TriggerZone>() == zone) return true;
  return false;
}

Mine* IdleMine(ObjectManager* manager) { return static_cast<Mine*>(ManagerIdleObject(manager)); }

}  // namespace

std::uint16_t MineRunningNumber() { return s_runningNumber; }

std::uint16_t MineCoordinatePack(float c) {
  const double q = std::trunc(65535.0 / double(MapSpan()) * double(c));
  // Not-a-number and everything off the map land on its edges.
  if (!(q > 0.0)) return 0;
  return q >= 65535.0 ? 65535 : std::uint16_t(q);
}

float MineCoordinateUnpack(std::uint16_t q) { return float(q) * MapSpan() / 65535.0f; }

// ---------------------------------------------------------------------------
// The mine

Mine::Mine(int index) {
  type = kObjectMine;
  poolIndex = std::uint8_t(index);
  // The layout is the root alone, so parts[0] carries the mine's whole model and placement.
  instance.layout = "*";
  instance.colour = kNoColour;
  instance.team = 16;
  instance.radius = ModelRadiusOf(Settings().model);
  instance.parts[0].model = std::uint32_t(Settings().model);
  Mat34* m = GetMatrix();
  *m = kMat34Identity;
}

Mine::~Mine() {
  // The map's unload frees every zone: only a zone still listed is this mine's to free.
  if (zone && ZoneListed(zone)) TriggerZoneRemove(zone);
  zone = nullptr;
}

// The root part's rotation and the position behind it are used in place as the matrix, so writing
// through this pointer moves the mine itself.
Mat34* Mine::GetMatrix() { return reinterpret_cast<Mat34*>(instance.parts[0].rot); }

// Ownership follows the colour in the id's upper bits, not the layer. A colour beyond the table is
// read as kNoColour, which keeps the index in range.
int Mine::IsLocal() {
  std::uint32_t colour = mineId >> kMineNumberBits;
  if (colour >= std::uint32_t(kColourMachineEntries)) colour = kNoColour;
  return g_colourMachineTable[colour] == 0 ? 1 : 0;
}

// The look number goes into bits 16 to 23 of the model word, after the part bits of the configured
// model are cleared; look 1 adds 0x10000.
void Mine::SetLook(int look) {
  const std::uint32_t model = std::uint32_t(Settings().model) & ~kModelPartMask & kModelHandleMask;
  instance.parts[0].model = model | (std::uint32_t(look & 0xFF) << 16);
}

// The sweep gives the ground height and the tilt; point.y goes no further than the sweep. With a
// height of 10 and a box bottom at -0.5 the origin lands at 10.5.
void Mine::PlaceOnGround(const Vec3& point) {
  const ModelBox& box = ModelBoxOf(Settings().model);
  float m[12];
  const float h = SweepObjects(point, &box, m);
  Mat34* M = GetMatrix();
  for (int i = 0; i < 9; ++i) (*M)[i] = m[i];
  // The model's bottom on the ground, whichever look it shows.
  M->SetTranslation({point.x, h - box.min.y, point.z});
}

// An id of 0 means the mine is laid here and gets a new one: colour 3 with number 5 gives 3 * 2048
// + 5 = 6149. A network mine keeps the sender's id, so both machines name it alike. Entering play
// comes last, when every field is set.
Mine* Mine::Start(GameObject* layer, const Vec3& point, std::uint16_t id) {
  if (id == 0) {
    const std::uint32_t colour = layer ? layer->GetInstance()->colour : kNoColour;
    id = std::uint16_t((colour << kMineNumberBits) | TakeRunningNumber());
  }
  mineId = id;
  instance.colour = std::uint8_t(id >> kMineNumberBits);
  instance.team = MunitionColourTeam(instance.colour);
  instance.flags = 0;
  instance.radius = ModelRadiusOf(Settings().model);
  state = kMineArming;
  SetLook(0);
  PlaceOnGround(point);
  timer = Settings().activation_time;
  // At 0 the first FrameUpdate already switches the look and plays a tick.
  blinkTimer = 0;
  pendingBits = 0;
  owner = layer ? layer->handle : 0;
  ObjectEnterPlay(this);
  return this;
}

// Clearing the pointer keeps the destructor and later calls from handing back the same zone twice.
void Mine::RemoveZone() {
  TriggerZoneRemove(zone);
  zone = nullptr;
}

void Mine::RemoveFromPlay() {
  RemoveZone();
  GameObject::RemoveFromPlay();
}

// The leading 0 bit marks a start entry. StartNetworkMine reads the three words in this order; no
// height is sent, since the receiver puts the mine on its own ground.
void Mine::WriteStartEntry() {
  TickRecordOpen(std::uint8_t(kObjectMine));
  PackBit(&g_GameBuffer, 0);
  const Vec3 p = Position();
  NetWriteU16(&g_GameBuffer, mineId);
  NetWriteU16(&g_GameBuffer, MineCoordinatePack(p.x));
  NetWriteU16(&g_GameBuffer, MineCoordinatePack(p.z));
}

void Mine::WriteTriggerEntry() {
  TickRecordOpen(std::uint8_t(kObjectMine));
  PackBit(&g_GameBuffer, 1);
  NetWriteU16(&g_GameBuffer, mineId);
  // A negative timer would turn into a huge unsigned fuse (-1 into 65535), so it is sent as 0.
  NetWriteU16(&g_GameBuffer, std::uint16_t(std::max<std::int16_t>(timer, 0)));
}

void Mine::FrameUpdate() {
  if (state != kMineArming) return;
  // The subtraction is done in int and held at -30000, so a very long frame cannot wrap the 16-bit
  // timer round to a positive value.
  blinkTimer = std::int16_t(std::max(int(blinkTimer) - MunitionStepMs(), -30000));
  // A long frame is caught up switch by switch: from -250 with times of 100 the timer goes to
  // -150, -50 and 50, with three ticks played.
  while (blinkTimer <= 0) {
    const bool wasOff = Look() == 0;
    SetLook(wasOff ? 1 : 0);
    // A time of no length still moves the timer on, so that the loop ends.
    const int add = wasOff ? Settings().blink_off_time : Settings().blink_on_time;
    blinkTimer = std::int16_t(blinkTimer + std::max(add, 1));
    MunitionPlayAt(g_worldSettings.sfx.mine_tick, Position());
  }
}

// Drives the mine from arming to armed, set off, fuse and then the blast. Cases that return are
// done for this tick; those that break go on to the blast code below the switch.
void Mine::TickUpdate() {
  const int step = MunitionStepMs();
  const auto& s = Settings();
  switch (state) {
    case kMineArming: {
      // The start entry is repeated on every arming tick, so a machine that missed one can still
      // take up the mine; StartNetworkMine copes with the repeats.
      if (IsLocal() && Networked()) WriteStartEntry();
      if (timer > step) {
        timer = std::int16_t(timer - step);
        return;
      }
      const Vec3 p = Position();
      // This box is only the coarse test; MineZoneCallback narrows it to a sphere of the same
      // radius.
      const ModelBox box = {{p.x - s.activation_radius, p.y - s.activation_height, p.z - s.activation_radius},
                            {p.x + s.activation_radius, p.y + s.activation_height, p.z + s.activation_radius}};
      zone = TriggerZoneAdd(this, box, MineZoneCallback, kMineZoneFlags, 0, 0);
      timer = 0;
      SetLook(0);
      state = kMineArmed;
      [[fallthrough]];
    }
    case kMineArmed:
      // An armed mine has nothing to count down, so whatever changes its state from here on must
      // wake it: the zone callback, TakeDamage and ReadState do.
      ObjectSleep(this);
      return;
    case kMineSetOff:
      state = kMineFuse;
      SetLook(1);
      RemoveZone();
      MunitionPlayAt(g_worldSettings.sfx.mine_trigger, Position());
      timer = s.trigger_blow_time;
      // Bit 0 is set where the trigger was decided on this machine, by the zone or by damage.
      // ReadState does not set it, so a trigger heard from the network is not sent on by itself.
      if ((pendingBits & 1) && Networked()) WriteTriggerEntry();
      return;
    case kMineFuse:
      // Sent again on each fuse tick with the time still left, before this tick's step is taken
      // off.
      if ((pendingBits & 1) && Networked()) WriteTriggerEntry();
      if (timer > step) {
        timer = std::int16_t(timer - step);
        return;
      }
      state = kMineExploding;
      SpawnDelayedBlastPyro(Position(), s.pyro_scale, 1000, nullptr);
      MunitionPlayAt(g_worldSettings.sfx.explosion_mine, Position());
      NotifyObject(owner, kNotifyMineBlown);
      break;
    default: break;
  }
  // The blast: one ring further out each tick.
  state = std::uint8_t(state + 1);
  // The state byte doubles as the ring counter, so it must have room for kMineExploding + steps +
  // 1. With 4 steps and a damage radius of 20 the rings reach 5, 10, 15 and 20, and the fifth tick
  // removes the mine. With 0 steps the removal comes before the division.
  const int k = state - kMineExploding;
  if (k > s.steps) {
    RemoveFromPlay();
    return;
  }
  const float radius = s.damage_radius / float(s.steps) * float(k);
  const std::uint8_t colour = instance.colour;
  if (Networked())
    ApplyBlastEx(Position(), 0.0f, radius, s.damage, s.damage, IsLocal(), colour);
  else
    ApplyBlast(Position(), 0.0f, radius, s.damage, s.damage, colour);
}

// Damage must exceed the armor: at armor 10 a hit of 10 does nothing, while 11 sets the mine off.
// The fuse starts at 0, so the next tick blows it without the trigger sound, even while it is
// still arming.
int Mine::TakeDamage(int amount, int, GameObject*) {
  if (amount <= Settings().armor || state >= kMineExploding) return 0;
  if (!awake) ObjectWake(this);
  state = kMineFuse;
  timer = 0;
  pendingBits |= 1;
  return 1;
}

void Mine::ReadState(NetMessageBuffer* buffer, int recordTime) {
  const std::uint16_t fuse = NetReadU16(buffer);
  if (NetBufferFailed(buffer)) return;
  // The time since the record was made is taken off the fuse: 1000 ms sent in a record 200 ms old
  // leaves 800.
  const std::int32_t remaining = std::int32_t(fuse) - (MunitionNow() - recordTime);
  if (remaining <= 0) {
    // The fuse has already run out, so the mine blows on its next tick; one already exploding is
    // left alone, or its rings would start over.
    if (state < kMineExploding) {
      if (!awake) ObjectWake(this);
      state = kMineFuse;
      timer = 0;
    }
    return;
  }
  // The wire carries up to 65535 but the timer is signed 16-bit, so longer times are held at
  // 32767.
  const std::int16_t left = std::int16_t(std::min<std::int32_t>(remaining, 32767));
  if (state < kMineSetOff) {
    if (!awake) ObjectWake(this);
    state = kMineFuse;
    SetLook(1);
    RemoveZone();
    MunitionPlayAt(g_worldSettings.sfx.mine_trigger, Position());
    timer = left;
  }
  // A fuse already running keeps the shorter time, so a report can bring the blast forward but not
  // put it off.
  timer = std::min(timer, left);
}

int MineZoneCallback(void* owner, void* context, std::uint8_t) {
  auto* mine = static_cast<Mine*>(owner);
  auto* object = static_cast<GameObject*>(context);
  if (!mine || !object) return 0;
  const Vec3 d = object->GetMatrix()->Translation() - mine->Position();
  const float r = Settings().activation_radius;
  // Drops the corners of the zone's box: at radius 5 an offset of (4, 0, 4) lies in the box, but
  // 32 is not below 25. The negated test also turns away not-a-number.
  if (!(d.x * d.x + d.y * d.y + d.z * d.z < r * r)) return 0;
  // Only an object simulated on this machine sets the mine off here; for others the trigger entry
  // from the network does it. An object within the radius answers 1 either way.
  if (mine->state == kMineArmed && object->IsLocal()) {
    ObjectWake(mine);
    mine->state = kMineSetOff;
    mine->pendingBits |= 1;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The manager

Result BuildMinePool(ObjectManager* manager) {
  ObjectManager* m = manager ? manager : &g_mines;
  const Result r = ObjectPoolBuild(
      m, kMinePoolSize, [](int index, void*) -> GameObject* { return new (std::nothrow) Mine(index); }, nullptr);
  if (r != kResultOk) return r;
  // Published only once the pool stands, so a failed build leaves the former manager in place.
  g_mineManager = m;
  s_runningNumber = 1;
  return kResultOk;
}

// Answers null when the pool has no idle mine left; no mine in play is taken back to make room.
Mine* LayMine(ObjectManager* manager, GameObject* owner, const Vec3& point) {
  Mine* mine = IdleMine(manager ? manager : &g_mines);
  return mine ? mine->Start(owner, point, 0) : nullptr;
}

// Searches g_mineManager's objects, or those of g_mines before a pool is built, whichever manager
// the caller is working on.
Mine* MineFindById(std::uint16_t id) {
  ObjectManager* manager = g_mineManager ? g_mineManager : &g_mines;
  for (GameObject* o = manager->ManagerFirstObject(); o; o = manager->ManagerNextObject(o))
    if (o->type == kObjectMine && static_cast<Mine*>(o)->mineId == id) return static_cast<Mine*>(o);
  return nullptr;
}

// Counts first, then fills an array of exactly that size, which the caller owns and must free with
// delete[]. Null with a count of 0 means either no mines or no memory.
MineSnapshotRecord* MineSnapshot(ObjectManager* manager, std::uint16_t* count) {
  *count = 0;
  ObjectManager* m = manager ? manager : &g_mines;
  std::size_t n = 0;
  for (GameObject* o = m->ManagerFirstObject(); o; o = m->ManagerNextObject(o)) ++n;
  if (n == 0) return nullptr;
  auto* records = new (std::nothrow) MineSnapshotRecord[n];
  if (!records) return nullptr;
  std::size_t i = 0;
  for (GameObject* o = m->ManagerFirstObject(); o && i < n; o = m->ManagerNextObject(o), ++i) {
    auto* mine = static_cast<Mine*>(o);
    const Vec3 p = mine->Position();
    records[i] = {mine->mineId, p.x, p.z};
  }
  *count = std::uint16_t(n);
  return records;
}

// Writes the same three words as a start entry, but without the leading bit.
int MineRecordWrite(NetMessageBuffer* buffer, const MineSnapshotRecord& record) {
  NetWriteU16(buffer, record.id);
  NetWriteU16(buffer, MineCoordinatePack(record.x));
  NetWriteU16(buffer, MineCoordinatePack(record.z));
  return kMineRecordBytes;
}

namespace {

// Whether the sender of the tick message being applied may lay the mine with this id:
// it simulates the id's colour (the host, for a mine of no colour).
bool SenderLays(std::uint16_t id) {
  const std::uint32_t colour = std::uint32_t(id >> kMineNumberBits);
  if (g_tickRecordSender == 0) return true;
  // The colour comes off the wire, so its range is checked before it indexes the table.
  return colour < std::uint32_t(kColourMachineEntries) &&
         ColourMachineMayReport(g_colourMachineTable[colour], g_tickRecordSender);
}

}  // namespace

void StartNetworkMine(ObjectManager* manager, NetMessageBuffer* buffer) {
  const std::uint16_t id = NetReadU16(buffer);
  const std::uint16_t qx = NetReadU16(buffer);
  const std::uint16_t qz = NetReadU16(buffer);
  if (NetBufferFailed(buffer)) return;
  // A start entry of another machine's colour ends the record and its message.
  if (!SenderLays(id)) {
    NetBufferFail(buffer);
    return;
  }
  const float x = MineCoordinateUnpack(qx), z = MineCoordinateUnpack(qz);
  if (Mine* mine = MineFindById(id)) {
    const Vec3 p = mine->Position();
    // A repeated start entry unpacks to the same floats, so a mine already in place is not swept
    // onto the ground again.
    if (p.x != x || p.z != z) mine->PlaceOnGround({x, 0.0f, z});
    return;
  }
  // Every id laid anywhere has a running number: one without is no mine's.
  Mine* mine = (id & kMineNumberMask) != 0 ? IdleMine(manager ? manager : &g_mines) : nullptr;
  if (!mine || !mine->Start(nullptr, {x, 0.0f, z}, id)) ConsolePrintf("Mine from network couldn't start\n");
}

void MineManager::ReadRecords(NetMessageBuffer* buffer, int recordTime) {
  const int n = NetReadU8(buffer);
  // The count comes from the message, so the loop also ends as soon as the buffer fails.
  for (int i = 0; i < n && !NetBufferFailed(buffer); ++i) {
    const std::uint32_t bit = UnpackBit(buffer);
    if (NetBufferFailed(buffer)) return;
    if (bit == 0) {
      StartNetworkMine(this, buffer);
      continue;
    }
    const std::uint16_t id = NetReadU16(buffer);
    if (NetBufferFailed(buffer)) return;
    if (Mine* mine = MineFindById(id)) {
      mine->ReadState(buffer, recordTime);
    } else {
      ConsolePrintf("Mine does not exist\n");
      // The fuse of an unknown mine must still be read, or the next entry would start in the
      // middle of this one.
      NetReadU16(buffer);
    }
  }
}
