// The computer player's movement steps: one step of driving for the class of its
// current vehicle, run by the brain on Move and MoveAgain. A step writes the brain's
// input record, hands it to the game for 1000 ms and queues the next event.
#pragma once

class Brain;

// The ground dispatch for the tank, jeep and ASV.
void GroundMoveDispatch(Brain* brain);
// One step for the PT boat.
void CPUMoveTo(Brain* brain);
// The dispatch for the helicopter and the jet.
void CPUMoveToAir(Brain* brain);
// Pursuit steering: mode 1 an attack point, mode 2 the pursued vehicle.
void PursuitSteer(Brain* brain, int mode);
// Puts the movement steps' own clocks and states back to their start (each game start).
void MovementRunReset();
