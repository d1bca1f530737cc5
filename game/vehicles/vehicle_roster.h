// What the world objects read of the vehicle roster.
#pragma once

// The squared distance within which a vehicle reveals objects to its team on the map
// screen and radar.
float VehicleRosterSightRadiusSq();

#include "common/result.h"

// Makes each participant's six vehicles (only the jet in the jet modes) at game
// start: 0, or the failure that stops the start.
Result RosterCreateVehicles();
