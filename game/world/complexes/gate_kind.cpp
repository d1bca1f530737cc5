// The gate kind and its movers.
#include "game/world/complexes/gate_kind.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/session/game_session.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/complexes/station_kinds.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/trigger_zones.h"

// Slides the two leaves of a gate apart and together by lending it a mover from a limited pool. At
// game start each gate gets its own copy of its part records, a trigger zone and a supplying power
// station. A vehicle of the gate's team in the zone binds a mover or prolongs the bound one; the
// mover's tick decides when to let go, and its frame update shifts the leaves in the copied parts.
// Gates that lose their power wait in the release list until the kind's tick finds them movers.
// The pool must be built before a gate can open.
GateMoverManager g_gateMovers;

namespace {

// A gate record holds at least the two leaves and the two posts.
constexpr int kGateRecordParts = 4;
// A released gate wants to be open this much longer on every tick, until it is.
constexpr std::int32_t kReleasedHoldMs = 10000;

std::int32_t GameTime() { return std::int32_t(g_worldSettings.gameTimeMs); }

void FreeRecord(Complex* gate) {
  // The complex's zone field holds the GateRecord here, not a trigger zone as it does for
  // stations; the real zone sits inside the record.
  GateRecord* record = GateRecordOf(gate);
  if (!record) return;
  // Back on the parts of its info before its own go.
  if (MapObjectGetLink(&gate->object) == record->parts) {
    const ComplexInfo* info = ComplexInfoOf(gate);
    MapObjectSetLink(&gate->object, info ? info->parts : nullptr);
  }
  TriggerZoneRemove(record->zone);
  delete[] record->parts;
  delete record;
  gate->zone = nullptr;
}

void DropZone(Complex* gate) {
  if (GateRecord* record = GateRecordOf(gate)) {
    TriggerZoneRemove(record->zone);
    record->zone = nullptr;
  }
}

// The gate's own copy of its parts: the records its layout walks, at least four (the
// missing ones still, with no model). Null without memory.
GateRecord* MakeRecord(Complex* gate) {
  // With 6 walked parts the copy holds 6; with 2 it holds 2 real and 2 blank ones; without a link
  // it holds 4 blank ones. Parts 0 and 1 can therefore be indexed without a check.
  const int walked = std::max(LinkedPartCount(gate->object.layout), 0);
  ModelPart* own = MapObjectGetLink(&gate->object);
  const int real = own ? walked : 0;
  const int count = std::max(real, kGateRecordParts);
  auto* record = new (std::nothrow) GateRecord;
  ModelPart* parts = record ? new (std::nothrow) ModelPart[std::size_t(count)] : nullptr;
  if (!parts) {
    delete record;
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    if (i < real) {
      parts[i] = own[i];
    } else {
      parts[i] = ModelPart{};
      // The diagonal of an identity rotation, since zeroed rows would collapse the part to a
      // point.
      parts[i].rot[0] = parts[i].rot[4] = parts[i].rot[8] = 1.0f;
    }
  }
  record->parts = parts;
  record->partCount = count;
  // The shut positions are kept apart because the frame update overwrites the z of both leaves.
  record->closedZ[0] = parts[0].pos[2];
  record->closedZ[1] = parts[1].pos[2];
  return record;
}

GateMover* MoverOf(const Complex* gate) { return static_cast<GateMover*>(gate->boundObject); }

// Binds an idle mover to the gate, wanted open for stay_open from now; false when no
// mover is idle. The mover joins its manager's active list but not the objects in
// play: its drawable record is the gate.
bool BindIdleMover(Complex* gate) {
  GameObject* idle = ManagerIdleObject(&g_gateMovers);
  if (!idle) return false;
  auto* mover = static_cast<GateMover*>(idle);
  mover->gate = gate;
  gate->boundObject = mover;
  // A pooled mover keeps the values of its last gate, for instance 1.0 after a released gate
  // opened fully, so the opening has to start again from shut.
  mover->opening = 0.0f;
  mover->closeTime = GameTime() + g_worldSettings.obj_gate.stay_open;
  ListNodeUnlink(&mover->managerLink);
  g_gateMovers.active.AddTail(&mover->managerLink);
  mover->awake = 1;
  return true;
}

int GateZoneCallback(void* owner, void* context, std::uint8_t flags) {
  return GateZoneEnter(static_cast<Complex*>(owner), static_cast<GameObject*>(context), flags) ? 1 : 0;
}

}  // namespace

// ---- Movers ------------------------------------------------------------------------------

GateMover::~GateMover() {
  // The gate would otherwise keep a pointer to a deleted mover, which MoverOf would hand out.
  if (gate) gate->boundObject = nullptr;
}

ModelInstance* GateMover::GetInstance() {
  // One blank record serves all unbound movers, so callers such as GateZoneEnter can read the team
  // without a null test.
  static ModelInstance blank = {nullptr, nullptr, 0.0f, kNoColour, kNoColour, 0, 0, {}};
  return gate ? gate->object.instance() : &blank;
}

Mat34* GateMover::GetMatrix() {
  static Mat34 still = kMat34Identity;
  return gate ? MapObjectMatrix(&gate->object) : &still;
}

void GateMover::RemoveFromPlay() {
  // Both directions of the binding are cut before the base call, so the gate can take another
  // mover and this one no longer reaches a gate that may be unloaded.
  if (gate) gate->boundObject = nullptr;
  gate = nullptr;
  GameObject::RemoveFromPlay();
}

void GateMover::TickUpdate() {
  if (!gate) {
    RemoveFromPlay();
    return;
  }
  const std::int32_t now = GameTime();
  // Both tests are needed: a newly bound mover is still at 0 but its close time lies ahead, and an
  // expired one must stay until the leaves have shut.
  if (closeTime < now && opening <= 0.0f) {
    RemoveFromPlay();
    return;
  }
  // The leaves stop wherever they are, because only a bound mover writes their positions.
  if (gate->flags & kGateDestroyed) {
    RemoveFromPlay();
    return;
  }
  if (gate->flags & kGateReleased) {
    // The close time is pushed ahead again on every tick, so it cannot run out before the leaves
    // are fully open.
    closeTime = now + kReleasedHoldMs;
    // Open for good: the leaves stay where they are.
    if (opening >= 1.0f) RemoveFromPlay();
  }
}

void GateMover::FrameUpdate() {
  GateRecord* record = gate ? GateRecordOf(gate) : nullptr;
  if (!record) return;
  const float target = closeTime > GameTime() ? 1.0f : 0.0f;
  // The sound belongs to leaving an end position. A gate that reverses halfway, say at 0.4, makes
  // no new sound.
  if ((opening == 0.0f && target != 0.0f) || (opening == 1.0f && target != 1.0f)) {
    if (Sound* sound = g_worldSettings.sfx.gate_move) {
      Vec3 at;
      MapObjectPosition(&gate->object, &at);
      const float p[3] = {at.x, at.y, at.z};
      g_soundManager.PlaySoundAtPoint(sound, p);
    }
  }
  ApproachValue(&opening, target, float(g_worldSettings.obj_gate.open_speed) / 1000.0f,
                g_worldSettings.stepSeconds);
  // Positions are worked out from the shut ones each time, so no error builds up. With an open
  // distance of 4 and an opening of 0.5 the travel is 2: leaves shut at z -1 and 1 stand at -3 and
  // 3.
  const float travel = g_worldSettings.obj_gate.open * opening;
  record->parts[0].pos[2] = record->closedZ[0] - travel;
  record->parts[1].pos[2] = record->closedZ[1] + travel;
}

Result BuildGateMoverPool() {
  // The pool size caps how many gates can be in motion at once; further gates are refused by
  // BindIdleMover until a mover is returned.
  return ObjectPoolBuild(&g_gateMovers, g_worldSettings.obj_gate.max_active,
                         [](int, void*) -> GameObject* { return new (std::nothrow) GateMover; }, nullptr);
}

bool GateZoneEnter(Complex* gate, GameObject* object, std::uint8_t) {
  if (!gate || !object || (gate->flags & kGateDestroyed)) return false;
  if (object->GetInstance()->team != gate->object.team) return false;
  if (GateMover* mover = MoverOf(gate)) {
    // Each call restarts the wait from now. With stay_open at 3000, a call at game time 10000 sets
    // 13000 and one at 11000 sets 14000.
    mover->closeTime = GameTime() + g_worldSettings.obj_gate.stay_open;
    return true;
  }
  return BindIdleMover(gate);
}

// ---- The kind ------------------------------------------------------------------------------

GateKind* Gates() { return static_cast<GateKind*>(ComplexKindById(kKindGate)); }

void GateKind::KindReset() {
  ComplexKind::KindReset();
  released = nullptr;
}

Result GateKind::KindAttach(Complex* complex) {
  complex->zone = nullptr;
  return ComplexKind::KindAttach(complex);
}

Result GateKind::KindStart() {
  StationKind* power = StationKindById(kKindPower);
  const auto& db = g_worldSettings.obj_gate;
  for (Complex* gate = first; gate; gate = gate->nextOfKind) {
    // Puts the link back on the info's parts first, so a repeated start copies the original
    // records and not an earlier copy.
    FreeRecord(gate);
    GateRecord* record = MakeRecord(gate);
    if (!record) return kResultOutOfMemory;
    // Stored before the zone is made, so that if the zone fails KindClear still finds the record
    // and frees it.
    gate->zone = record;
    MapObjectSetLink(&gate->object, record->parts);
    Vec3 centre;
    MapObjectPosition(&gate->object, &centre);
    // The activation distance reaches to both sides of the centre: 10 gives a zone 20 by 20. The
    // height is that of the gate's box plus 2.
    const Vec3 size = {2.0f * db.activate_distance, gate->box.max.z - gate->box.min.z + 2.0f,
                       2.0f * db.activate_distance};
    record->zone = TriggerZoneAddCentred(gate, centre, size, GateZoneCallback, kGateZoneRequired, 0, 0);
    if (!record->zone) return kResultOutOfMemory;
    gate->supplier = power ? power->StationSupplier(gate, 3) : nullptr;
  }
  return ComplexKind::KindStart();
}

void GateKind::KindTick() {
  while (Complex* gate = released) {
    if (GateMover* mover = MoverOf(gate))
      mover->closeTime = GameTime() + g_worldSettings.obj_gate.stay_open;
    else if (!BindIdleMover(gate))
      return;  // no mover: the gate waits for a later tick
    // The release list and the second list share the same link, so the next gate must be read
    // before the link is overwritten.
    released = gate->nextOfKind;
    gate->nextOfKind = second;
    second = gate;
    DropZone(gate);
  }
}

void GateKind::KindClear() {
  for (Complex* list : {released, second, first}) {
    // The release list needs its own walk, since its gates have left the first list and have not
    // yet joined the second. Movers are unbound before the records go because FrameUpdate writes
    // into those records.
    for (Complex* gate = list; gate; gate = gate->nextOfKind) {
      // A mover still bound lets go of the gate before the map goes.
      if (GateMover* mover = MoverOf(gate)) mover->RemoveFromPlay();
      FreeRecord(gate);
    }
  }
  released = nullptr;
  KindReset();
}

void GateKind::ComplexDestroyed(Complex* gate, int code, int destroyerColour) {
  if (!gate) return;
  GateRecord* record = GateRecordOf(gate);
  if (code > 2 && record && code <= record->partCount) {
    // The code names a part (from 1): the walls around it fall.
    const int k = code - 1;
    const Vec3 local = {record->parts[k].pos[0], record->parts[k].pos[1], record->parts[k].pos[2]};
    const Vec3 p = Vec3Transform(local, *MapObjectMatrix(&gate->object));
    const Building* b = ComplexBuilding(gate, k);
    const float r = b ? ModelRadiusOf(ModelHandle(b->model & kModelIndexMask)) : 0.0f;
    WallsFallNear({p - Vec3{r, r, r}, p + Vec3{r, r, r}});
  }
  // A gate released by power loss is already off the first list, so it must not be moved from
  // there again.
  if (!(gate->flags & kGateReleased)) {
    MoveToSecondList(gate);
    gate->flags |= kGateReleased;
  }
  if (!(gate->flags & kGateDestroyed)) {
    // The flag makes the score count once. Colour 16, meaning no attacker, fails the range test
    // and scores nothing.
    gate->flags |= kGateDestroyed;
    if (destroyerColour != gate->object.colour && destroyerColour >= 0 && destroyerColour < 16 && g_currentGame)
      g_currentGame->GameSessionAddTeamStat(destroyerColour, ComplexScoreValue(gate));
  }
  DropZone(gate);
}

int GateKind::ComplexScoreValue(const Complex*) const { return g_worldSettings.score.gate; }

// Only queues the gates; KindTick opens them. The next gate is read first because queuing rewrites
// the link, and pushing at the head turns the order A, B, C into C, B, A.
void GateKind::GateKindPowerLost() {
  for (Complex *gate = first, *next = nullptr; gate; gate = next) {
    next = gate->nextOfKind;
    if (!gate->supplier || !(gate->supplier->flags & kComplexDestroyed)) continue;
    if (!TakeFromFirstList(gate)) continue;
    gate->nextOfKind = released;
    released = gate;
    gate->flags |= kGateReleased;
  }
}
