// The PT boat class: construction, activation from the carrier's bay, its network
// state and its small overrides. The tick's water model and collisions are in
// ptboat_water.cpp; the weapons in ptboat_weapons.cpp; the frame update, the bob, the
// bay placement, the explosion and the flag in ptboat_frame.cpp.
#include "game/vehicles/ptboat/ptboat.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "common/world_hash.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"
#include "game/net/object_records.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/bases/flag.h"
#include "game/world/carriers/carrier.h"
#include "game/world/map/complex_grid.h"
#include "game/world/model_instance.h"
#include "game/world/munitions/torpedoes.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/trigger_zones.h"
#include "interface/player.h"

PtBoatClassData g_ptBoatClass;

namespace {

const WorldSettings& Ws() { return g_worldSettings; }
using namespace ptboat_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

// The in-play layouts by torpedoes loaded (0, 1, 2): with the marker, and without it.
constexpr const char* kMarkedLayouts[3] = {"*tt(t)__^>t", "*tt(t)t_^>t", "*tt(t)tt^>t"};
constexpr const char* kPlainLayouts[3] = {"*tt(t)", "*tt(t)t", "*tt(t)tt"};

// The SAM launcher's aim limits relative to the hull: rest straight ahead, turning to
// within 1.1 degrees of the stern either way, resting 3 degrees down, raised up to 48
// degrees and lowered 1 degree.
constexpr AimLimits kSamLimits = {0.0f, -3.12414f, 3.12414f, 0.0523599f, -0.837758f, 0.0174533f};

// The values this class divides by: the speed and turn ranges, the strength, the
// rocket and SAM counts of the gauges, the gun's pitch range, the release time.
void CheckSettings() {
  VEHICLE_SETTING_POSITIVE(obj_ptboat, speed_max);
  VEHICLE_SETTING_POSITIVE(obj_ptboat, turn_max);
  VEHICLE_SETTING_POSITIVE(obj_ptboat, strength);
  VEHICLE_SETTING_POSITIVE(obj_ptboat, rockets);
  VEHICLE_SETTING_POSITIVE(obj_ptboat, sams);
  VEHICLE_SETTING_RANGE(obj_ptboat, gun_pitch_min, gun_pitch_max);
  VEHICLE_SETTING_POSITIVE(obj_carrier, release_time);
}

// The shared data of the class as the settings and the game mode now stand.
void FillClassData() {
  PtBoatClassData& c = g_ptBoatClass;
  FuelRateInit(&c.fuelRate, K().fuel_distance, K().fuel_idle, K().speed_max, 0.5f * K().speed_max);
  const bool noTeams = g_currentGame && (g_currentGame->info.mode & kGameNoTeams);
  c.layouts = noTeams ? kPlainLayouts : kMarkedLayouts;
  PlaceModelPart(&c.markerPart, std::uint32_t(K().model_marker), V(K().loc_marker));
  if (c.tieDistance == 0.0f) c.tieDistance = Vec3Length(V(K().loc_tie_front) - V(K().loc_tie_back));
}

// A part placed by a matrix (rotation and translation).
void SetPartMatrix(ModelPart* part, const Mat34& m) {
  for (int i = 0; i < 9; ++i) part->rot[i] = m[i];
  part->pos[0] = m[9], part->pos[1] = m[10], part->pos[2] = m[11];
}

// Both torpedo parts in their tubes, as the launch scene has them at its start.
void LoadTubes(ModelInstanceOf<6>& h) {
  for (std::uint8_t tube : {1, 2}) {
    ModelPart* part = &h.parts[tube == 1 ? kPtTorpedo1 : kPtTorpedo2];
    Mat34 m;
    TorpedoTubeMatrix(nullptr, &m, 0, tube);
    SetPartMatrix(part, m);
    part->model = std::uint32_t(K().model_torpedo);
  }
}

// The hull rotation with its bow pitched by b (a positive b lowers the bow, as the bob
// step pitches by -bob): up' = up cos b + forward sin b, forward' = forward cos b -
// up sin b.
void PitchHull(Mat34* m, float b) {
  const float c = std::cos(b), s = std::sin(b);
  const Vec3 up = m->Row(1), forward = m->Row(2);
  m->SetRow(1, up * c + forward * s);
  m->SetRow(2, forward * c - up * s);
}

std::uint8_t TurnByte(float turnRate) {
  const float t = K().turn_max;
  return HeldByte(std::trunc((turnRate + t) * 255.0f / (2.0f * t)));
}

}  // namespace

PtBoat::PtBoat(Participant* owner, int index) : Vehicle(owner) {
  CheckSettings();
  FillClassData();
  type = kObjectPtBoat;
  ModelInstanceOf<6>& h = instance.head;
  h.colour = owner ? owner->colour : kNoColour;
  h.team = owner ? owner->team : kNoTeam;
  h.layout = kPtReserveLayout;
  h.flags = 0x12;
  PlaceModelPart(&h.parts[kPtHull], std::uint32_t(K().model_body), {});
  PlaceModelPart(&h.parts[kPtGun], std::uint32_t(K().model_gun), V(K().loc_gun));
  PlaceModelPart(&h.parts[kPtSamBase], std::uint32_t(K().model_sambase), V(K().loc_sambase));
  PlaceModelPart(&h.parts[kPtSamRack], std::uint32_t(K().model_sam), V(K().loc_sam));
  LoadTubes(h);
  // The SAM launcher is set up again at each activation; a copy that replays records
  // before its first activation aims from here.
  GunMountInit(&sam, this, &h.parts[kPtSamBase], K().model_sambase, K().loc_sambase, K().model_sam, K().loc_sam,
               PtBoatLauncherSettings(), &kSamLimits);
  instance.marker = &g_ptBoatClass.markerPart;
  bodyBox = ModelBoxOf(K().model_body);
  poolIndex = std::uint8_t(index);
  h.radius = ModelInstanceRadius(GetInstance());
}

PtBoat::~PtBoat() = default;

PtBoat* AsPtBoat(GameObject* object) {
  return object && object->type == kObjectPtBoat ? dynamic_cast<PtBoat*>(object) : nullptr;
}

void PtBoat::SelectHullPart(std::uint32_t part) {
  std::uint32_t& word = instance.head.parts[kPtHull].model;
  word = (word & 0xFF00FFFFu) | ((part & 0xFFu) << 16);
  bodyBox = ModelBoxOf(ModelHandle(word));
}

const char* PtBoat::PlayLayout() const {
  const char* const* table = g_ptBoatClass.layouts ? g_ptBoatClass.layouts : kMarkedLayouts;
  return table[std::min<int>(torpedoesLoaded, 2)];
}

void PtBoat::PlaceAt(float x, float y, float z) {
  (void)y;
  hull()->SetTranslation({x, TerrainHeight(TerrainBoundMap(), x, z) + 10.0f, z});
}

float PtBoat::GaugeValue(int kind) {
  switch (kind) {
    case 4: return float(hitPoints) / float(K().strength);
    case 8: return float(rockets) / float(K().rockets);
    case 9: return float(sams) / float(K().sams);
    case 15: return float(torpedoesLoaded) * 0.5f;
    default: return Vehicle::GaugeValue(kind);
  }
}

void PtBoat::RefreshReserveLook() {
  const bool left = participant && participant->vehiclesLeft[kCountPtBoat] != 0;
  SelectHullPart(left ? kPtIntactPart : kPtWreckPart);
  instance.head.layout = left ? kPtReserveLayout : kPtWreckLayout;
}

void PtBoat::RemoveFromPlay() {
  sam.MountRelease();
  DropFlag();
  Vehicle::RemoveFromPlay();
}

void PtBoat::RemoveAndForget() {
  if (participant && torpedoesLoaded)
    participant->torpedoes = std::uint8_t(std::min(255, participant->torpedoes + torpedoesLoaded));
  torpedoesLoaded = 0;
  Vehicle::RemoveAndForget();
}

void PtBoat::Detach() {
  const Vec3 release = V(Ws().obj_carrier.ptboat_release);
  const float seconds = float(Ws().obj_carrier.release_time) / 1000.0f;
  velocity = hull()->Row(2) * (Vec3Length(release) / seconds);
  velocity.y = 0.0f;
  speed = K().speed_max;
  Vehicle::Detach();
}

Vehicle* PtBoat::Activate() {
  // A participant that already drives a vehicle is refused before the carrier is
  // asked and before any torpedo leaves the stock.
  if (!participant || participant->currentVehicle) return nullptr;
  GameObject* carrier = participant->carrier;
  if (!carrier || !CarrierRequestBoatRelease(carrier, this)) return nullptr;
  return Launch(carrier);
}

Vehicle* PtBoat::Launch(GameObject* carrier) {
  if (!participant || participant->currentVehicle) return nullptr;
  sitsOn = carrier ? carrier->handle : 0;
  if (carrier) PlaceOnCarrier(carrier);
  ModelInstanceOf<6>& h = instance.head;
  SelectHullPart(kPtIntactPart);
  selfDestroyed = 0;
  h.layout = kPtReserveLayout;

  rockets = std::uint16_t(K().rockets);
  torpedoesLoaded = std::min<std::uint8_t>(2, participant->torpedoes);
  participant->torpedoes = std::uint8_t(participant->torpedoes - torpedoesLoaded);
  sams = K().sams;
  recvAttitude = Quaternion{};

  GunMountInit(&sam, this, &h.parts[kPtSamBase], K().model_sambase, K().loc_sambase, K().model_sam, K().loc_sam,
               PtBoatLauncherSettings(), &kSamLimits);
  LoadTubes(h);

  SetGunPitch(0.0f);
  gunPitchRate = bobAngle = bobPhase = turnRate = 0.0f;
  nextGunTime = nextTorpedoTime = nextRetargetTime = 0;
  targetHandle = 0;
  h.layout = PlayLayout();
  hitPoints = prevHitPoints = K().strength;
  deathTime = -1;
  velocity = Vec3{};
  pendingBits = 0;

  if (IsLocal()) {
    const Mat34& m = *hull();
    SpawnWashPyro(BodyPointToWorld(m, V(K().loc_prop_wash)), K().prop_wash_start_size, K().prop_wash_end_size, 0,
                  this);
    SpawnBoatWakePyro(BodyPointToWorld(m, V(K().loc_wake_min)), 1.0f, this, &bobAngle);
  }
  carriedFlag = nullptr;
  VehicleRestartEngineVoice(this, Ws().sfx.ptboat_motor, h.parts[kPtHull].pos);
  FrameUpdate();
  if (Joystick* device = VehicleInputDevice(this)) JoystickStartRumble(device, kObjectPtBoat);
  return Vehicle::Activate();
}

void PtBoat::WriteState(NetMessageBuffer* buffer) {
  TickRecordAddObject(this);
  if (deathTime >= 0) pendingBits |= kPtSinking;
  const bool torpedo = pendingBits & kPtTorpedoPending;
  std::uint8_t action = std::uint8_t(std::min<int>(torpedoesLoaded, 2));
  action |= std::uint8_t(pendingBits & (kPtGunPending | kPtTorpedoPending | kPtSinking));
  if (carriedFlag) action |= kPtFlagAboard;
  NetWriteU8(buffer, action);
  if (carriedFlag) NetWriteU8(buffer, carriedFlag->GetInstance()->colour);
  PackPosition(buffer, hull()->Translation());
  // The hull as it lies without the bob: every machine bobs its own copy.
  Mat34 level = *hull();
  PitchHull(&level, bobAngle);
  Quaternion q;
  QuaternionFromMatrix(&q, level);
  PackQuaternion(buffer, q);
  NetWriteU8(buffer, TurnByte(turnRate));
  PackVector(buffer, velocity);
  // The pitch the gun reaches over this step, without moving it.
  const float pmin = K().gun_pitch_min, pmax = K().gun_pitch_max;
  const float g = std::clamp(gunPitch + Ws().stepSeconds * gunPitchRate, pmin, pmax);
  NetWriteU8(buffer, HeldByte(std::trunc((g - pmin) * 255.0f / (pmax - pmin))));
  if (torpedo) PackObjectRef(buffer, targetHandle);
}

void PtBoat::ReadState(NetMessageBuffer* buffer, int time) {
  // The whole record first: a short one, or a torpedo count no boat has, changes
  // nothing. The flag's colour byte is there only with its bit.
  const std::uint8_t action = NetReadU8(buffer);
  const std::uint8_t colour = (action & kPtFlagAboard) ? NetReadU8(buffer) : kNoColour;
  Vec3 position;
  UnpackPosition(buffer, &position);
  Quaternion orientation;
  UnpackQuaternion(buffer, &orientation);
  const std::uint8_t turnByte = NetReadU8(buffer);
  Vec3 v;
  UnpackVector(buffer, &v);
  const std::uint8_t gunByte = NetReadU8(buffer);
  const ObjectHandle target = (action & kPtTorpedoPending) ? UnpackObjectRef(buffer) : 0;
  if (NetBufferFailed(buffer) || (action & kPtTorpedoBits) > 2) {
    VehicleStateRecordFailed(buffer, this);
    return;
  }

  bool restarted = false;
  if (!activeLink.linked() || ((pendingBits & kPtSinking) && !(action & kPtSinking))) {
    // A new life on the sender.
    restarted = VehicleStartRecordedLife(this);
  }
  sitsOn = 0;
  // The shots the previous record left pending leave first, from its gun pitch and
  // toward its target.
  FirePending(true);
  pendingBits = action;
  if (action & kPtFlagAboard) {
    if (carriedFlag && carriedFlag->GetInstance()->colour != colour) DropFlag();
    if (!carriedFlag)
      if (Flag* flag = FlagPlaceForTeam(hull()->Translation(), colour)) AttachFlag(flag);
  } else if (carriedFlag) {
    DropFlag();
  }

  recvTime = time;
  torpedoesLoaded = action & kPtTorpedoBits;
  recvPosition = position;
  recvAttitude = orientation;
  const float turnMax = K().turn_max;
  turnRate = -turnMax + 2.0f * turnMax * float(turnByte) / 255.0f;
  recvVelocity = v;
  const float pmin = K().gun_pitch_min, pmax = K().gun_pitch_max;
  netGunPitch = pmin + (pmax - pmin) * float(gunByte) / 255.0f;
  targetHandle = target;

  const Vec3 expected = recvPosition + recvVelocity * (float(Now() - recvTime) / 1000.0f);
  if (restarted || Vec3Length(expected - hull()->Translation()) > 48.0f) {
    MatrixFromQuaternion(hull(), recvAttitude);
    hull()->SetTranslation(expected);
  }
  // A sinking boat is seen sinking through its positions; it does not explode here.
}

void PtBoat::ApplyState() {
  const WorldSettings& ws = Ws();
  const std::int32_t now = Now();
  const float rate = ws.stepRate;
  ComplexesMarkSeen(hull()->Translation(), instance.head.team, VehicleRosterSightRadiusSq());
  // The SAM launcher defends the copy too.
  if (now > nextRetargetTime) {
    sam.MountChooseTarget(nullptr, nullptr);
    nextRetargetTime = now + K().retarget_time + 200;
  }
  sam.MountTryFire();
  // The sender fires a tick after it sent the pending shot: a record of this tick
  // leaves it to the next record (ReadState), one that is a tick old or more fires it
  // here.
  if (recvTime + std::int32_t(ws.tickMs) <= now) FirePending(true);

  const float ahead = float(now + std::int32_t(ws.tickMs) - recvTime) / 1000.0f;
  const Vec3 target = recvPosition + recvVelocity * ahead;
  velocity = (target - hull()->Translation()) * rate;
  float g = gunPitch;
  ApproachValue(&g, netGunPitch, K().gun_pitch_speed, ahead);
  gunPitchRate = (g - gunPitch) * rate;

  const Vec3 at = hull()->Translation();
  MatrixFromQuaternion(hull(), recvAttitude);
  hull()->SetTranslation(at);
  PitchHull(hull(), -bobAngle);
  MatrixRotateYaw(hull(), float(now - recvTime) / 1000.0f * turnRate);
  TriggerZonesTest(at, instance.head.radius, this, std::fabs(speed) < 0.1f ? 0x25 : 0x15);
}

void PtBoatStateHash(WorldHash& h, GameObject* object) {
  PtBoat* b = AsPtBoat(object);
  if (!b) return;
  h.U8(b->pendingBits);
  h.U32(b->instance.head.parts[kPtHull].model);
  h.Bytes(b->instance.head.parts[kPtGun].rot, sizeof b->instance.head.parts[kPtGun].rot);
  h.F32(b->sam.yaw);
  h.F32(b->sam.pitch);
  h.U32(b->sam.target);
  h.U32(b->sam.fireCountdown);
  h.U8(b->sam.barrel);
  h.U8(b->sam.onTarget);
  h.I32(b->nextRetargetTime);
  for (float f : {b->bobAngle, b->bobPhase, b->gunPitch, b->gunPitchRate, b->turnRate, b->netGunPitch}) h.F32(f);
  h.U8(b->sams);
  h.U8(b->torpedoesLoaded);
  h.U32(b->rockets);
  h.I32(b->nextGunTime);
  h.I32(b->nextTorpedoTime);
  HashReceivedMotion(h, *b);
  h.U32(b->carriedFlag ? b->carriedFlag->handle : 0);
}

Vehicle* NewPtBoat(Participant* participant, int poolIndex) {
  return new (std::nothrow) PtBoat(participant, poolIndex);
}
