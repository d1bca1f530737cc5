// What the vehicles and world objects use of the computer player: its strategy record
// (g_computerPlayer->strategy), and the calls that tell it what happened. Every call
// does nothing while there is no computer player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Flag;
class GameObject;
class Vehicle;

#include "game/players/computer/brain.h"
#include "game/players/computer/strategy/strategy_state.h"

// Clears its paths, pending movement, events and input (BrainReset of its brain).
void BrainReset();
// Appends an event to its queue.
void BrainPostEvent(int code);
// Clears its current orders (and the target), keeping the mode.
void StrategyClearOrders();
// The nearest enemy vehicle within reach of its vehicle, or null.
Vehicle* StrategyNearestThreat(int kind);
// Its jeep has brought a flag home into its bunker.
void StrategyNoteCapturedFlag(Flag* flag);
// A jeep took a flag aboard: when it is not the computer player's own and the computer
// player has a vehicle out, the computer player answers (pursuit, intercept or a
// change of vehicle).
void StrategyFlagTaken(Vehicle* carrier);
// Forgets the enemy flag it was after (its vehicle went back into the bunker).
void StrategyClearField();
// Damage to its own vehicle: the hit points before the hit and the amount.
void StrategyNoteDamage(Vehicle* vehicle, int hitPointsBefore, int amount);
// A missile homes on its aircraft: sets the incoming-missile flag.
void StrategyMissileIncoming();
// A turret fired at the ground vehicle it drives.
void StrategyNoteTurret(GameObject* turret);

#include "common/math/math_types.h"

// A map cell changed what blocks it (a bridge fell there): the strategy's path data
// near the point is out of date.
void StrategyCellChanged(const Vec3& point);
