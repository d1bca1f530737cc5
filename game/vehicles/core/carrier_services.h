// What an aircraft (the helicopter, the jet) asks of its carrier: to be raised on the
// lift, to be taken down after a landing, the lift's world frame and how the carrier
// sails. The aircraft reach the carrier only through these, so that their flight can
// be exercised against any carrier (the tests put a stand-in here).
#pragma once

#include "common/math/math_types.h"

class GameObject;

struct CarrierServices {
  // Nonzero when the carrier takes the aircraft onto its lift (it refuses while busy).
  int (*requestLaunch)(GameObject* carrier, GameObject* aircraft);
  // Nonzero when the carrier takes the landed aircraft down.
  int (*requestLanding)(GameObject* carrier, GameObject* aircraft);
  // The world frame of the lift platform, where an aircraft on the lift sits.
  void (*liftFrame)(GameObject* carrier, Mat34* out);
  // The carrier's velocity (its speed along its forward axis), units per second.
  Vec3 (*velocity)(GameObject* carrier);
};

// The carrier's own services.
const CarrierServices& CarrierServicesDefaults();
// The services in use (the defaults unless replaced).
extern CarrierServices g_carrierServices;
