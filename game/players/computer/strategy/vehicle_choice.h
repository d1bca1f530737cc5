// The computer player's choice of its next vehicle kind from a preference list.
#pragma once

#include <cstdint>

// The first kind of the list (0 entries skipped; the tank and the ASV also skipped
// while `skipTracked`) of which more than `moreThan` vehicles are left; 0 when none.
int PreferredKind(const std::uint8_t vehiclesLeft[6], const int kinds[6], bool skipTracked, int moreThan);
