// The computer player's flags and flag towers: which flags are its own and the
// enemy's, the enemy flag towers it knows, the marks it sets in complexes, its answer
// to a bridge falling on its path, the opening of a flag tower, and the attack route
// of an aircraft bent around the enemy SAM sites.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/players/computer/paths/local_path.h"

class Flag;
class GameObject;
struct Complex;
struct StrategyState;

// Distance (approximate, x and z) below which a flag tower near the vehicle is learned.
inline constexpr int kTowerDiscoveryRange = 1500;
// Straight-line distance within which StrategyOpenFlagTower opens the towers.
inline constexpr float kOpenTowerRange = 50.0f;
// Approach heights over the target: a helicopter, anything else.
inline constexpr float kHeliApproachHeight = 20.0f;
inline constexpr float kJetApproachHeight = 50.0f;
// The approach cells lie this many cells from the target (straight and diagonal).
inline constexpr int kApproachCells = 10;
inline constexpr int kApproachDiagonalCells = 7;
// The line out past the target that must be clear too.
inline constexpr float kApproachOvershoot = 150.0f;
// Step of the walk around the SAM sites, and the distance short of the goal (beyond
// the SAM range) at which it stops.
inline constexpr float kApproachStep = 20.0f;
inline constexpr float kApproachGoalMargin = 20.0f;

// Picks `enemyFlag` and `ownFlag` among the flags in play when either is empty; forgets
// an enemy flag that left play (and the turret list with it).
void StrategyChooseFlags(StrategyState* s);
// Its jeep brought a flag home: its own flag back sends it into flag-run mode; an
// enemy flag's team is noted as captured and that team's towers are forgotten.
void StrategyNoteCapturedFlag(StrategyState* s, Flag* flag);
// Every think time with a vehicle: learns the enemy flag towers near it.
void StrategyDiscoverTowers(StrategyState* s);
// Every enemy flag tower not yet picked (and of no captured team) becomes known.
void StrategyKnowAllTowers(StrategyState* s);
// Every think time: forgets known towers that were destroyed.
void StrategyPruneTowers(StrategyState* s);
// The first tick of a game: marks every fifth enemy turret as picked.
void StrategyMarkTurrets(StrategyState* s);
// A bridge at the point fell: a ground vehicle with that cell ahead on its grid path
// re-plans at once; one that passed it may not drive the path back.
void StrategyCellChanged(StrategyState* s, const Vec3& point);
// Leaves every building of the flag towers near the object with one hit point.
void StrategyOpenFlagTower(GameObject* object);
// The tower's fifth building (its first when it has fewer) is destroyed; a tower with
// no buildings counts as standing.
bool FlagTowerFallen(Complex* tower);
// The route of a helicopter (13) or jet (14) attack from the start cell to the target
// cell, a list of world points the brain then owns; null only when out of memory.
PathPoint* PlanAttackApproach(StrategyState* s, int kind, int startX, int startZ, int targetX, int targetZ);
// The default route bent around enemy and neutral SAM sites: the points that step
// away from SAM cover on the way from the start to the goal, followed by the default
// route; the default route alone when no cover is met or the step budget runs out.
PathPoint* BuildApproachPath(StrategyState* s, PathPoint* defaultRoute);
