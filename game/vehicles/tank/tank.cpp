// The tank class: construction, activation from the bunker lift, the order of its
// tick, its network state and its small overrides. The gun, the shots, the frame
// update and the dying sequence are in tank_gun.cpp.
#include "game/vehicles/tank/tank.h"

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

// Carries a tank from the bunker lift to its dying states, both on the machine that simulates it
// and on those that follow it. The simulating side turns the participant's input into drive,
// damage and a pending fire bit in TickUpdate, and WriteState packs the result. A following side
// stores the unpacked values in ReadState, and ApplyState steers towards them. Both sides use the
// pending bit, the gun pitch and the state number, where values below 10 mean alive. ReadState
// must take the fields in the order WriteState sends them. The class data here is shared and is
// filled before a tank takes its layout from it.
TankClassData g_tankClass;

namespace {

const WorldSettings& Ws() { return g_worldSettings; }
using namespace tank_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

// The roster flag bit that an activation of a tank clears.
constexpr std::uint32_t kRosterFlagTankActivated = 0x80000;

// The values this class divides by: the turn range of the yaw byte, the strength and
// the shell count of the gauges, the gun's pitch range.
void CheckSettings() {
  VEHICLE_SETTING_POSITIVE(obj_tank, turn_max);
  VEHICLE_SETTING_POSITIVE(obj_tank, strength);
  VEHICLE_SETTING_POSITIVE(obj_tank, max_shells);
  VEHICLE_SETTING_RANGE(obj_tank, gun_pitch_min, gun_pitch_max);
}

// The shared data of the class as the settings and the game mode now stand.
void FillClassData() {
  TankClassData& c = g_tankClass;
  c.Fill(*TankDriveParams(), K().model_marker, K().loc_marker);
  c.gunMidpoint = (V(K().loc_gun_pt1) + V(K().loc_gun_pt2)) * 0.5f;
}

}  // namespace

// The base class gets the body part's own rotation, viewed as a Mat34, so the matrix that moves
// the tank is the same memory the instance is drawn from. Only the address is taken, since
// instance is constructed after the base.
Tank::Tank(Participant* owner, int index)
    : GroundVehicle(reinterpret_cast<Mat34*>(instance.head.parts[kTankBody].rot), TankDriveParams()) {
  participant = owner;
  tracks = &body;
  CheckSettings();
  FillClassData();
  type = kObjectTank;
  ModelInstanceOf<3>& h = instance.head;
  h.colour = owner ? owner->colour : kNoColour;
  h.team = owner ? owner->team : kNoTeam;
  h.layout = g_tankClass.layout;
  h.flags = 0x12;
  PlaceModelPart(&h.parts[kTankBody], std::uint32_t(K().model_body), {});
  PlaceModelPart(&h.parts[kTankTurret], std::uint32_t(K().model_turret), V(K().loc_turret));
  PlaceModelPart(&h.parts[kTankGun], std::uint32_t(K().model_gun), V(K().loc_gun));
  instance.marker = &g_tankClass.markerPart;
  bodyBox = ModelBoxOf(K().model_body);
  poolIndex = std::uint8_t(index);
  h.radius = ModelInstanceRadius(GetInstance());
  wheelOffset = K().wheel_offset;
  // The drive scale comes from the height of the jeep's wheel model.
  TakeWheelDiameterOf(Ws().obj_jeep.model_wheel, 1, "obj_jeep.model_wheel");
  box = BoxGrownToHold(bodyBox, ModelBoxOf(K().model_turret), V(K().loc_turret));
  TrackedBodySetUp(&body, &kTankTracks, K().base_min_x, K().base_max_x, K().base_min_z, K().base_max_z,
                   K().wheel_offset, ModelBoxOf(Ws().obj_jeep.model_wheel));
  GroundDriveReset();
}

Tank::~Tank() = default;

// The type number alone is not enough: a ReservedVehicle can carry the tank's type without being a
// Tank, and the dynamic_cast turns that case into null.
Tank* AsTank(GameObject* object) {
  return object && object->type == kObjectTank ? dynamic_cast<Tank*>(object) : nullptr;
}

Mat34* Tank::GetMatrix() { return bodyMatrix; }

float Tank::BottomOffset() { return GameObject::BottomOffset() + K().off_ground_adjustment; }

// The factor is 1 / 9.8, which turns a weight into a mass: a weight of 9800 gives about 1000.
float Tank::VehicleMass() { return K().weight * 0.10204082f; }

void Tank::PlaceAt(float x, float y, float z) {
  (void)y;
  bodyMatrix->SetTranslation({x, TerrainHeight(TerrainBoundMap(), x, z) + 10.0f, z});
}

void Tank::SelectBodyPart(std::uint32_t part) {
  std::uint32_t& word = instance.head.parts[kTankBody].model;
  // Only bits 16 to 23 change, so the model number below them and the track frames above survive:
  // 0x05000012 with part 1 becomes 0x05010012.
  word = (word & 0xFF00FFFFu) | ((part & 0xFFu) << 16);
}

float Tank::GaugeValue(int kind) {
  if (kind == 4) return float(hitPoints) / float(K().strength);
  if (kind == 6) return float(shells) / float(K().max_shells);
  return GroundVehicle::GaugeValue(kind);
}

int Tank::Rearm(float seconds, int) {
  const int max = K().max_shells;
  if (shells >= max) return 0;
  const float add = float(Ws().ammo.shell_speed) * seconds;
  // The comparison is made in float before the cast, so a large refill cannot overflow the 16-bit
  // count. With a maximum of 10 and 7 shells left, an add of 4 fills to 10 and an add of 2 gives
  // 9.
  if (add > 0.0f) shells = std::int16_t(add >= float(max - shells) ? max : shells + int(add));
  return 1;
}

void Tank::RefreshReserveLook() {
  const bool left = participant && participant->vehiclesLeft[kCountTank] != 0;
  SelectBodyPart(left ? kTankIntactPart : kTankWreckPart);
  instance.head.layout = left ? g_tankClass.layout : kTankWreckLayout;
}

void Tank::ReadForChaseCamera(ChaseReadings* out) {
  out->gunPitch = gunPitch;
  out->groundContact = contactFraction;
}

Vehicle* Tank::Launch(GameObject* bunker) {
  if (!BeginLaunch(bunker)) return nullptr;
  RosterClearFlags(instance.head.colour, kRosterFlagTankActivated);

  ModelInstanceOf<3>& h = instance.head;
  // Sets the plain body model again, which drops the wreck part that WreckLook may have selected
  // in the last life; the boxes and the layout are restored further down for the same reason.
  PlaceModelPart(&h.parts[kTankBody], std::uint32_t(K().model_body), {});
  PlaceOnLift(bunker, BottomOffset());

  StartTrackedLife(K().strength);
  treadPhase[0] = treadPhase[1] = 0.0f;

  bodyBox = ModelBoxOf(K().model_body);
  box = BoxGrownToHold(bodyBox, ModelBoxOf(K().model_turret), V(K().loc_turret));
  h.layout = g_tankClass.layout;

  gunPitch = gunPitchRate = 0.0f;
  nextFireTime = 0;
  lastAimTime = Now();
  SetGunRotation();
  shells = K().max_shells;

  SpawnLaunchTrails({V(K().loc_dust_l), V(K().loc_dust_r)}, V(K().loc_wake), K().dust_scale, K().wake_start_size,
                    K().wake_end_size);
  return EnterPlayFromLift(Ws().sfx.tank_tread, h.parts[kTankBody].pos, kObjectTank);
}

void Tank::TickUpdate() {
  const WorldSettings& ws = Ws();
  const float dt = ws.stepSeconds;
  const std::int32_t now = Now();
  Participant* p = participant;
  const ParticipantInput input = p ? p->input : ParticipantInput{};

  if (engineVoice) engineVoice->SoundSetPitch(engineRpm);
  ComplexesMarkSeen(bodyMatrix->Translation(), instance.head.team, VehicleRosterSightRadiusSq());
  // A network game fires the shot of the last tick from the pitch its record carries.
  if (g_netGame && (pendingBits & kTankFirePending)) {
    // The byte the record carries, by the same rule as its writer.
    const float range = K().gun_pitch_max - K().gun_pitch_min;
    const float n = float(NetRangeField(gunPitch, K().gun_pitch_min, K().gun_pitch_max, kNetRange8Steps));
    // The shot takes the pitch after the rounding that the receivers see, so the shells fly the
    // same way on both sides. A byte of 51 gives 51 / 255, or 0.2 of the range above the minimum.
    gunPitch = K().gun_pitch_min + n * (1.0f / 255.0f) * range;
    FireShells();
  }

  // Stays true when ReturnToBunker takes the tick, so a returning tank is still tested against the
  // trigger zones, while one that sits on an object is not.
  bool zones = true;
  if (ObjectByHandle(sitsOn)) {
    zones = false;
  } else if (!ReturnToBunker()) {
    if (state < 10) {
      GunControl();
      GroundDriveStep(input.throttle, input.x);
      if (contactFraction > 0.5f) ApproachValue(&yawRate, driveParams->turn_max * input.x, driveParams->turn_accel, dt);
      TrackPhysicsStep(this);
      const bool freeFuel = (p && p->godMode) || (g_currentGame && g_currentGame->unlimitedFuel);
      if (IsLocal() && !freeFuel) {
        fuel -= FuelUseDrive(&g_tankClass.fuelRate, input.throttle);
        if (fuel < 0.0f) {
          outOfFuel = 1;
          selfDestroyed = 1;
          // One point more than the tank has left, so that the death check below can act in this
          // same tick.
          TakeDamage(hitPoints + 1, 0, nullptr);
        }
      }
      // A negative deathTime marks a tank not yet dying, which keeps the state from being chosen
      // twice. prevHitPoints still holds the last tick's value, so the difference is the loss
      // since then: with major_explosion_points at 50, a fall from 40 to -30 is 70 and gives state
      // 30.
      if (hitPoints <= 0 && deathTime < 0) {
        deathTime = now;
        state = prevHitPoints - hitPoints <= K().major_explosion_points ? 20 : 30;
      } else {
        prevHitPoints = hitPoints;
      }
    }
    if (state >= 10) TankMotionStep();
    if (state < 10 && nextFireTime <= now && (input.fireBits & 3u)) {
      if (shells > 0)
        pendingBits |= kTankFirePending;
      else
        nextFireTime = VehicleAmmoClick(this);
    }
  }
  // The tank may have left play in its dying step.
  if (zones && activeLink.linked())
    TriggerZonesTest(bodyMatrix->Translation(), instance.head.radius, this,
                     std::fabs(speed) < 0.1f ? 0x65 : 0x55);
  // Outside a network game the shot leaves in the tick that asked for it. In one the bit stays set
  // for WriteState to send, and the shot waits for the start of the next tick.
  if (!g_netGame && (pendingBits & kTankFirePending)) FireShells();
}

void Tank::WriteState(NetMessageBuffer* buffer) {
  TickRecordAddObject(this);
  const float turnMax = driveParams->turn_max;
  NetWriteU8(buffer, state);
  PackPosition(buffer, bodyMatrix->Translation());
  Quaternion q;
  QuaternionFromMatrix(&q, *bodyMatrix);
  PackQuaternion(buffer, q);
  // Held to the byte: a turn rate beyond the range is sent as its end.
  NetWriteU8(buffer, HeldByte(std::trunc((yawRate + turnMax) * 255.0f / (2.0f * turnMax))));
  PackVector(buffer, velocity);
  NetWriteU8(buffer, (pendingBits & kTankFirePending) ? 1 : 0);
  PackRange8(buffer, gunPitch + gunPitchRate * Ws().stepSeconds, K().gun_pitch_min, K().gun_pitch_max);
}

void Tank::ReadState(NetMessageBuffer* buffer, int time) {
  const std::uint8_t s = NetReadU8(buffer);
  Vec3 position;
  UnpackPosition(buffer, &position);
  Quaternion attitude;
  UnpackQuaternion(buffer, &attitude);
  const std::uint8_t yawByte = NetReadU8(buffer);
  Vec3 v;
  UnpackVector(buffer, &v);
  const std::uint8_t fire = NetReadU8(buffer);
  const std::uint32_t pitchByte = UnpackRange8(buffer);
  // A short record, or a state byte no tank has, changes nothing.
  if (NetBufferFailed(buffer) || !IsTrackedStateByte(s)) {
    VehicleStateRecordFailed(buffer, this);
    return;
  }

  const bool restarted = BeginRecord(s, time);
  // A shot still waiting from the record before goes out now, at that record's pitch. This has to
  // come before recvGunPitch is overwritten, or the shot would take the new aim, and before the
  // new fire flag is set, or two shots would merge into one.
  if (pendingBits & kTankFirePending) {
    gunPitch = recvGunPitch;
    FireShells();
  }
  const float turnMax = driveParams->turn_max;
  const float range = K().gun_pitch_max - K().gun_pitch_min;
  yawRate = float(yawByte) * (2.0f * turnMax) * (1.0f / 255.0f) - turnMax;
  if (fire) pendingBits |= kTankFirePending;
  recvGunPitch = float(pitchByte) * (1.0f / 255.0f) * range + K().gun_pitch_min;
  EndRecord(position, attitude, v, K().net_dist, restarted);
}

void Tank::ApplyState() {
  const WorldSettings& ws = Ws();
  const float rate = ws.stepRate;
  const std::int32_t now = Now();
  ComplexesMarkSeen(bodyMatrix->Translation(), instance.head.team, VehicleRosterSightRadiusSq());

  // age is how old the record is now, and tNext how old it will be at the next tick. For a record
  // 50 ms old and a tick of 100 ms they are 0.05 and 0.15, so the target lies 0.15 s along the
  // received velocity.
  const float age = float(now - recvTime) / 1000.0f;
  const float tNext = float(now + std::int32_t(ws.tickMs) - recvTime) / 1000.0f;
  const Vec3 target = recvPosition + recvVelocity * tNext;

  if (state < 10) {
    // The shot is held for a full tick after its record, as on the simulating side, where it
    // leaves at the start of the next tick; ReadState fires it if a newer record comes first.
    if (recvTime + std::int32_t(ws.tickMs) <= now && (pendingBits & kTankFirePending)) {
      gunPitch = recvGunPitch;
      FireShells();
    }
    float pitch = gunPitch;
    // Works on a copy: gunPitch itself is moved by FrameUpdate at the rate set below, so the gun
    // glides to the received pitch instead of jumping.
    ApproachValue(&pitch, recvGunPitch, K().gun_pitch_speed, tNext);
    pitch = std::clamp(pitch, K().gun_pitch_min, K().gun_pitch_max);
    gunPitchRate = (pitch - gunPitch) * rate;
    FollowRecordTracked(target, age);
    return;
  }
  FollowRecordDying(target, age);
  TankMotionStep();
}

void TankStateHash(WorldHash& h, GameObject* object) {
  Tank* t = AsTank(object);
  if (!t) return;
  h.U8(t->state);
  h.U8(t->pendingBits);
  // This word also holds the selected part and the track frames, so the hash covers the tank's
  // look as well as its motion.
  h.U32(t->instance.head.parts[kTankBody].model);
  h.F32(t->treadPhase[0]);
  h.F32(t->treadPhase[1]);
  h.F32(t->gunPitch);
  h.F32(t->gunPitchRate);
  h.I32(t->nextFireTime);
  h.I32(t->lastAimTime);
  h.I32(t->shells);
  HashReceivedMotion(h, *t);
  h.F32(t->recvGunPitch);
}

// Gives null when memory runs out instead of throwing, so a caller has to check the result.
Vehicle* NewTank(Participant* participant, int poolIndex) { return new (std::nothrow) Tank(participant, poolIndex); }
