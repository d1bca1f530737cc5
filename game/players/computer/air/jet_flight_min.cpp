// Until the jet's own step is built: the jet is given no input.
#include "game/players/computer/air/air_flight.h"

void CPUFlyJet(Brain*) {}
