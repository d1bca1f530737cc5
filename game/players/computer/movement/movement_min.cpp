// Until the computer player's movement steps are built: no step moves the vehicle.
#include "game/players/computer/movement/movement.h"

void GroundMoveDispatch(Brain*) {}
void CPUMoveTo(Brain*) {}
void PursuitSteer(Brain*, int) {}
void MovementRunReset() {}
