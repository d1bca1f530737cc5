// The computer player's movement steps: one step of driving for the class of its
// current vehicle, run by the brain on Move and MoveAgain. A step writes the brain's
// input record, hands it to the game for 1000 ms and queues the next event (MoveAgain
// while there is path left, OrderDone when it is used up, MoveFailed when the PT boat
// has no path).
//
// The brain calls one entry point per class of vehicle: GroundMoveDispatch for the
// tank, jeep and ASV (pursuit, attack points, then path following), CPUMoveTo for the
// PT boat and CPUMoveToAir for the helicopter and the jet (movement/air/).
#pragma once

#include <cstdint>
#include <memory>

#include "game/players/computer/paths/local_path.h"
#include "game/players/computer/strategy/strategy_state.h"

class Brain;

// The ground dispatch for the tank, jeep and ASV: pursuit of the strategy's target
// vehicle (the attack points then go), else the head attack point, else the follower
// of the vehicle's class while a grid node or a local point exists.
void GroundMoveDispatch(Brain* brain);
// The followers of the tank and ASV, and of the jeep.
void CPUFollowPathTracked(Brain* brain);
void CPUFollowPathJeep(Brain* brain);
// One step for the PT boat.
void CPUMoveTo(Brain* brain);
// The dispatch for the helicopter and the jet.
void CPUMoveToAir(Brain* brain);
// Pursuit steering: mode 1 an attack point, mode 2 the pursued vehicle.
void PursuitSteer(Brain* brain, int mode);
// Puts the movement steps' own clocks and states back to their start (each game start).
void MovementRunReset();

// Blocked states of the ground followers.
enum BlockedState : std::uint8_t {
  kBlockedFree = 0,
  kBlockedShoot = 1,  // blocked by something to shoot at
  kBlockedOther = 2,
};

// The clocks and states the movement steps share (one computer player at a time):
// kept for the run of the program, put back by MovementRunReset at each game start.
struct MovementRunState {
  // The tank and ASV follower.
  CpClock trackedScan;               // the threat scan
  std::uint8_t trackedBlocked = kBlockedFree;
  std::uint32_t trackedBlockedSince = 0;  // game ms; 0 = none
  // The jeep follower.
  CpClock jeepScan;                  // the scan of turrets ahead
  std::uint32_t jeepRepathTime = 0;  // game ms of the last re-path or corner point
  std::uint8_t jeepBlocked = kBlockedFree;
  std::uint32_t jeepBlockedSince = 0;
  // The pursuit.
  CpClock engageCheck;               // the engageability check of the target
  std::uint8_t asvFireToggle = 0;    // the ASV fires every other step
  std::uint32_t evadeStart = 0;      // game ms the evade began; 0 = not evading
  float evadeDirection = 1.0f;
  // The local path finders of the two ground followers, built on first use.
  std::unique_ptr<LocalPathfinder> trackedFinder;
  std::unique_ptr<LocalPathfinder> jeepFinder;
};
extern MovementRunState g_moveRun;
