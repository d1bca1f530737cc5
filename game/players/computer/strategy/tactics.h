// The computer player's tactics: while no order runs, the tactics of the current mode
// give the next order and, in the bunker, choose the vehicle kind to launch (the
// brain's plan launches `chosenKind`). Also the answer to an enemy jeep taking a flag
// and the pursuit order.
#pragma once

class Vehicle;
struct StrategyState;

// Ranges of the tactics (x and z unless said): a ground vehicle this near its bunker
// may change to an aircraft; a vehicle this near the bunker or the own flag stays on
// guard; an active mine this near a tower under SAM cover sends the ASV first.
inline constexpr float kChangeVehicleRange = 200.0f;
inline constexpr float kGuardRange = 300.0f;
inline constexpr float kTowerMineRange = 150.0f;
// More enemy turrets than this around a tower keep the helicopter off it.
inline constexpr int kHeliTurretLimit = 12;
// StrategyFlagTaken: a jeep this far from its bunker (3D) is given up; the reach of
// a tank or ASV in each region of the carrier's way home.
inline constexpr float kJeepGiveUpRange = 250.0f;
inline constexpr float kBehindCarrierReach = 200.0f;
inline constexpr float kBeyondHomeReach = 350.0f;
inline constexpr float kBesideRouteReach = 400.0f;
// The pursuit's flying heights.
inline constexpr float kJetPursuitAltitude = 800.0f;
inline constexpr float kPursuitAltitude = 150.0f;

void StrategyRaidTactics(StrategyState* s);
void StrategyFlagRunTactics(StrategyState* s);
void StrategyAttackTactics(StrategyState* s);
// Order 5 on the first known tower (or the enemy flag), with the vehicle choice.
void StrategyAttackTowers(StrategyState* s);
// Order 7: the capture of the enemy flag.
void StrategyFlagRun(StrategyState* s);
// An enemy vehicle took a flag aboard: pursue, intercept at its bunker, or change
// vehicles.
void StrategyFlagTaken(StrategyState* s, Vehicle* carrier);
// Order 12 on the first other participant's vehicle; home when there is none.
void StrategyPursue(StrategyState* s);
// The raid route: the far corner (maximum x and z) of every enemy flag tower's box.
void StrategyBuildRaidRoute(StrategyState* s);
