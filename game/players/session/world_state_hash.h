// The hash of the simulated world that a scripted run's trace writes once per tick:
// every object in play (its matrix; a vehicle's motion, strength, fuel, locks and
// links too), every participant's input, counts and current vehicle, the map's
// building states and the generator.
#pragma once

#include <cstdint>

class GameSession;

std::uint64_t WorldStateHash(const GameSession& game);
