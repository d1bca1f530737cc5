// Vehicles as both the game and the screen modules see them: the base class of the
// six player vehicles (object types 13 to 18), a GameObject that adds operations 14 to
// 36 in this fixed order, and the fields after GameObject's. The screen module calls
// CastsShadow on every vehicle and GaugeValue and LockOnRecord on the vehicle of a
// local player's view; it reads sitsOn for the jet's lock-on box. The game's classes
// derive from this one and override what their kinds do.
#pragma once

#include <cstdint>

#include "common/math_types.h"
#include "interface/game_object.h"

class Flag;
struct Participant;
struct Sound;

// The object types of the vehicles.
enum VehicleType : std::uint32_t {
  kTypeVehicleRoster = 12,
  kTypeHeli = 13,
  kTypeJet = 14,
  kTypePtBoat = 15,
  kTypeTank = 16,
  kTypeJeep = 17,
  kTypeAsv = 18,
};

// A jet's lock on its target: the target's handle and the game time (ms) at which the
// lock becomes valid (0: none yet).
struct LockOnRef {
  ObjectHandle target;
  std::uint32_t lockTimeMs;
};

class Vehicle : public GameObject {
 public:
  virtual void Detach() { sitsOn = 0; }                                    // 14
  virtual void RemoveAndForget() { RemoveFromPlay(); }                     // 15
  virtual Vehicle* Activate() { return this; }                             // 16
  virtual Vehicle* ActivateAirborne() { return Activate(); }               // 17
  virtual float Speed() { return speed; }                                  // 18
  virtual float VehicleMass() { return 5000.0f; }                          // 19
  virtual int LeadPoint(const Vec3* from, float projectileSpeed, Vec3* aim) {  // 20
    (void)from;
    (void)projectileSpeed;
    (void)aim;
    return 0;
  }
  virtual Participant* OwnerParticipant() { return participant; }          // 21
  virtual int AttachFlag(Flag* flag) {                                     // 22
    (void)flag;
    return 0;
  }
  virtual void DropFlag() { carriedFlag = nullptr; }                       // 23
  virtual void Explode() {}                                                // 24
  virtual void SinkInWhirlpool() {}                                        // 25
  virtual void OnDestroyed() {}                                            // 26
  virtual std::int16_t HitPoints() { return hitPoints; }                   // 27
  virtual float Fuel() { return fuel; }                                    // 28
  // The value of one HUD gauge as a fraction; -100 when the vehicle has none.
  virtual float GaugeValue(int kind) {                                     // 29
    return kind == 0 ? 1.0f : (kind == 5 ? fuel : -100.0f);
  }
  // The jet's lock on its target; null for every other kind.
  virtual LockOnRef* LockOnRecord() { return nullptr; }                    // 30
  virtual int AddFuel(float amount) {                                      // 31
    const int low = fuel < 0.99f;
    fuel += amount;
    if (fuel > 1.0f) fuel = 1.0f;
    return low;
  }
  virtual int Rearm(float seconds, int refill) {                           // 32
    (void)seconds;
    (void)refill;
    return 1;
  }
  virtual void RefreshReserveLook() {}                                     // 33
  // Nonzero when the vehicle casts a shadow on the terrain.
  virtual int CastsShadow() { return 1; }                                  // 34
  virtual int EmitsTrail() { return 0; }                                   // 35
  virtual void PlaceAt(float x, float y, float z) {                        // 36
    (void)x;
    (void)y;
    (void)z;
  }

  ObjectHandle sitsOn = 0;  // what it stands on while carried (bunker lift, carrier); 0 none
  Participant* participant = nullptr;
  float speed = 0.0f;
  Vec3 velocity{};
  std::int32_t deathTime = -1;
  std::int16_t hitPoints = 0;
  std::int16_t prevHitPoints = 0;
  std::uint8_t missileLocks = 0, jetLocks = 0, samLocks = 0;
  ObjectHandle targetHandle = 0;
  Sound* engineVoice = nullptr;
  Flag* carriedFlag = nullptr;
  ModelBox bodyBox{};
  float fuel = 1.0f;
  std::uint8_t outOfFuel = 0;
  std::uint8_t bunkerBits = 0;
};
