// What the chase camera reads of the vehicle it follows beyond the vehicle base: the
// values of a kind's own flight, drive or weapon state that change where the camera
// stands. A vehicle class answers for itself by deriving from ChaseCameraSubject
// beside its vehicle base; a vehicle that does not answers the defaults (a ground
// vehicle standing on the ground, an aircraft in free flight, nothing tilted).
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/vehicle.h"

struct ChaseReadings {
  // Helicopter and jet: above 0 the ms left of the take-off, 0 in free flight, below 0
  // while landing or crashing (the jet's flight state).
  std::int32_t takeOffCountdown = 0;
  // Helicopter: its flare, -1..1 (the body pitched by flare x obj_heli.max_flare).
  float flare = 0.0f;
  // Jet: 1 while its bomb camera is switched on.
  std::uint8_t bombCamera = 0;
  // Jet: nonzero while a bomb is aboard (also while a drop waits for the jet to be
  // upright).
  std::uint8_t bombAboard = 0;
  // Jet: where its last dropped bomb is (JetBombPosition).
  Vec3 bombPosition{};
  // PT boat: the pitch of its bobbing on the waves, radians.
  float bobPitch = 0.0f;
  // Tank: the pitch of its gun, radians.
  float gunPitch = 0.0f;
  // Tank, jeep and ASV: the share of its contact points that touch the ground, 0..1.
  float groundContact = 1.0f;
};

class ChaseCameraSubject {
 public:
  virtual ~ChaseCameraSubject() = default;
  // Fills the values of the vehicle's kind; the others keep their defaults.
  virtual void ReadForChaseCamera(ChaseReadings* out) = 0;
};

// The readings of a vehicle: its own answer when its class is a ChaseCameraSubject,
// else the defaults.
inline ChaseReadings VehicleChaseReadings(Vehicle* vehicle) {
  ChaseReadings r;
  if (auto* subject = dynamic_cast<ChaseCameraSubject*>(vehicle)) subject->ReadForChaseCamera(&r);
  return r;
}
