// What the computer player reads of a vehicle's weapons: the count of its main
// weapon's ammunition (the tank's shells, the ASV's rockets, the helicopter's and PT
// boat's rockets, the jet's missiles, the jeep's bullets) and whether a PT boat has a
// torpedo ready.
#pragma once

class Vehicle;

int VehicleMainAmmo(Vehicle* vehicle);
bool VehicleTorpedoReady(Vehicle* vehicle);
