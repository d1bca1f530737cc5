// The count of the ammunition a vehicle attacks with, as the vehicle itself keeps it:
// the helicopter's and the PT boat's rockets, the jet's missiles, the tank's shells,
// the jeep's gun bullets and the ASV's rockets; and whether a PT boat has a torpedo
// ready in one of its tubes.
#include "game/vehicles/core/vehicle_ammo.h"

#include "game/vehicles/asv/asv.h"
#include "game/vehicles/heli/heli.h"
#include "game/vehicles/jeep/jeep.h"
#include "game/vehicles/jet/jet.h"
#include "game/vehicles/ptboat/ptboat.h"
#include "game/vehicles/tank/tank.h"

int VehicleMainAmmo(Vehicle* vehicle) {
  if (!vehicle) return 0;
  switch (vehicle->type) {
    case kObjectHeli:
      if (const Heli* h = AsHeli(vehicle)) return h->rockets;
      break;
    case kObjectJet:
      if (const Jet* j = AsJet(vehicle)) return j->missiles;
      break;
    case kObjectPtBoat:
      if (const PtBoat* b = AsPtBoat(vehicle)) return b->rockets;
      break;
    case kObjectTank:
      if (auto* t = dynamic_cast<Tank*>(vehicle)) return t->shells;
      break;
    case kObjectJeep:
      if (const Jeep* j = AsJeep(vehicle)) return j->bullets;
      break;
    case kObjectAsv:
      if (auto* a = dynamic_cast<Asv*>(vehicle)) return a->rockets;
      break;
    default: break;
  }
  return 0;
}

bool VehicleTorpedoReady(Vehicle* vehicle) {
  const PtBoat* b = AsPtBoat(vehicle);
  return b && b->torpedoesLoaded > 0;
}
