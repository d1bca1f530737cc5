// Until the computer player's tactics are built: no order is given.
#include "game/players/computer/strategy/tactics.h"

void StrategyRaidTactics(StrategyState*) {}
void StrategyFlagRunTactics(StrategyState*) {}
void StrategyAttackTactics(StrategyState*) {}
