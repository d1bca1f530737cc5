// What the world objects read of the vehicle roster.
#pragma once

// The squared distance within which a vehicle reveals objects to its team on the map
// screen and radar.
float VehicleRosterSightRadiusSq();
