// The computer player's choice of its next vehicle kind from a preference list of six
// kinds (0: no entry). A choice is stored as the strategy's chosen kind and, for every
// kind but the aircraft, rebuilds the cost grid for it.
#pragma once

#include <cstdint>

struct StrategyState;

// The first kind of the list (0 entries skipped; the tank and the ASV also skipped
// while `skipTracked`) of which more than `moreThan` vehicles are left; 0 when none.
int PreferredKind(const std::uint8_t vehiclesLeft[6], const int kinds[6], bool skipTracked, int moreThan);

// The first kind with more than one vehicle left (the tank and the ASV skipped while
// the brain's ground route failed); when none, ChooseVehicleAny decides.
bool ChooseVehicle(StrategyState* s, const int kinds[6]);
// The same taking the first kind with one vehicle left; false when none.
bool ChooseVehicleAny(StrategyState* s, const int kinds[6]);
