// What the world objects read of the vehicle roster.
#pragma once

// The squared distance within which a vehicle reveals objects to its team on the map
// screen and radar.
float VehicleRosterSightRadiusSq();

#include <cstdint>

#include "common/result.h"

// 1 only while the roster replays the state of a vehicle simulated at another machine
// (that machine reports the buildings its vehicle damaged).
extern std::uint8_t g_applyingRemoteState;

// Makes each participant's six vehicles (only the jet in the jet modes) at game
// start: 0, or the failure that stops the start.
Result RosterCreateVehicles();
