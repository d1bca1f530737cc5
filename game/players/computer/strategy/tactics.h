// The computer player's tactics: while no order runs, the tactics of the current mode
// give the next order and, in the bunker, choose the vehicle kind to launch.
#pragma once

struct StrategyState;

void StrategyRaidTactics(StrategyState* s);
void StrategyFlagRunTactics(StrategyState* s);
void StrategyAttackTactics(StrategyState* s);
