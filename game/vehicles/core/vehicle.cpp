// The vehicle base class: what every vehicle does alike, from activation out of the
// bunker to damage, scoring and destruction.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "common/world_hash.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/core/sound/music.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/object_records.h"
#include "game/net/player_roster.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/players/strategy.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/world/game_object.h"
#include "game/world/objects/object_table.h"
#include "game/world/units/units.h"
#include "interface/player.h"

namespace {

// Damage to a wreck this far below zero is no longer counted.
constexpr std::int16_t kWreckFloor = -256;

std::int32_t Clock() { return std::int32_t(g_worldSettings.gameTimeMs); }

// The pointer is cleared even when there is no sound manager, so a second call, as from the
// destructor after RemoveFromPlay, does nothing.
void ReleaseVoice(Sound** voice) {
  if (!*voice) return;
  if (SoundManager* sm = SoundManager::Current()) sm->SoundVoiceRelease(*voice);
  *voice = nullptr;
}

std::uint8_t InstanceColour(GameObject* object) {
  const ModelInstance* instance = object ? object->GetInstance() : nullptr;
  return instance ? instance->colour : kNoColour;
}

// hitPoints - amount in 32 bits, kept inside the 16-bit field.
std::int16_t Subtract(std::int16_t hitPoints, int amount) {
  // The 64-bit difference cannot overflow whatever the amount: 100 hit points less -40000 gives
  // 40100, which is then held at 32767 instead of wrapping negative.
  const std::int64_t left = std::int64_t(hitPoints) - amount;
  return std::int16_t(std::clamp<std::int64_t>(left, std::numeric_limits<std::int16_t>::min(),
                                               std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

std::uint8_t VehicleColour(Vehicle* vehicle) {
  if (!vehicle) return kNoColour;
  return vehicle->participant ? vehicle->participant->colour : InstanceColour(vehicle);
}

Vehicle::~Vehicle() { ReleaseVoice(&engineVoice); }

void Vehicle::RemoveFromPlay() {
  GameObject::RemoveFromPlay();
  // An idle vehicle may be removed while another one is in play, so the participant's record is
  // touched only when it names this vehicle.
  if (participant && participant->currentVehicle == this) {
    participant->currentVehicle = nullptr;
    participant->countsChangeTime = Clock();
  }
  ReleaseVoice(&engineVoice);
}

int Vehicle::IsLocal() { return participant && participant->player ? 1 : 0; }

void Vehicle::Detach() { sitsOn = 0; }

void Vehicle::RemoveAndForget() {
  RemoveFromPlay();
  if (g_computerPlayer && g_computerPlayer->strategy.targetVehicle == this)
    g_computerPlayer->strategy.targetVehicle = nullptr;
}

Vehicle* Vehicle::Activate() {
  // A participant has one vehicle in play at a time; a second activation is refused before
  // anything has changed.
  if (!participant || participant->currentVehicle) return nullptr;
  if (manager) {
    // A link can sit in one list only, so it leaves its present list before it joins the active
    // one that TickAll walks.
    ListNodeUnlink(&managerLink);
    manager->active.AddTail(&managerLink);
  }
  awake = 1;
  participant->currentVehicle = this;
  ModelInstance* instance = GetInstance();
  // The enemy searches of the roster compare the instance's team and not the participant's, so
  // both must agree from the moment the vehicle is in play.
  if (instance) {
    instance->colour = participant->colour;
    instance->team = participant->team;
  }
  targetHandle = 0;
  speed = 0.0f;
  ActiveObjectListAdd(this, instance);
  fuel = 1.0f;
  // A vehicle back in play has a full tank: it is no longer out of fuel.
  outOfFuel = 0;
  bunkerBits = 0;
  selfDestroyed = 0;
  missileLocks = jetLocks = samLocks = 0;
  return this;
}

Vehicle* Vehicle::ActivateAirborne() { return Activate(); }

float Vehicle::Speed() { return speed; }

float Vehicle::VehicleMass() { return 5000.0f; }

// Estimates the closing speed from how far one time unit of the target's velocity changes its
// distance. A target 100 away that recedes at 20, shot at with speed 70, closes at 50: it is met
// after 2 units, 140 away. For sideways motion the result is an approximation.
int Vehicle::LeadPoint(const Vec3& from, float projectileSpeed, Vec3* aim) {
  const Mat34* m = GetMatrix();
  const Vec3 p = m->Translation();
  const auto distance = [](const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  const float d1 = distance(p, from);
  const Vec3 q{p.x + velocity.x, p.y + velocity.y, p.z + velocity.z};
  const float d2 = distance(q, from);
  const float closing = projectileSpeed - (d2 - d1);
  // A target that draws away as fast as the projectile flies is never reached, and the division
  // below would have no usable result; the aim falls back to the present position.
  if (closing <= 0.0f) {
    if (aim) *aim = p;
    return 0;
  }
  const float t = d1 / closing;
  if (aim) *aim = {p.x + velocity.x * t, p.y + velocity.y * t, p.z + velocity.z * t};
  return 1;
}

Participant* Vehicle::OwnerParticipant() { return participant; }

int Vehicle::AttachFlag(Flag*) { return 0; }

void Vehicle::DropFlag() {
  if (carriedFlag) FlagDrop(carriedFlag);
  carriedFlag = nullptr;
}

void Vehicle::Explode() {}
void Vehicle::SinkInWhirlpool() {}

// Only a vehicle with a local player changes its hit points here. For others the damage goes as a
// command to the owning machine, and the answer tells of the hit points known so far. The colour
// of the attacker travels in g_lastAttackerColour, which every way out sets back to kNoColour.
int Vehicle::TakeDamage(int amount, int, GameObject* attacker) {
  if (attacker) g_lastAttackerColour = InstanceColour(attacker);
  if (!IsLocal()) {
    // Simulated elsewhere: only its own machine changes it.
    if (const std::uint32_t machine = OwnerMachine())
      NetSendObjectCommand(machine, poolIndex, g_lastAttackerColour, std::min(amount, 255));
    g_lastAttackerColour = kNoColour;
    return hitPoints <= 0;
  }
  // The amount becomes 0 instead of the method returning, so the rest, such as the jolt, still
  // runs.
  if (participant && participant->godMode) amount = 0;
  if (hitPoints < kWreckFloor) {
    g_lastAttackerColour = kNoColour;
    return 1;
  }
  const std::uint8_t colour = VehicleColour(this);
  // Only the hit that takes the strength from above zero to zero or below scores. With 30 hit
  // points left a hit of 30 scores; the next one finds 0 and does not, so a wreck is never scored
  // twice.
  if (hitPoints > 0 && amount >= hitPoints) {
    RosterClearFlags(colour, kRosterFlagsClearedByKill);
    if (attacker) g_lastAttackerColour = InstanceColour(attacker);
    // Without an attacker object the credit goes to the colour the global already holds.
    if (g_currentGame) g_currentGame->GameSessionScoreKill(g_lastAttackerColour, colour);
  }
  // This must come before the subtraction, because the strategy is given the hit points as they
  // were before the hit.
  if (g_computerPlayer && g_worldSettings.cp_ctrl.evade && participant &&
      participant == g_computerPlayer->participant)
    StrategyNoteDamage(this, hitPoints, amount);
  hitPoints = Subtract(hitPoints, amount);
  Player* controller = participant ? participant->player : nullptr;
  if (controller && attacker)
    if (Joystick* device = controller->InputDevice()) {
      const Mat34* own = GetMatrix();
      const Mat34* other = attacker->GetMatrix();
      if (own && other)
        JoystickJoltFull(device, VehicleHitAngle(own->Translation(), other->Translation(), own->Row(2)),
                         float(amount));
    }
  g_lastAttackerColour = kNoColour;
  return hitPoints <= 0;
}

// The difference of the two bearings plus pi lies between -pi and 3 pi, so one addition is enough
// below zero. For a vehicle facing +z, an attacker behind it gives pi and one on its +x side gives
// pi/2. Heights play no part.
float VehicleHitAngle(const Vec3& at, const Vec3& from, const Vec3& forward) {
  float a = std::atan2(at.x - from.x, at.z - from.z) - std::atan2(forward.x, forward.z) + kPi;
  if (a < 0.0f) a += kTwoPi;
  while (a > kTwoPi) a -= kTwoPi;
  return a;
}

void Vehicle::OnDestroyed() {
  // In god mode a vehicle with strength left stays in play, and none of the losses below are
  // counted.
  if (hitPoints > 0 && participant && participant->godMode) return;
  if (ComputerPlayer* cp = g_computerPlayer) {
    StrategyState& s = cp->strategy;
    if (s.targetVehicle == this) {
      s.targetVehicle = nullptr;
      s.pursuitLocked = 0;
      if (s.order == kOrderPursueVehicle) {
        BrainReset();
        BrainPostEvent(kBrainEventOrderDone);
      }
    }
    // This test needs currentVehicle, which RemoveFromPlay clears, so it has to run before the
    // removal at the end.
    if (cp->participant && cp->participant->currentVehicle == this) {
      if (type == kObjectJeep && StrategyNearestThreat(1)) s.rechooseVehicle = 1;
      BrainReset();
      StrategyClearOrders();
    }
  }
  if (participant && IsVehicleType(type) && g_currentGame && !g_currentGame->JetOnly() &&
      !g_currentGame->unlimitedVehicles) {
    // The count is unsigned: without the test for 0 it would wrap to 255 vehicles.
    std::uint8_t& left = participant->vehiclesLeft[VehicleKindIndex(type)];
    if (left != 0) --left;
  }
  if (participant && participant->player && participant->player->IsHuman()) MusicCueDeath(int(type));
  // The remaining strength, so that the loss is scored.
  if (IsLocal() && hitPoints > 0) TakeDamage(hitPoints, 0, nullptr);
  // Removal comes last, since the steps above still read the vehicle as the participant's current
  // one.
  RemoveFromPlay();
}

std::int16_t Vehicle::HitPoints() { return hitPoints; }

float Vehicle::Fuel() { return fuel; }

float Vehicle::GaugeValue(int kind) {
  switch (kind) {
    case 0: return 1.0f;
    case 5: return fuel;
    // Maps the throttle from -1..1 to 0..1: full reverse reads 0, no throttle 0.5 and full forward
    // 1.
    case 12: return participant ? (participant->input.throttle + 1.0f) * 0.5f : 0.5f;
    default: return kNoGauge;
  }
}

LockOnRef* Vehicle::LockOnRecord() { return nullptr; }

int Vehicle::AddFuel(float amount) {
  // The answer is about the level before filling: a tank at 0.995 is topped up but reports 0.
  const int wasLow = fuel < 0.99f;
  fuel += amount;
  if (fuel > 1.0f) fuel = 1.0f;
  return wasLow;
}

int Vehicle::Rearm(float, int) { return 1; }
void Vehicle::RefreshReserveLook() {}
int Vehicle::CastsShadow() { return 1; }
int Vehicle::EmitsTrail() { return 0; }
void Vehicle::PlaceAt(float, float, float) {}

Joystick* VehicleInputDevice(const Vehicle* vehicle) {
  Player* controller = vehicle && vehicle->participant ? vehicle->participant->player : nullptr;
  return controller ? controller->InputDevice() : nullptr;
}

std::int32_t VehicleAmmoClick(Vehicle* vehicle) {
  Player* controller = vehicle && vehicle->participant ? vehicle->participant->player : nullptr;
  if (controller && controller->IsHuman() && g_worldSettings.sfx.click_ammo)
    if (SoundManager* sm = SoundManager::Current()) sm->PlaySoundAt(g_worldSettings.sfx.click_ammo);
  // The time is returned even when no sound was played, so the caller's wait does not depend on
  // who controls the vehicle.
  return Clock() + 1000;
}

void VehicleStateRecordFailed(NetMessageBuffer* buffer, const Vehicle* vehicle) {
  if (!buffer) return;
  NetBufferFail(buffer);
  // The buffer is marked as failed each time, but the flag lets only its first bad record reach
  // the console.
  if (buffer->failureReported) return;
  buffer->failureReported = 1;
  ConsolePrintf("ERROR: Net: a bad state record of vehicle %u (type %u) in message 0x%02x was dropped",
                vehicle ? unsigned(vehicle->poolIndex) : 0u, vehicle ? unsigned(vehicle->type) : 0u,
                unsigned(NetBufferType(buffer)));
}

void VehicleRestartEngineVoice(Vehicle* vehicle, Sound* sound, float* at) {
  SoundManager* sm = SoundManager::Current();
  if (!sm) return;
  // The old voice is released first, because the new one is written into the same field and the
  // old pointer would be lost.
  if (vehicle->engineVoice) sm->SoundVoiceRelease(vehicle->engineVoice);
  vehicle->engineVoice = nullptr;
  if (sound) sm->SoundVoiceCreateAt(&vehicle->engineVoice, sound, at, 1);
}

bool VehicleStartRecordedLife(Vehicle* vehicle) {
  // Activate refuses while the participant has a current vehicle, and that may be this very one
  // from its earlier life, so it leaves play first. The handle advances before activation, so that
  // the new life runs under its new handle throughout.
  if (vehicle->participant && vehicle->participant->currentVehicle)
    vehicle->participant->currentVehicle->RemoveFromPlay();
  vehicle->handle = ObjectHandleAdvance(vehicle->handle);
  return vehicle->Activate() != nullptr;
}

// The order of the components is part of the hash: swapping two lines changes the value for the
// same attitude.
void HashReceivedAttitude(WorldHash& hash, const Quaternion& attitude) {
  hash.F32(attitude.w);
  hash.F32(attitude.x);
  hash.F32(attitude.y);
  hash.F32(attitude.z);
}

void HashReceivedMotion(WorldHash& hash, const ReceivedMotion& motion) {
  HashReceivedAttitude(hash, motion.recvAttitude);
  for (const Vec3* w : {&motion.recvVelocity, &motion.recvPosition}) {
    hash.F32(w->x);
    hash.F32(w->y);
    hash.F32(w->z);
  }
  hash.I32(motion.recvTime);
}
