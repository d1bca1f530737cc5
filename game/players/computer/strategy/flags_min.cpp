// Until the computer player's flags and flag towers are built: no flag is chosen, no
// tower learned or forgotten, no turret marked, no attack route laid.
#include "game/players/computer/strategy/flags.h"

void StrategyChooseFlags(StrategyState*) {}
void StrategyDiscoverTowers(StrategyState*) {}
void StrategyPruneTowers(StrategyState*) {}
void StrategyMarkTurrets(StrategyState*) {}
PathPoint* PlanAttackApproach(StrategyState*, int, int, int, int, int) { return nullptr; }
