// The helicopter class: construction, activation on the carrier lift, its small
// overrides and its network state. The tick and the frame update are in
// heli_tick.cpp, the weapons and the explosion in heli_weapons.cpp.
#include "game/vehicles/heli/heli.h"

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
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/world/map/complex_grid.h"
#include "game/world/model_instance.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"

// One copy for all helicopters. Each instance keeps a pointer to markerPart, so this must outlive
// them, and refilling it in a constructor also changes the marker of helicopters that already
// exist.
HeliClassData g_heliClass;

// Four points lie on the centre line (x is 0) and the other six form three pairs mirrored in x.
// The order matters: ContactPoint reports the first one that touches.
const Vec3 HeliContactPoints[kHeliContactPointCount] = {
    {0.0f, -1.2555f, 4.1941f},  {2.5468f, -1.7899f, 0.92693f}, {-2.5468f, -1.7899f, 0.92693f},
    {0.0f, 2.3767f, -7.323f},   {0.0f, -0.6609f, -5.4216f},    {0.0f, 2.0f, 5.5f},
    {-5.2f, 2.0f, 1.7f},        {5.2f, 2.0f, 1.7f},            {-3.23f, 2.0f, -4.45f},
    {3.23f, 2.0f, -4.45f},
};

namespace {

using namespace heli_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

// The values this class divides by or maps records over: the speed, the strength, the
// ammunition of the gauges, the rate ranges of the record, the take-off time.
void CheckSettings() {
  VEHICLE_SETTING_POSITIVE(obj_heli, speed_max);
  VEHICLE_SETTING_POSITIVE(obj_heli, speed_accel);
  VEHICLE_SETTING_POSITIVE(obj_heli, strength);
  VEHICLE_SETTING_POSITIVE(obj_heli, rockets);
  VEHICLE_SETTING_POSITIVE(obj_heli, bullets);
  VEHICLE_SETTING_POSITIVE(obj_heli, pitch_max);
  VEHICLE_SETTING_POSITIVE(obj_heli, turn_max);
  VEHICLE_SETTING_POSITIVE(obj_heli, roll_max);
  VEHICLE_SETTING_POSITIVE(obj_heli, max_altitude);
  VEHICLE_SETTING_POSITIVE(obj_heli, blade_spin_speed);
  VEHICLE_SETTING_POSITIVE(obj_heli, blade_spinup_time);
  VEHICLE_SETTING_POSITIVE(obj_heli, takeoff_interval);
}

// The shared data as the settings and the game mode now stand. The helicopter has no
// idle use: its fuel goes by the distance flown alone.
void FillClassData() {
  HeliClassData& c = g_heliClass;
  c.worldUp = {0.0f, 1.0f, 0.0f};
  FuelRateInit(&c.fuelRate, K().fuel_distance, 0, K().speed_max, 0.5f * K().speed_max);
  // With no current game the test is false and the marked layout is chosen.
  const bool noTeams = g_currentGame && (g_currentGame->info.mode & kGameNoTeams);
  c.layout = noTeams ? kHeliLayoutPlain : kHeliLayoutMarked;
  PlaceModelPart(&c.markerPart, std::uint32_t(K().model_marker), V(K().loc_marker));
  c.missileMidpoint = (V(K().loc_missile_pt1) + V(K().loc_missile_pt2)) * 0.5f;
}

// WriteState and ReadState both use these ranges, so the two machines need equal pitch, turn and
// roll maxima for the rates to come out as they were sent.
AircraftRateRanges RateRanges() { return {K().pitch_max, K().turn_max, K().roll_max}; }

}  // namespace

// body is a view of the drawable's own body part and not a second matrix: moving one moves the
// other. It points into this object, so a copied Heli would still move the original.
Heli::Heli(Participant* owner, int index) : body(reinterpret_cast<Mat34*>(instance.head.parts[kHeliBody].rot)) {
  participant = owner;
  // Runs before anything reads K(), because it may overwrite settings that FillClassData and the
  // lines below use.
  CheckSettings();
  FillClassData();
  type = kObjectHeli;
  poolIndex = std::uint8_t(index);
  ModelInstanceOf<3>& h = instance.head;
  h.colour = owner ? owner->colour : kNoColour;
  h.team = owner ? owner->team : kNoTeam;
  h.layout = g_heliClass.layout;
  h.flags = 0x10;
  PlaceModelPart(&h.parts[kHeliBody], std::uint32_t(K().model_body), {});
  PlaceModelPart(&h.parts[kHeliRotor], std::uint32_t(K().model_blade), V(K().loc_blade));
  PlaceModelPart(&h.parts[kHeliTailRotor], std::uint32_t(K().model_backblade), V(K().loc_backblade));
  instance.marker = &g_heliClass.markerPart;
  // Measured from the instance, so the parts, the layout and the marker are set first.
  h.radius = ModelInstanceRadius(GetInstance());
  bodyBox = ModelBoxOf(K().model_body);
  MachineGunBurstInit(&gun);
}

Heli::~Heli() { MachineGunBurstFree(&gun); }

// The type number is a cheap first filter; dynamic_cast then gives null if the object is not
// really a Heli.
Heli* AsHeli(GameObject* object) {
  return object && object->type == kObjectHeli ? dynamic_cast<Heli*>(object) : nullptr;
}

void Heli::RemoveFromPlay() {
  MachineGunBurstStop(&gun);
  Aircraft::RemoveFromPlay();
}

// The height passed in is ignored: the origin goes on the terrain at x and z.
void Heli::PlaceAt(float x, float y, float z) {
  (void)y;
  body->SetTranslation({x, TerrainHeight(TerrainBoundMap(), x, z), z});
}

// The part number sits in bits 16 to 23 of the model word and the other bits are kept: part 3
// turns 0x00001234 into 0x00031234. BodyPart reads it back.
void Heli::SelectBodyPart(std::uint32_t part) {
  std::uint32_t& word = instance.head.parts[kHeliBody].model;
  word = (word & 0xFF00FFFFu) | ((part & 0xFFu) << 16);
}

// The divisors were made positive by CheckSettings. The casts avoid integer division: 50 hit
// points of 200 give 0.25, not 0. Height is capped at 1 but has no lower limit.
float Heli::GaugeValue(int kind) {
  switch (kind) {
    case 2: return std::min(body->Translation().y / K().max_altitude, 1.0f);
    // The second height of the aircraft gauges: nothing writes it on a helicopter.
    case 3: return 0.0f;
    case 4: return float(hitPoints) / float(K().strength);
    case 7: return float(bullets) / float(K().bullets);
    case 8: return float(rockets) / float(K().rockets);
    default: return Aircraft::GaugeValue(kind);
  }
}

void Heli::RefreshReserveLook() {
  // A helicopter without a participant counts as having none left and shows the wreck.
  const bool left = participant && participant->vehiclesLeft[kCountHeli] != 0;
  SelectBodyPart(left ? kHeliIntactPart : kHeliWreckPart);
  instance.head.layout = left ? g_heliClass.layout : kHeliWreckLayout;
}

Vehicle* Heli::Activate() {
  // Refused before the carrier is asked, so that no carrier raises a helicopter that
  // would never enter play.
  if (!participant || participant->currentVehicle) return nullptr;
  GameObject* carrier = participant->carrier;
  if (!carrier || !g_carrierServices.requestLaunch(carrier, this)) return nullptr;
  return Launch(carrier);
}

Vehicle* Heli::Launch(GameObject* carrier) {
  // Tested again because Launch is public and can be reached without Activate.
  if (!participant || participant->currentVehicle) return nullptr;
  sitsOn = carrier ? carrier->handle : 0;
  selfDestroyed = 0;
  // Without a carrier the body stays where it was. Either way it is then raised by BottomOffset,
  // so a second call without a new lift frame would raise it twice.
  if (carrier) g_carrierServices.liftFrame(carrier, body);
  Vec3 at = body->Translation();
  at.y += BottomOffset();
  body->SetTranslation(at);

  // The object is used again for later lives, so a field left out of this block would carry its
  // old value into the next one.
  pendingBits = 0;
  takeoffCountdown = 0;
  rotorSpin = 0.0f;
  rotorSpinTarget = K().blade_spin_speed;
  rotorAngle = tailRotorAngle = 0.0f;
  velocity = climbVelocity = slipVelocity = travelVelocity = Vec3{};
  hitPoints = K().strength;
  prevHitPoints = 0;
  turnRate = twistRate = pitchRate = rollRate = 0.0f;
  climbSpeed = slipSpeed = bankTarget = prevThrottle = flare = 0.0f;
  flareMode = 0;
  speed = 0.0f;
  // Must be negative: WriteState takes any time from 0 up as dying.
  deathTime = -1;
  rockets = K().rockets;
  bullets = K().bullets;
  nextRocketTime = 0;
  exhaustScale = 0.0f;
  recvAttitude = Quaternion{};
  MachineGunBurstStart(&gun, this, V(K().loc_gun_pt), K().machine_gun_range, K().machine_gun_speed,
                       std::int8_t(K().machine_gun_damage));

  // Both flames keep the address of exhaustScale, which was set to 0 above, so they start at zero
  // scale.
  for (const Vec3& local : {V(K().loc_exhaust_left), V(K().loc_exhaust_right)})
    SpawnExhaustPyro(BodyPointToWorld(*body, local), 0.5f, this, &exhaustScale);
  SelectBodyPart(kHeliIntactPart);
  instance.head.layout = g_heliClass.layout;
  bodyBox = ModelBoxOf(K().model_body);

  VehicleRestartEngineVoice(this, g_worldSettings.sfx.heli_motor, instance.head.parts[kHeliBody].pos);
  if (Joystick* device = VehicleInputDevice(this)) JoystickStartRumble(device, kObjectHeli);
  return Aircraft::Activate();
}

void Heli::WriteState(NetMessageBuffer* buffer) {
  // The bit is only ever added here; Launch clears it for the next life.
  if (deathTime >= 0) pendingBits |= kHeliDying;
  TickRecordAddObject(this);
  NetWriteU8(buffer, std::uint8_t(pendingBits & kHeliActionBits));
  PackAircraftMotion(buffer, *body, pitchRate, turnRate, rollRate, RateRanges(), velocity);
}

void Heli::ReadState(NetMessageBuffer* buffer, int time) {
  // The whole record first: a short one changes nothing.
  const std::uint8_t bits = NetReadU8(buffer) & kHeliActionBits;
  AircraftMotionRecord motion;
  motion.Unpack(buffer);
  // One test after all the reads covers the whole record, since no field has been changed yet.
  if (NetBufferFailed(buffer)) {
    VehicleStateRecordFailed(buffer, this);
    return;
  }

  bool restarted = false;
  // Dying set in the last record and clear in this one means the sender has started again, even if
  // this machine still has the old life in play.
  if (!activeLink.linked() || ((pendingBits & kHeliDying) && !(bits & kHeliDying))) {
    // A new life on the sender.
    restarted = VehicleStartRecordedLife(this);
  }
  recvTime = time;
  sitsOn = 0;
  // pendingBits still holds the previous record here, so the explosion comes once, on the change,
  // and not again with each later dying record. This must stay ahead of the assignment below.
  if (!(pendingBits & kHeliDying) && (bits & kHeliDying)) Explode();
  // The shots of the previous record, then this record's bits wait for their turn.
  ActOnBits(pendingBits);
  pendingBits = bits;
  KeepRecordMotion(motion, RateRanges(), &pitchRate, &turnRate, &rollRate);

  // Carries the received position forward by the record's age: 200 ms at 30 units a second adds 6
  // units. A gap above 48 units, or a new life, is closed by a jump; a smaller one is left to the
  // velocity that ApplyState sets.
  const Vec3 expected = recvPosition + recvVelocity * (float(Now() - recvTime) / 1000.0f);
  if (restarted || Vec3Length(expected - body->Translation()) > 48.0f) {
    MatrixFromQuaternion(body, recvAttitude);
    body->SetTranslation(expected);
  }
}

void Heli::ApplyState() {
  const WorldSettings& ws = g_worldSettings;
  const std::int32_t now = Now();
  ComplexesMarkSeen(body->Translation(), instance.head.team, VehicleRosterSightRadiusSq());
  // A full tick has passed since the record, so its actions are due now. The shot bits are then
  // cleared so that the next ReadState does not fire them again, while the dying bit stays for its
  // comparison.
  if (recvTime + std::int32_t(ws.tickMs) <= now) {
    ActOnBits(pendingBits);
    pendingBits &= std::uint8_t(~(kHeliRocketPending | kHeliGunFiring));
  }
  // Aims at where the sender should be one tick from now and picks the velocity that covers the
  // gap in one step: with a stepRate of 20, a gap of 2 units gives 40 units a second.
  const float ahead = float(now + std::int32_t(ws.tickMs) - recvTime) / 1000.0f;
  const Vec3 target = recvPosition + recvVelocity * ahead;
  velocity = (target - body->Translation()) * ws.stepRate;

  const float age = float(now - recvTime) / 1000.0f;
  // The position is saved and put back around the attitude change, so this part alters orientation
  // alone. Turning starts from the received attitude each time, so errors do not add up: 0.1 s at
  // a turn rate of 0.5 gives 0.05.
  const Vec3 at = body->Translation();
  MatrixFromQuaternion(body, recvAttitude);
  body->SetTranslation(at);
  RotateRowsYZ(body, age * pitchRate);
  RotateRowsXY(body, age * rollRate);
  MatrixRotateYaw(body, age * turnRate);
}

// Traces compare only if both runs hash the same fields in the same order, so adding or moving one
// here changes the hash.
void HeliStateHash(WorldHash& h, GameObject* object) {
  Heli* c = AsHeli(object);
  if (!c) return;
  h.U8(c->pendingBits);
  h.U32(c->instance.head.parts[kHeliBody].model);
  for (float f : {c->rotorSpin, c->rotorSpinTarget, c->turnRate, c->twistRate, c->pitchRate, c->rollRate,
                  c->rotorAngle, c->tailRotorAngle, c->climbSpeed, c->slipSpeed, c->bankTarget, c->prevThrottle,
                  c->flare, c->exhaustScale})
    h.F32(f);
  for (const Vec3* w : {&c->climbVelocity, &c->slipVelocity, &c->travelVelocity, &c->recvVelocity, &c->recvPosition}) {
    h.F32(w->x);
    h.F32(w->y);
    h.F32(w->z);
  }
  h.I32(c->flareMode);
  // Going through uint16 first stops sign extension: -1 is hashed as 0xFFFF, not 0xFFFFFFFF.
  h.U32(std::uint32_t(std::uint16_t(c->rockets)));
  h.U32(std::uint32_t(std::uint16_t(c->bullets)));
  h.I32(c->nextRocketTime);
  h.I32(c->takeoffCountdown);
  h.I32(c->gun.nextShotTime);
  HashReceivedAttitude(h, c->recvAttitude);
  h.I32(c->recvTime);
}

// Gives null when memory runs out, so the caller has to test the result.
Vehicle* NewHeli(Participant* participant, int poolIndex) { return new (std::nothrow) Heli(participant, poolIndex); }
