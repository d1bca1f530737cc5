// The computer player's flying: the movement step the brain runs on Move and
// MoveAgain while its vehicle is a helicopter or a jet. The dispatch first lets go of
// a target vehicle that sits too close to any carrier (the carriers' guns and the
// rules of engagement make such a chase pointless), then runs the kind's own step.
// Each step writes the brain's input record as a pilot's controls would, hands it to
// the game for 1000 ms and queues the next event (MoveAgain, or OrderDone when the
// route is used up).
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/players/computer/strategy/strategy_state.h"

class Brain;
class Vehicle;

// One step of the helicopter, and of the jet.
void CPUFlyHeli(Brain* brain);
void CPUFlyJet(Brain* brain);

// The flying height the helicopter step aims for above the highest ground ahead, from
// the nearest enemy turret and SAM site (distances from the helicopter, 99999 when
// there is none): 10 within a SAM's reach, else the turret's ceiling plus 5 within
// 1.5 turret ranges, else `current` unchanged (the step's own bands: 30 with neither
// on the map, then the docking band). Near a turret on a map without enemy SAMs the
// height grows by the turret's height over `groundUnder` when the turret stands higher.
float HeliThreatAltitude(float current, float turretDistance, float turretHeight, float samDistance,
                         bool anySam, float groundUnder);

// The signed distance the helicopter's vertical speed `v` carries it before the
// vertical acceleration `a` stops it.
float HeliStoppingDistance(float v, float a);

// Whether the aim point, seen along the unit direction `toAim` from the vehicle, lies
// in the firing cone ahead of the unit forward axis (cosine above `cosine`). A point
// straight behind is never in it.
bool AimAhead(const Vec3& toAim, const Vec3& forward, float cosine);

// The smallest distance estimate (whole x and z differences, no height) from the point
// to any carrier of the carrier manager, active ones first, then dormant ones, of
// every team; 99999 without carriers.
int NearestCarrierDistance(const Vec3& point);

// Moving on along the grid route and the local points as both flight steps do: past a
// grid node once within 25 of it (the cell's centre, `cell` the grid's cell size),
// past a local point within the brain's arrival radius (an emptied list freed).
void AirMoveOnAlongRoutes(Brain* brain, const Vec3& at, float cell);
// The end of a flight step: with neither a grid node nor a local point left the order
// is done (the input cleared, both lists freed), else the step comes again; the input
// goes to the game.
void AirEndStep(Brain* brain);

// The clocks the helicopter step shares across calls (one helicopter flies at a time):
// simulation state, in the world hash.
struct HeliFlightClocks {
  CpClock hover;  // restarted by each shot and on nearing a point
  CpClock bob;
  std::uint32_t bobCount = 0;
};
extern HeliFlightClocks g_heliFlight;

// Puts the flight steps' shared clocks and counters back to their start (each game
// start: the game clock starts at 0 again).
void AirFlightRunReset();
