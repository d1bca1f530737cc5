// Until the computer player's flying steps are built: no step moves an aircraft.
#include "game/players/computer/movement/movement.h"

void CPUMoveToAir(Brain*) {}
