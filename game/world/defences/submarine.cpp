// The submarine: the lurk circle, the hunt for this machine's human drivers outside
// it, surfacing ahead of the target, the ram, the missile launches with their network
// records, diving, and the replay of launches made elsewhere.
#include "game/world/defences/submarine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "common/world_hash.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/music.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"
#include "game/net/net_session.h"
#include "game/net/object_records.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/game_object.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/object_table.h"
#include "interface/map_data.h"
#include "interface/player.h"
#include "interface/vehicle.h"

// Runs a small state machine: TickUpdate changes the state, and FrameUpdate turns it into height,
// climbing while attacking and sinking otherwise. The target handle ties the steps together:
// TickUpdate stores it, Fire clears it after a ram or beyond range, and a handle that no longer
// resolves sends the submarine down. nextTime is first the end of the wait and then the time of
// the next launch. Launches are recorded for other machines and come back through ReadRecords and
// ReadState, which fire missiles without touching the state.
SubmarineManager g_submarines;

namespace {

const auto& Settings() { return g_worldSettings.obj_sub; }

// The missiles leave the water steeply, pitched up by 80 degrees.
constexpr float kLaunchPitch = -80.0f * 0.017453292519943295f;

Vec3 LaunchDirection(const Vec3& from, GameObject* toward) {
  if (!toward) return {0.0f, 1.0f, 0.0f};
  const Vec3 t = toward->GetMatrix()->Translation();
  Vec3 d;
  VectorFromAngles(&d, kLaunchPitch, std::atan2(t.x - from.x, t.z - from.z), 1.0f);
  return d;
}

void LaunchSplash(const Vec3& point) {
  SpawnBlastPyro({point.x, kSubmarineSplashHeight, point.z}, Settings().splash_scale, Settings().splash_duration);
}

float Distance(const Vec3& a, const Vec3& b) { return Vec3Length(a - b); }

}  // namespace

Submarine::Submarine() {
  type = kObjectSubmarine;
  poolIndex = 0;
  state = kSubLurking;
  instance.layout = "*";
  instance.colour = kNoColour;
  instance.team = 16;
  instance.flags = 0;
  instance.radius = ModelRadiusOf(Settings().model);
  instance.parts[0].model = std::uint32_t(Settings().model);
  const ModelBox& box = ModelBoxOf(Settings().model);
  // A hull whose top is 3 above its origin hides at -4, so the top lies 1 below height 0.
  hiddenY = -box.max.y - 1.0f;
  surfacedY = box.min.y;
  // A rise speed of nothing would never move it: it then shows and hides at once.
  riseTime = Settings().rise_speed > 0.0f ? (box.max.y - box.min.y) / Settings().rise_speed : 0.0f;
  Matrix() = kMat34Identity;
  Matrix()[10] = hiddenY;
  ComputeLurkCircle();
}

// The part's rot and pos double as the matrix, so moving the matrix moves the model without a
// copy. This needs pos to follow rot directly, laid out as in Mat34, with x, y and z at elements
// 9, 10 and 11.
Mat34* Submarine::GetMatrix() { return reinterpret_cast<Mat34*>(instance.parts[0].rot); }

void Submarine::ComputeLurkCircle() {
  const MapData* map = TerrainBoundMap();
  const float cell = map && map->cellSize > 0.0f ? map->cellSize : 1.0f;
  const float cx = map ? float(map->width) * cell * 0.5f : 0.0f;
  const float cz = map ? float(map->height) * cell * 0.5f : 0.0f;
  // The box reaches 128 cells each way from the map's middle whatever the map's size, and buoys
  // can only widen it. With cells of 1 and no buoys outside, the half diagonal is about 181, and
  // lurk_distance is added to that. The map must be bound before this runs, or the circle lies
  // around the origin.
  const float half = 128.0f * cell;
  ModelBox box = {{cx - half, 0.0f, cz - half}, {cx + half, 0.0f, cz + half}};
  if (map && map->buoys)
    for (int i = 0; i < map->buoyCount; ++i) {
      const float x = map->buoys[i].x, z = map->buoys[i].z;
      box.min.x = std::min(box.min.x, x);
      box.max.x = std::max(box.max.x, x);
      box.min.z = std::min(box.min.z, z);
      box.max.z = std::max(box.max.z, z);
    }
  lurkCentre = (box.min + box.max) * 0.5f;
  lurkRadius = Distance(box.max, box.min) * 0.5f + float(Settings().lurk_distance);
}

GameObject* Submarine::ChooseTarget() {
  ObjectManager* roster = g_vehicleRoster;
  if (!roster) return nullptr;
  for (GameObject* o = roster->ManagerFirstObject(); o; o = roster->ManagerNextObject(o)) {
    if (!IsVehicleType(o->type) || !o->IsLocal()) continue;
    // The first match in roster order is taken, not the nearest. The distance includes height,
    // measured from a centre at height 0.
    if (!(Distance(o->GetMatrix()->Translation(), lurkCentre) > lurkRadius)) continue;
    const Participant* p = static_cast<Vehicle*>(o)->OwnerParticipant();
    if (p && p->player && p->player->IsHuman()) return o;
  }
  return nullptr;
}

void Submarine::Hide() { ActiveObjectListRemove(this, GetInstance()); }

void Submarine::Whirlpool() {
  const Vec3 p = Position();
  const auto& s = Settings();
  // The effect lives for the time the submarine takes to rise or sink.
  SpawnWaterPyro({p.x, 0.0f, p.z}, s.whirlpool_radius, s.whirlpool_rate, s.whirlpool_duration,
                 int(riseTime * 1000.0f), this);
}

void Submarine::Surface(GameObject* v) {
  const auto& s = Settings();
  state = kSubAttacking;
  const Mat34& T = *v->GetMatrix();
  Vec3 p = T.Translation();
  // Aims for where the vehicle will be once the hull is up: at 20 units a second and a rise of 2
  // seconds that is 40 further on, plus extra_space along the vehicle's own z axis.
  if (IsVehicleType(v->type)) p += static_cast<Vehicle*>(v)->velocity * riseTime;
  p += T.Row(2) * s.extra_space;
  p.y = hiddenY;
  // Faces from the new spot back to the vehicle's present position, then turns by the configured
  // dir.
  const float heading = std::atan2(T[9] - p.x, T[11] - p.z) + s.dir;
  Mat34& M = Matrix();
  MatrixFromAngles(&M, 0.0f, heading, 0.0f);
  M.SetTranslation(p);
  ActiveObjectListAdd(this, GetInstance());
  nextTime = MunitionNow() + s.first_fire;
  Whirlpool();
}

void Submarine::Fire(GameObject* v) {
  const auto& s = Settings();
  const Vec3 here = Position();
  if (Distance(here, v->GetMatrix()->Translation()) < ModelRadiusOf(s.model)) {
    v->TakeDamage(kSubmarineRamDamage, 0, this);
    target = 0;
  }
  if (MunitionNow() >= nextTime) {
    const int r1 = Random() % 10;
    const int r2 = Random() % 10;
    Vec3 offset;
    // The start point varies by up to 9 to the side and up to 9 beyond missile_z along the hull,
    // turned with the hull's heading.
    RotateVector(Matrix(), &offset, {float(r2), 0.0f, float(r1) + s.missile_z});
    Vec3 point = here + offset;
    point.y = kSubmarineMissileHeight;
    // The record names v even after a ram has let it go, so that every machine
    // replays the missile that flies here.
    if (g_netGame) {
      // ReadState unpacks in this same order, the reference and then x and z. Height is not sent;
      // the replay uses its own constant.
      TickRecordOpen(std::uint8_t(kObjectSubmarine));
      PackObjectRef(&g_GameBuffer, v->handle);
      PackPositionXZ(&g_GameBuffer, point);
    }
    LaunchMissile(nullptr, v->handle, point, LaunchDirection(point, v), this, kMissileSub, nullptr);
    nextTime = MunitionNow() + s.fire_speed;
    LaunchSplash(point);
  }
  const Vec3 t = v->GetMatrix()->Translation();
  // Range is measured flat, unlike the ram test. Clearing the target here makes the next tick
  // start the dive.
  if (std::hypot(t.x - here.x, t.z - here.z) > s.range) target = 0;
}

void Submarine::TickUpdate() {
  if (state == kSubLurking) {
    GameObject* v = ChooseTarget();
    if (!v) return;
    state = kSubWaiting;
    target = v->handle;
    nextTime = MunitionNow() + Settings().wait;
  }
  // Resolved afresh each tick, since the vehicle may have gone since the last one.
  GameObject* v = ObjectByHandle(target);
  if (!v) {
    // Nothing has surfaced yet while waiting, so losing the target goes straight back to lurking
    // without a dive or whirlpool.
    if (state == kSubWaiting) {
      state = kSubLurking;
      Hide();
      return;
    }
    // Gone, rammed or out of range: down again, stirring the water every tick.
    state = kSubDiving;
    Whirlpool();
  }
  MusicCueSub();
  switch (state) {
    case kSubDiving:
      // FrameUpdate does the sinking; no new target is chosen until the hull is fully down.
      if (Matrix()[10] <= hiddenY) {
        state = kSubLurking;
        Hide();
      }
      break;
    case kSubWaiting:
      if (MunitionNow() >= nextTime) Surface(v);
      break;
    case kSubAttacking: Fire(v); break;
    default: break;
  }
}

void Submarine::FrameUpdate() {
  const float goal = state == kSubAttacking ? surfacedY : hiddenY;
  ApproachValue(&Matrix()[10], goal, Settings().rise_speed, MunitionStepSeconds());
}

void Submarine::ReadState(NetMessageBuffer* buffer, int) {
  ObjectHandle aim;
  Vehicle* target = UnpackVehicleRef(buffer, &aim);
  Vec3 point = {0.0f, kSubmarineReplayHeight, 0.0f};
  UnpackPositionXZ(buffer, &point);
  if (NetBufferFailed(buffer)) return;
  // The submarine rises against vehicles of the machine that simulates them: only
  // that machine reports the missiles it fires at one.
  if (g_tickRecordSender != 0 &&
      (!target || !ColourMachineMayReport(target->OwnerMachine(), g_tickRecordSender))) {
    // Failing the buffer also ends the loop in ReadRecords, so the launches after this one are
    // dropped.
    NetBufferFail(buffer);
    return;
  }
  point.y = kSubmarineReplayHeight;
  LaunchMissile(nullptr, aim, point, LaunchDirection(point, ObjectByHandle(aim)), this, kMissileSub, nullptr);
  LaunchSplash(point);
}

void SubmarineManager::ReadRecords(NetMessageBuffer* buffer, int recordTime) {
  const int n = NetReadU8(buffer);
  if (NetBufferFailed(buffer)) return;
  if (n > 0 && !submarine) {
    NetBufferFail(buffer);  // launches of a submarine this game does not have
    return;
  }
  for (int i = 0; i < n && !NetBufferFailed(buffer); ++i) submarine->ReadState(buffer, recordTime);
}

void SubmarineManager::ClearAll() {
  ObjectManager::ClearAll();
  // ReadRecords and the state hash test this pointer, so it must not outlive the deleted object.
  submarine = nullptr;
}

Result BuildSubmarine(ObjectManager* manager) {
  auto* m = manager ? dynamic_cast<SubmarineManager*>(manager) : &g_submarines;
  if (!m) return kResultFail;
  m->ClearAll();
  // Taken before AddObject, while nextSlot is still the slot the submarine is about to get.
  m->firstSlot = g_objectTable.nextSlot;
  auto* sub = new (std::nothrow) Submarine;
  if (!sub || !m->AddObject(sub)) {
    delete sub;
    m->ClearAll();
    return kResultOutOfMemory;
  }
  m->submarine = sub;
  // Unlinked first because a rebuild may find the manager still listed from the build before.
  ListNodeUnlink(&m->listLink);
  g_managerList.AddTail(&m->listLink);
  ListNodeUnlink(&sub->managerLink);
  m->active.AddTail(&sub->managerLink);
  sub->awake = 1;
  return kResultOk;
}

void SubmarineStateHash(WorldHash& h) {
  const Submarine* s = g_submarines.submarine;
  if (!s) return;
  h.U8(s->state);
  h.U32(s->target);
  h.I32(s->nextTime);
  h.Bytes(s->instance.parts[0].rot, sizeof s->instance.parts[0].rot);
  h.Bytes(s->instance.parts[0].pos, sizeof s->instance.parts[0].pos);
  h.U8(s->activeLink.linked() ? 1 : 0);
}
