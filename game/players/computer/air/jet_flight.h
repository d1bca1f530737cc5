// The computer player's jet step: its state shared across calls, which each game
// starts afresh and the world hash of a scripted run covers.
#pragma once

#include <cstdint>

#include "game/players/computer/strategy/strategy_state.h"

struct JetFlightRunState {
  // The missiles at surface targets: one per 2 s at most, a few per approach point.
  CpClock missile;
  std::uint32_t surfaceMissiles = 0;
};
extern JetFlightRunState g_jetFlight;

// Puts the jet step's clock and count back to their start (each game start).
void JetFlightRunReset();
