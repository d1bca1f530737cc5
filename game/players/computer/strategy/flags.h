// The computer player's flags and flag towers: which flags are its own and the
// enemy's, the enemy flag towers it knows, the marks it sets in complexes, and the
// attack route of an aircraft.
#pragma once

#include <cstdint>

#include "game/players/computer/paths/local_path.h"

struct StrategyState;

// Picks `enemyFlag` and `ownFlag` among the flags in play when either is empty; forgets
// an enemy flag that left play (and the turret list with it).
void StrategyChooseFlags(StrategyState* s);
// Every think time with a vehicle: learns the enemy flag towers near it.
void StrategyDiscoverTowers(StrategyState* s);
// Every think time: forgets known towers that were destroyed.
void StrategyPruneTowers(StrategyState* s);
// The first tick of a game: marks every fifth enemy turret as picked.
void StrategyMarkTurrets(StrategyState* s);
// The route of a helicopter (13) or jet (14) attack from the start cell to the target
// cell, a list of world points the brain then owns; null when none.
PathPoint* PlanAttackApproach(StrategyState* s, int kind, int startX, int startZ, int targetX, int targetZ);
