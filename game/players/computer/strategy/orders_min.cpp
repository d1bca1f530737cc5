// Until the computer player's orders are built: an ended order gives no follow-up and
// the jeep check changes nothing.
#include "game/players/computer/strategy/orders.h"

void StrategyRaidOrderDone(StrategyState*) {}
void StrategyFlagRunOrderDone(StrategyState*) {}
void StrategyAttackOrderDone(StrategyState*) {}
void StrategyJeepAbort(StrategyState*) {}
