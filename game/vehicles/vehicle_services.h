// What the rest of the game uses of the vehicles: the vehicle base and its two
// intermediate bases, the roster with its queries, what the chase camera reads of a
// vehicle, the makers of the six kinds that the roster calls at game start, and the
// effect spawners the vehicles share.
#pragma once

#include "game/vehicles/core/aircraft.h"
#include "game/vehicles/core/chase_readings.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_records.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "interface/vehicle.h"

struct Participant;

// Makes a vehicle of one kind for the participant with its pool index, not yet in
// play; null when out of memory.
using VehicleMaker = Vehicle* (*)(Participant* participant, int poolIndex);
Vehicle* NewHeli(Participant* participant, int poolIndex);
Vehicle* NewJet(Participant* participant, int poolIndex);
Vehicle* NewPtBoat(Participant* participant, int poolIndex);
Vehicle* NewTank(Participant* participant, int poolIndex);
Vehicle* NewJeep(Participant* participant, int poolIndex);
Vehicle* NewAsv(Participant* participant, int poolIndex);
