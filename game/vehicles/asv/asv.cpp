// The ASV class: construction, activation from the bunker lift, its network state and
// its small overrides. The tick, the frame update and the dying sequence are in
// asv_tick.cpp; the launcher, the missiles and the mines in asv_weapons.cpp.
#include "game/vehicles/asv/asv.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "common/world_hash.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"
#include "game/net/net_session.h"
#include "game/net/object_records.h"
#include "game/net/player_roster.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/bases/bunker.h"
#include "game/world/map/complex_grid.h"
#include "game/world/model_instance.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/trigger_zones.h"
#include "interface/player.h"

AsvClassData g_asvClass;

namespace {

const WorldSettings& Ws() { return g_worldSettings; }
using namespace asv_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

// The roster flag bit that an activation of an ASV clears.
constexpr std::uint32_t kRosterFlagAsvActivated = 0x80000;

// The values this class divides by: the turn range of the turn byte, the strength,
// the rocket and mine counts of the gauges, the launcher's pitch range.
void CheckSettings() {
  VEHICLE_SETTING_POSITIVE(obj_asv, turn_max);
  VEHICLE_SETTING_POSITIVE(obj_asv, strength);
  VEHICLE_SETTING_POSITIVE(obj_asv, rockets);
  VEHICLE_SETTING_POSITIVE(obj_asv, mines);
  VEHICLE_SETTING_RANGE(obj_asv, gun_pitch_min, gun_pitch_max);
}

// The shared data of the class as the settings and the game mode now stand.
void FillClassData() { g_asvClass.Fill(*AsvDriveParams(), K().model_marker, K().loc_marker); }

// A launcher state off the wire: 6 and 7 (no state) are read as down.
std::uint8_t LauncherStateOf(std::uint8_t flags) {
  const std::uint8_t s = flags & kAsvLauncherBits;
  return s > kLauncherDown ? std::uint8_t(kLauncherDown) : s;
}

}  // namespace

Asv::Asv(Participant* owner, int index)
    : GroundVehicle(reinterpret_cast<Mat34*>(instance.head.parts[kAsvBody].rot), AsvDriveParams()) {
  participant = owner;
  tracks = &body;
  CheckSettings();
  FillClassData();
  type = kObjectAsv;
  ModelInstanceOf<2>& h = instance.head;
  h.colour = owner ? owner->colour : kNoColour;
  h.team = owner ? owner->team : kNoTeam;
  h.layout = g_asvClass.layout;
  h.flags = 0x12;
  PlaceModelPart(&h.parts[kAsvBody], std::uint32_t(K().model_body), {});
  Vec3 up = V(K().loc_turret);
  up.y = K().turret_up_y;
  PlaceModelPart(&h.parts[kAsvLauncher], std::uint32_t(K().model_turret), up);
  instance.marker = &g_asvClass.markerPart;
  poolIndex = std::uint8_t(index);
  h.radius = ModelInstanceRadius(GetInstance());
  wheelOffset = kAsvRideHeight;
  // The drive scale comes from the length of the jeep's wheel model.
  TakeWheelDiameterOf(Ws().obj_jeep.model_wheel, 2, "obj_jeep.model_wheel");
  box = ModelBoxOf(K().model_body);
  bodyBox = BoxGrownToHold(box, ModelBoxOf(K().model_turret), V(K().loc_turret));
  TrackedBodySetUp(&body, &kAsvTracks, K().base_min_x, K().base_max_x, K().base_min_z, K().base_max_z,
                   K().wheel_offset, ModelBoxOf(Ws().obj_jeep.model_wheel));
  GroundDriveReset();
}

Asv::~Asv() = default;

Asv* AsAsv(GameObject* object) { return object && object->type == kObjectAsv ? dynamic_cast<Asv*>(object) : nullptr; }

Mat34* Asv::GetMatrix() { return bodyMatrix; }

float Asv::BottomOffset() { return GameObject::BottomOffset() + K().off_ground_adjustment; }

float Asv::VehicleMass() { return K().weight * 0.10204082f; }

void Asv::PlaceAt(float x, float y, float z) {
  (void)y;
  bodyMatrix->SetTranslation({x, TerrainHeight(TerrainBoundMap(), x, z) + 10.0f, z});
}

void Asv::SelectBodyPart(std::uint32_t part) {
  std::uint32_t& word = instance.head.parts[kAsvBody].model;
  word = (word & 0xFF00FFFFu) | ((part & 0xFFu) << 16);
}

float Asv::GaugeValue(int kind) {
  if (kind == 4) return float(hitPoints) / float(K().strength);
  if (kind == 9) return float(rockets) / float(K().rockets);
  if (kind == 11) return float(mines) / float(K().mines);
  return GroundVehicle::GaugeValue(kind);
}

int Asv::Rearm(float seconds, int refill) {
  int result = 0;
  const int maxRockets = K().rockets;
  if (rockets < maxRockets) {
    // Whole rockets for the time share; none for a share that is not above 0.
    const float n = std::trunc(float(Ws().ammo.rocket_speed) * seconds);
    rockets = std::uint8_t(n > 0.0f && n >= float(maxRockets - rockets) ? maxRockets
                                                                        : rockets + (n > 0.0f ? int(n) : 0));
    result = 1;
  }
  const int k = refill & 0xFF;
  const int maxMines = K().mines;
  if (k != 0 && mines < maxMines) {
    mines = std::uint8_t(std::min(mines + k, maxMines));
    result = 1;
  }
  return result;
}

void Asv::RemoveAndForget() {
  if (participant && mines) participant->mines = std::uint8_t(std::min(255, participant->mines + mines));
  mines = 0;
  Vehicle::RemoveAndForget();
}

void Asv::RefreshReserveLook() {
  const bool left = participant && participant->vehiclesLeft[kCountAsv] != 0;
  SelectBodyPart(left ? kAsvIntactPart : kAsvWreckPart);
  instance.head.layout = left ? g_asvClass.layout : kAsvWreckLayout;
}

void Asv::ReadForChaseCamera(ChaseReadings* out) { out->groundContact = contactFraction; }

Vehicle* Asv::Launch(GameObject* bunker) {
  if (!BeginLaunch(bunker)) return nullptr;
  RosterClearFlags(instance.head.colour, kRosterFlagAsvActivated);

  ModelInstanceOf<2>& h = instance.head;
  PlaceModelPart(&h.parts[kAsvBody], std::uint32_t(K().model_body), {});
  PlaceOnLift(bunker, BottomOffset());

  StartTrackedLife(K().strength);
  treadOffset[0] = treadOffset[1] = 0.0f;

  box = ModelBoxOf(K().model_body);
  bodyBox = box;
  h.layout = g_asvClass.layout;

  rockets = K().rockets;
  mines = std::min(participant->mines, K().mines);
  participant->mines = std::uint8_t(participant->mines - mines);

  gunPitch = targetGunPitch = 0.0f;
  nextFireTime = nextMineTime = 0;
  launcherState = kLauncherDown;
  fireRequest = 0;
  SetLauncherHeight(K().loc_turret[1]);
  SetLauncherPitch(0.0f);

  SpawnLaunchTrails({V(K().loc_dust_l), V(K().loc_dust_r)}, V(K().loc_wake), K().dust_scale, K().wake_start_size,
                    K().wake_end_size);
  return EnterPlayFromLift(Ws().sfx.asv_tread, h.parts[kAsvBody].pos, kObjectAsv);
}

void Asv::WriteState(NetMessageBuffer* buffer) {
  TickRecordAddObject(this);
  const float turnMax = driveParams->turn_max;
  const float pmin = K().gun_pitch_min, pmax = K().gun_pitch_max;
  const bool targeted = (pendingBits & kAsvLaunchPending) && ObjectByHandle(targetHandle);
  std::uint8_t flags = std::uint8_t(pendingBits & ~(kAsvLaunchTargeted | kAsvLauncherBits));
  flags |= std::uint8_t(launcherState & kAsvLauncherBits);
  if (targeted) flags |= kAsvLaunchTargeted;
  NetWriteU8(buffer, state);
  NetWriteU8(buffer, flags);
  if (launcherState <= kLauncherPoint3) {
    // The pitch the launcher reaches over this step, without moving it.
    float p = gunPitch;
    ApproachValue(&p, targetGunPitch, K().gun_pitch_speed, Ws().stepSeconds);
    p = std::clamp(p, pmin, pmax);
    NetWriteU8(buffer, HeldByte(std::trunc(255.0f / (pmax - pmin) * (p - pmin))));
  }
  if (targeted) PackObjectRef(buffer, targetHandle);
  PackPosition(buffer, bodyMatrix->Translation());
  Quaternion q;
  QuaternionFromMatrix(&q, *bodyMatrix);
  PackQuaternion(buffer, q);
  // Held to the byte: a turn rate beyond the range is sent as its end.
  NetWriteU8(buffer, HeldByte(std::trunc(255.0f / (2.0f * turnMax) * (yawRate + turnMax))));
  PackVector(buffer, velocity);
}

void Asv::ReadState(NetMessageBuffer* buffer, int time) {
  // The whole record first: a short one, or a state byte no ASV has, changes nothing.
  const std::uint8_t s = NetReadU8(buffer);
  const std::uint8_t flags = NetReadU8(buffer);
  const std::uint8_t launcher = LauncherStateOf(flags);
  const bool hasPitch = launcher <= kLauncherPoint3;
  const std::uint8_t pitchByte = hasPitch ? NetReadU8(buffer) : 0;
  const ObjectHandle target = (flags & kAsvLaunchTargeted) ? UnpackObjectRef(buffer) : 0;
  Vec3 position;
  UnpackPosition(buffer, &position);
  Quaternion attitude;
  UnpackQuaternion(buffer, &attitude);
  const std::uint8_t turnByte = NetReadU8(buffer);
  Vec3 v;
  UnpackVector(buffer, &v);
  if (NetBufferFailed(buffer) || !IsTrackedStateByte(s)) {
    VehicleStateRecordFailed(buffer, this);
    return;
  }

  const bool restarted = BeginRecord(s, time);
  // The launch the previous record left pending leaves first, from that record's pitch.
  if (pendingBits & kAsvLaunchPending) {
    gunPitch = targetGunPitch;
    CarryOutPendingLaunch();
  }
  pendingBits = flags;
  launcherState = launcher;
  const float pmin = K().gun_pitch_min, pmax = K().gun_pitch_max;
  if (hasPitch) targetGunPitch = float(pitchByte) * (pmax - pmin) / 255.0f + pmin;
  targetHandle = target;
  const float turnMax = driveParams->turn_max;
  yawRate = float(turnByte) * 2.0f * turnMax / 255.0f - turnMax;
  EndRecord(position, attitude, v, K().net_dist, restarted);
}

void Asv::ApplyState() {
  const WorldSettings& ws = Ws();
  const std::int32_t now = Now();
  ComplexesMarkSeen(bodyMatrix->Translation(), instance.head.team, VehicleRosterSightRadiusSq());

  const float age = float(now - recvTime) / 1000.0f;
  const float tNext = float(now + std::int32_t(ws.tickMs) - recvTime) / 1000.0f;
  const Vec3 target = recvPosition + recvVelocity * tNext;

  if (state < 10) {
    // The sender launches a tick after it sent the pending launch: a record of this
    // tick leaves its launch to the next record (ReadState), one that is a tick old or
    // more launches here.
    if (recvTime + std::int32_t(ws.tickMs) <= now && (pendingBits & kAsvLaunchPending)) {
      gunPitch = targetGunPitch;
      CarryOutPendingLaunch();
    }
    FollowRecordTracked(target, age);
    return;
  }
  FollowRecordDying(target, age);
  DyingStep();
}

void AsvStateHash(WorldHash& h, GameObject* object) {
  Asv* a = AsAsv(object);
  if (!a) return;
  h.U8(a->state);
  h.U8(a->pendingBits);
  h.U32(a->instance.head.parts[kAsvBody].model);
  for (float f : {a->treadOffset[0], a->treadOffset[1], a->gunPitch, a->targetGunPitch, a->LauncherHeight(),
                  a->LauncherPitch()})
    h.F32(f);
  h.I32(a->nextFireTime);
  h.I32(a->nextMineTime);
  h.U8(a->rockets);
  h.U8(a->mines);
  h.U8(a->launcherState);
  h.U8(a->fireRequest);
  h.U32(a->targetHandle);
  HashReceivedMotion(h, *a);
}

Vehicle* NewAsv(Participant* participant, int poolIndex) { return new (std::nothrow) Asv(participant, poolIndex); }
