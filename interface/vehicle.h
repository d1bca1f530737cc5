// The vehicle base class as both the game and the screen modules see it: a
// GameObject (slots 0..13) with 23 more virtual operations (slots 14..36) in this
// fixed order, and the fields a module may read. The screen module calls GaugeValue
// and LockOnRecord on the vehicle of a local player's view, CastsShadow on every
// vehicle; it reads each vehicle's type and its instance's colour and team.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/game_object.h"

struct Participant;
struct Sound;
class Flag;

// Object types of the world objects the screen module draws or marks.
enum ObjectType : std::uint32_t {
  kObjectCarrier = 2,
  kObjectRocket = 7,
  kObjectMissile = 8,
  kObjectMortarShell = 9,
  kObjectTorpedo = 11,
  kObjectVehicleList = 12,  // the vehicle roster: its objects are of types 13..18
  kObjectHeli = 13,
  kObjectJet = 14,
  kObjectPtBoat = 15,
  kObjectTank = 16,
  kObjectJeep = 17,
  kObjectAsv = 18,
  kObjectFlag = 20,
};

// A jet's lock-on record: the locked target and the game time (ms) from which the
// lock holds (0: not yet).
struct LockOnRef {
  ObjectHandle target;
  std::int32_t lockTime;
};

// Gauge values answer this when the vehicle has no such gauge.
inline constexpr float kNoGauge = -100.0f;

class Vehicle : public GameObject {
 public:
  // A vehicle of a participant; the intermediate bases construct without one and the
  // class constructor sets it.
  Vehicle() = default;
  explicit Vehicle(Participant* owner) : participant(owner) {}
  // 0: releases the engine voice.
  ~Vehicle() override;
  // 4: out of play; no longer its participant's current vehicle.
  void RemoveFromPlay() override;
  // 10: damage with scoring; a vehicle simulated elsewhere forwards it to its machine.
  int TakeDamage(int amount, int extra, GameObject* attacker) override;
  // 11: nonzero when the participant has a controller at this machine.
  int IsLocal() override;

  // 14: no longer carried (sitsOn 0).
  virtual void Detach();
  // 15: out of play, and no longer the computer player's target.
  virtual void RemoveAndForget();
  // 16, 17: into play from the bunker or in the air; the vehicle, or null.
  virtual Vehicle* Activate();
  virtual Vehicle* ActivateAirborne();
  // 18, 19
  virtual float Speed();
  virtual float VehicleMass();
  // 20: the point to aim at from `from` with a projectile of that speed; nonzero when found.
  virtual int LeadPoint(const Vec3& from, float projectileSpeed, Vec3* aim);
  // 21
  virtual Participant* OwnerParticipant();
  // 22, 23: takes a flag aboard (1) or drops the one aboard.
  virtual int AttachFlag(Flag* flag);
  virtual void DropFlag();
  // 24, 25, 26
  virtual void Explode();
  virtual void SinkInWhirlpool();
  virtual void OnDestroyed();
  // 27, 28
  virtual std::int16_t HitPoints();
  virtual float Fuel();
  // 29: one HUD gauge as a fraction 0..1 (above 1 fills it), kNoGauge when none.
  virtual float GaugeValue(int kind);
  // 30: the lock-on record, null for every kind but the jet.
  virtual LockOnRef* LockOnRecord();
  // 31, 32
  virtual int AddFuel(float amount);
  virtual int Rearm(float seconds, int refill);
  // 33, 34, 35, 36
  virtual void RefreshReserveLook();
  virtual int CastsShadow();
  virtual int EmitsTrail();
  virtual void PlaceAt(float x, float y, float z);

  ObjectHandle sitsOn = 0;
  Participant* participant = nullptr;
  float speed = 0.0f;
  Vec3 velocity{};
  std::int32_t deathTime = -1;
  std::int16_t hitPoints = 0;
  std::int16_t prevHitPoints = 0;
  std::uint8_t missileLocks = 0;
  std::uint8_t jetLocks = 0;
  std::uint8_t samLocks = 0;
  ObjectHandle targetHandle = 0;
  Sound* engineVoice = nullptr;
  Flag* carriedFlag = nullptr;
  ModelBox bodyBox{};
  float fuel = 1.0f;
  // Set when the fuel has run out (and when a ground vehicle drowns); a vehicle that
  // runs dry is also lost by its own doing (selfDestroyed).
  std::uint8_t outOfFuel = 0;
  std::uint8_t bunkerBits = 0;
  // Set when the vehicle is lost by its own doing (self-destruct, fuel run out,
  // sinking); cleared when it goes into play.
  std::uint8_t selfDestroyed = 0;
};
