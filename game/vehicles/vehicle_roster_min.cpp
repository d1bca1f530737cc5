// Until the roster is built: the sight radius it sets whenever it creates the vehicles.
#include "game/vehicles/vehicle_roster.h"

std::uint8_t g_applyingRemoteState = 0;

float VehicleRosterSightRadiusSq() { return 1536.0f * 1536.0f; }

// Until the vehicles are built no participant gets any.
Result RosterCreateVehicles() { return kResultOk; }
