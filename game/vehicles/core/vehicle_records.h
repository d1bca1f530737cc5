// Two small records the vehicle classes share: the fuel use per tick of a class, and
// the counted reference a jet holds on the target of its lock.
#pragma once

#include <cstdint>

#include "interface/vehicle.h"

// Fuel used per tick, as a share of a full tank.
struct FuelRate {
  float idle = 0.0f;     // with no throttle
  float forward = 0.0f;  // per unit of forward throttle
  float reverse = 0.0f;  // per unit of throttle below zero (negative: times a negative throttle)
};

// For the tick length in force now: a full tank lasts `distance` units at `speed`
// and `idleSeconds` at rest; reverse throttle uses fuel at `reverseSpeed`. A zero
// distance or idle time uses no fuel for that term (the classes check their keys).
void FuelRateInit(FuelRate* rate, std::uint16_t distance, std::uint16_t idleSeconds, float speed,
                  float reverseSpeed);
// Ground vehicles and the PT boat: throttle x the forward or reverse rate, at least idle.
float FuelUseDrive(const FuelRate* rate, float throttle);
// The jet: idle while hovering, else throttle x forward for a forward throttle, else 0.
float FuelUseJet(const FuelRate* rate, float throttle, int hovering);
// The helicopter: forward, raised by obj_heli.fuel_up_percent per unit of x.
float FuelUseHeli(const FuelRate* rate, float x);

// Points the lock at another target: the old target's jet-lock count goes down (not
// below 0), the new one's up when it still has hit points. Setting the same handle
// changes nothing; stale handles and objects that are no vehicles are not counted.
void LockOnRefSetHandle(LockOnRef* ref, ObjectHandle handle);
void LockOnRefSetObject(LockOnRef* ref, GameObject* object);
