// The computer player's orders and their completion: the order operations the tactics,
// the retreat checks and the flag rules call, what each mode does when the current
// order ends (the brain's OrderDone event), and the jeep check that starts every move.
// Every order sets `busy`, writes the brain's target cell and posts Plan, or lays a
// one-point local path and posts MoveAgain.
#pragma once

class Flag;
struct StrategyState;

// Ground vehicles farther than this from their bunker (x and z) while an enemy flag is
// known are given up when more of their kind are left.
inline constexpr float kReturnGiveUpRange = 300.0f;
// The bunker's door: StrategyEnterBunker drives in from between these distances.
inline constexpr float kEnterBunkerMin = 3.0f;
inline constexpr float kEnterBunkerMax = 50.0f;
// A vehicle this close to a flag drives straight at it.
inline constexpr float kFlagReach = 150.0f;
// Arrival radii of the one-point paths and of the reversed route home.
inline constexpr float kFlagArrivalRadius = 1.0f;
inline constexpr float kJeepHomeArrivalRadius = 10.0f;
inline constexpr float kHomeArrivalRadius = 4.0f;

// Gives up the participant's vehicle (the session destroys it; the participant starts
// again from its bunker).
void StrategyGiveUpVehicle(StrategyState* s);
// Order 3: an aircraft or PT boat flies to its carrier; without a carrier it is given up.
void StrategyGoHome(StrategyState* s);
// By the vehicle's kind: the carrier (helicopter, jet, PT boat) or the bunker (tank,
// jeep, ASV); nothing without a vehicle.
void StrategyHeadHome(StrategyState* s);
// Order 4: a ground vehicle drives back to its bunker, along its route reversed when it
// came out along it.
void StrategyReturnToBunker(StrategyState* s);
// The last metres into the bunker.
void StrategyEnterBunker(StrategyState* s);
// Order 7: to the flag, straight at it once near (and then home when it carries one).
void StrategyGoToFlag(StrategyState* s, Flag* flag);
void StrategyGoToPoint(StrategyState* s, float x, float z);
// Order 13: to the own defended wall group, else home.
void StrategyGoToDefendedRegion(StrategyState* s);

// The order-completion steps of modes 1 (raid), 2 (flag run) and 3 (attack).
void StrategyRaidOrderDone(StrategyState* s);
void StrategyFlagRunOrderDone(StrategyState* s);
void StrategyAttackOrderDone(StrategyState* s);
// The first step of the brain's Move event: a jeep that should not go on turns back.
void StrategyJeepAbort(StrategyState* s);
