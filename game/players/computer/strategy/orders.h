// The computer player's orders and their completion: what each mode does when the
// current order ends (the brain's OrderDone event), and the jeep check that starts
// every move.
#pragma once

struct StrategyState;

// The order-completion steps of modes 1 (raid), 2 (flag run) and 3 (attack).
void StrategyRaidOrderDone(StrategyState* s);
void StrategyFlagRunOrderDone(StrategyState* s);
void StrategyAttackOrderDone(StrategyState* s);
// The first step of the brain's Move event: a jeep that should not go on turns back.
void StrategyJeepAbort(StrategyState* s);
