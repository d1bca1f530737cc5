// The computer player's targets, threats and retreat: the engage scan that picks an
// enemy vehicle, the retreat checks on strength, ammunition and fuel that the brain
// runs after every scan of a move. Each works on the strategy record of the computer
// player (g_computerPlayer->strategy).
#pragma once

struct StrategyState;

// The engage scan, run by the brain before every plan and move.
void StrategyTargetScan(StrategyState* s);
// The retreat checks, in this order after every scan of a Move or MoveAgain event:
// each may set a retreat order (9, 10, 11) and post OrderDone.
void StrategyCheckStrength(StrategyState* s);
void StrategyCheckAmmo(StrategyState* s);
void StrategyCheckFuel(StrategyState* s);
