// The hash of the simulated world that a scripted run's trace writes once per tick:
// every object in play (its matrix; a vehicle's velocity and hit points too), every
// participant's input and counts, the map's building states and the generator.
#pragma once

#include <cstdint>

class GameSession;

std::uint64_t WorldStateHash(const GameSession& game);
