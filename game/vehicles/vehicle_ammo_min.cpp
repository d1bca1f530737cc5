// The tank's and the ASV's counts are their own; the helicopter, jet, PT boat and
// jeep, until their classes are built, never go into play and answer 0 (no torpedo).
#include "game/vehicles/core/vehicle_ammo.h"

#include "game/vehicles/asv/asv.h"
#include "game/vehicles/tank/tank.h"

int VehicleMainAmmo(Vehicle* vehicle) {
  if (!vehicle) return 0;
  if (vehicle->type == kObjectTank)
    if (auto* t = dynamic_cast<Tank*>(vehicle)) return t->shells;
  if (vehicle->type == kObjectAsv)
    if (auto* a = dynamic_cast<Asv*>(vehicle)) return a->rockets;
  return 0;
}

bool VehicleTorpedoReady(Vehicle*) { return false; }
