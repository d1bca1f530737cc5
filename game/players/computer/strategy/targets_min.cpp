// Until the targets and retreat of the computer player are built: no target is found
// and no retreat is ordered.
#include "game/players/computer/strategy/targets.h"

void StrategyTargetScan(StrategyState*) {}
void StrategyCheckStrength(StrategyState*) {}
void StrategyCheckAmmo(StrategyState*) {}
void StrategyCheckFuel(StrategyState*) {}
