#include "game/vehicles/core/ground_vehicle.h"

#include "game/core/db_schema.h"

namespace {

// The block begins at speed_max; its layout is checked against the settings table.
template <typename Section>
GroundDriveParams* BlockOf(Section& section) {
  return reinterpret_cast<GroundDriveParams*>(&section.speed_max);
}

}  // namespace

GroundDriveParams* TankDriveParams() { return BlockOf(g_worldSettings.obj_tank); }
GroundDriveParams* AsvDriveParams() { return BlockOf(g_worldSettings.obj_asv); }
GroundDriveParams* JeepDriveParams() { return BlockOf(g_worldSettings.obj_jeep); }

float GroundVehicle::GaugeValue(int kind) {
  if (kind == 0 || kind == 14) return 1.0f;
  if (kind == 5) return fuel;
  return Vehicle::GaugeValue(kind);
}

int GroundVehicle::CastsShadow() { return wetFraction < 0.99f ? 1 : 0; }
int GroundVehicle::EmitsTrail() { return wetFraction < 0.99f ? 1 : 0; }
