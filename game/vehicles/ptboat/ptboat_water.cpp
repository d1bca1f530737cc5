// The PT boat's tick: the order of its steps, the water model (a thrust value
// against quadratic drag along and across the heading, a turn rate, the stop before
// the shore), the weapon triggers, the carrier taking it back, the collisions with
// the carrier, buildings, wrecks and enemy vehicles, the fuel and the sinking.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/world/ground/ground.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/players/strategy.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/ptboat/ptboat.h"
#include "game/world/carriers/carrier.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/game_object.h"
#include "game/world/map/complex_grid.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/trigger_zones.h"
#include "interface/player.h"

namespace {

using namespace ptboat_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

constexpr const char* kEffectSet = "objfxstr_ptboat";


bool IsComputerPlayers(const Vehicle& v) {
  return g_computerPlayer && v.participant && g_computerPlayer->participant == v.participant;
}

// The fire-button bits: button n held (bit 2n) or changed (bit 2n + 1).
constexpr std::uint32_t kGunButton = 0x03, kTorpedoButton = 0x0C, kFlagButton = 0xC0;

// Water under the surface kinds 3 and 4.
bool IsWater(std::uint8_t kind) { return kind == 3 || kind == 4; }

int Trunc(float v) { return v > 0.0f ? int(std::min(v, 1.0e9f)) : 0; }

}  // namespace

void PtBoat::StartSinking() {
  if (engineVoice) engineVoice->SoundStop();
  ObjectEffectStringsBind(this, kEffectSet);
  SpawnWaterPyro(hull()->Translation(), K().whirlpool_radius, K().whirlpool_rate, K().whirlpool_duration, this);
  deathTime = Now();
}

void PtBoat::SinkIfDead() {
  if (hitPoints <= 0 && deathTime < 0) StartSinking();
}

void PtBoat::TickUpdate() {
  const WorldSettings& ws = g_worldSettings;
  const float dt = ws.stepSeconds;
  const std::int32_t now = Now();
  Participant* p = participant;
  const ParticipantInput input = p ? p->input : ParticipantInput{};
  Mat34& m = *hull();

  ComplexesMarkSeen(m.Translation(), instance.head.team, VehicleRosterSightRadiusSq());
  // A network game fires the shots of the last tick now, after their record went.
  if (g_netGame) FirePending();
  Joystick* device = VehicleInputDevice(this);

  if (ObjectByHandle(sitsOn)) {
    // In the carrier's bay.
    if (deathTime < 0 && engineVoice) engineVoice->SoundSetPitch(0.0f);
  } else if (deathTime >= 0) {
    // Sinking: the way runs out, the hull goes down at a unit a second.
    ObjectEffectStringsBind(this, kEffectSet);
    velocity.x -= dt * 0.5f * velocity.x;
    velocity.z -= dt * 0.5f * velocity.z;
    velocity.y = -1.0f;
    SpawnWaterPyro(m.Translation(), K().whirlpool_radius, K().whirlpool_rate, K().whirlpool_duration, this);
  } else {
    if (!AfloatStep()) return;
    const bool freeFuel = (p && p->godMode) || (g_currentGame && g_currentGame->unlimitedFuel);
    if (!freeFuel) {
      fuel -= FuelUseDrive(&g_ptBoatClass.fuelRate, input.throttle);
      if (fuel < 0.0f) {
        outOfFuel = 1;
        selfDestroyed = 1;
        TakeDamage(hitPoints + 1, 0, nullptr);
      }
    }
    if (device) JoystickSetRumbleLevel(device, input.throttle);
  }

  TriggerZonesTest(m.Translation(), instance.head.radius, this, -0.1f < speed && speed < 0.1f ? 0x25 : 0x15);
  if (hitPoints <= 0 && deathTime < 0) {
    // Destroyed by weapons (or the fuel): it blows up, then sinks.
    if (engineVoice) engineVoice->SoundStop();
    if (device) JoystickStartRumble(device, 0);
    Explode();
    StartSinking();
  }
  if (deathTime >= 0 && now - deathTime >= K().watch_dead_time) OnDestroyed();
  if (!g_netGame) FirePending();
  // A boat that left play fires nothing more.
  if (!activeLink.linked()) pendingBits = 0;
}

bool PtBoat::AfloatStep() {
  const WorldSettings& ws = g_worldSettings;
  const float dt = ws.stepSeconds;
  const std::int32_t now = Now();
  const ParticipantInput input = participant ? participant->input : ParticipantInput{};
  const float throttle = input.throttle;

  if (engineVoice) engineVoice->SoundSetPitch(std::fabs(throttle) > 0.2f ? throttle : 0.0f);
  if (now > nextRetargetTime) {
    sam.MountChooseTarget(nullptr, nullptr);
    nextRetargetTime = now + K().retarget_time + 200;
  }

  // The deck gun's aim: the computer player sets a pitch by its stick, a human moves
  // the gun by the square of its stick.
  const float G = gunPitch, pmin = K().gun_pitch_min, pmax = K().gun_pitch_max, rate = K().gun_pitch_speed;
  const float y = input.y;
  float g = G;
  if (IsComputerPlayers(*this)) {
    ApproachValue(&g, y >= 0.0f ? y * pmax : -(y * pmin), rate, dt);
  } else if (y < -0.1f) {
    ApproachValue(&g, std::clamp(G - y * y * rate, pmin, pmax), rate, dt);
  } else if (y > 0.1f) {
    ApproachValue(&g, std::clamp(G + y * y * rate, pmin, pmax), rate, dt);
  }
  gunPitchRate = (g - G) * ws.stepRate;

  WaterMotion(throttle, input.x);

  const std::uint32_t bits = input.fireBits;
  if (now >= nextGunTime && (bits & kGunButton)) {
    if (rockets == 0)
      nextGunTime = VehicleAmmoClick(this);
    else
      pendingBits |= kPtGunPending;
  }
  if (now >= nextTorpedoTime && (bits & kTorpedoButton)) {
    if (torpedoesLoaded == 0) {
      nextTorpedoTime = VehicleAmmoClick(this);
    } else {
      pendingBits |= kPtTorpedoPending;
      const WorldSection_obj_torpedo& t = ws.obj_torpedo;
      Vehicle* found = FindLowVehicleInArc(instance.head.team, *hull(), t.lockon_angle, t.range, nullptr);
      targetHandle = found ? found->handle : 0;
    }
  }
  if (carriedFlag && (bits & kFlagButton)) DropFlag();
  sam.MountTryFire();

  GameObject* carrier = participant ? participant->carrier : nullptr;
  if (carrier && CarrierTryRetrieveBoat(carrier, this, velocity)) {
    sitsOn = carrier->handle;
    // Shots asked for this tick would otherwise leave from the bay next tick.
    pendingBits &= std::uint8_t(~(kPtGunPending | kPtTorpedoPending));
    if (IsComputerPlayers(*this)) {
      BrainReset();
      StrategyClearOrders();
    }
    if (Joystick* device = VehicleInputDevice(this)) JoystickStartRumble(device, 0);
    return false;
  }
  Collide();
  return true;
}

void PtBoat::WaterMotion(float throttle, float x) {
  const WorldSection_obj_ptboat& k = K();
  const float dt = g_worldSettings.stepSeconds;
  const Mat34& m = *hull();
  const Vec3 right = m.Row(0), forward = m.Row(2);
  const float speedNow = Vec3Length(velocity);
  const float d = AngleDelta(std::atan2(forward.x, forward.z), std::atan2(velocity.x, velocity.z));
  float along = speedNow * std::cos(d), across = speedNow * std::sin(d);
  ApproachValue(&along, 0.0f, along * along / (along > 0.0f ? 100.0f : 20.0f), dt);
  ApproachValue(&across, 0.0f, across * across / 20.0f, dt);
  ApproachValue(&speed, std::fabs(throttle) > 0.2f ? k.speed_max * throttle : 0.0f, k.speed_accel, dt);
  along += dt * speed;
  velocity = across * right + along * forward;
  velocity.y = 0.0f;
  ApproachValue(&turnRate, k.turn_max * x, k.turn_accel, dt);
  // The tie point ahead, where it will be after this tick, must stay over water.
  const Vec3 tie = BodyPointToWorld(m, V(along >= 0.0f ? k.loc_tie_front : k.loc_tie_back)) + dt * velocity;
  if (!IsWater(TerrainSurfaceKind(TerrainBoundMap(), tie.x, tie.z))) velocity = Vec3{};
}

bool PtBoat::Collide() {
  const WorldSection_obj_ptboat& k = K();
  const float dt = g_worldSettings.stepSeconds;
  const Mat34& m = *hull();
  // The pose the boat takes over this tick.
  Mat34 P = m;
  P.SetTranslation(m.Translation() + dt * velocity);
  MatrixRotateYaw(&P, dt * turnRate);
  const Vec3 at = P.Translation();
  const float point[3] = {at.x, at.y, at.z};
  GroundInfo hit{};
  const float v = Vec3Length(velocity);

  if (GameObject* carrier = ManagerNearestObject(g_carrierManager, point, 128.0f);
      carrier && SegmentHitsShipHull(P, &bodyBox, carrier, &hit)) {
    TakeDamage(1 + Trunc(v / k.speed_max * float(k.strength) * k.ramdamage), 0, nullptr);
    SinkIfDead();
    velocity = velocity * -0.2f;
    speed *= -0.2f;
    velocity += CarrierVelocity(carrier);
    turnRate *= -0.7f;
    return true;
  }

  bool bump = false;
  if (CollideBodyWithComplexes(P, &bodyBox, velocity, &hit, 0)) {
    // The hull's own boxes, when its model has a list of them, must touch too.
    int count = 0;
    const ModelBox* boxes = ModelBoxListOf(ModelHandle(instance.head.parts[kPtHull].model), &count);
    bump = !boxes || count <= 0;
    for (int i = 0; !bump && i < count; ++i) bump = CollideBodyWithComplexes(P, &boxes[i], velocity, &hit, 0) != 0;
  }
  if (!bump) {
    const Vec3 here = m.Translation();
    const float now[3] = {here.x, here.y, here.z};
    if (GameObject* wreck = ManagerNearestObject(g_wreckManager, now, 25.0f))
      bump = SegmentHitsObjectParts(m, &bodyBox, wreck, &hit, Vec3{}) != 0;
  }
  if (bump) {
    if (v > 5.0f) TakeDamage(1 + Trunc(0.25f * v / k.speed_max * float(k.strength) * k.ramdamage), 0, nullptr);
    velocity = velocity * -0.2f;
    speed *= -0.2f;
    turnRate *= -0.7f;
    SinkIfDead();
    return false;
  }

  Vehicle* enemy = FindNearestEnemyToPoint(instance.head.team, at, nullptr);
  if (!enemy || !(SegmentHitsObjectParts(P, &bodyBox, enemy, &hit, Vec3{}) ||
                  SegmentHitsObjectParts(P, &bodyBox, enemy, &hit, dt * enemy->velocity)))
    return false;
  const float r = v + Vec3Length(enemy->velocity);
  if (r > 5.0f) {
    TakeDamage(1 + Trunc(0.15f * r), 0, nullptr);
    enemy->TakeDamage(1 + Trunc(r / k.speed_max * float(k.strength) * 0.25f * k.ramdamage), 0, nullptr);
  }
  const float m1 = VehicleMass(), m2 = enemy->VehicleMass();
  velocity = 0.333f * ((m1 - m2) / (m1 + m2) * velocity + 2.0f * m2 / (m1 + m2) * enemy->velocity);
  velocity.y = 0.0f;
  speed = Vec3Dot(velocity, hull()->Row(2));
  turnRate *= -0.7f;
  SinkIfDead();
  return false;
}
