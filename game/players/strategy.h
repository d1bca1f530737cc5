// What the vehicles and world objects use of the computer player: the part of its
// strategy record they read and write, and the calls that tell it what happened.
// Until the computer player is built these are minimal: the record holds only those
// fields, the calls keep a line each in g_strategyCallLog (tests read it) and do
// nothing else. Every call does nothing while there is no computer player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Flag;
class GameObject;
class Vehicle;

// Order of the computer player that pursues an enemy vehicle.
inline constexpr std::int32_t kOrderPursueVehicle = 12;
// Brain event: the current order is done.
inline constexpr int kBrainEventOrderDone = 5;

struct StrategyState {
  std::int32_t order = 0;
  std::int32_t mode = -1;
  std::uint8_t rechooseVehicle = 0;  // its jeep died with an enemy in reach
  std::uint8_t pursuitLocked = 0;    // a pursuit that may not be broken off
  Vehicle* targetVehicle = nullptr;  // the enemy vehicle being engaged
  std::uint8_t missileIncoming = 0;  // a missile homes on its aircraft
};

// Clears its paths, pending movement and events.
void BrainReset();
// Appends an event to its queue.
void BrainPostEvent(int code);
// Clears its current orders (and the target), keeping the mode.
void StrategyClearOrders();
// The nearest enemy vehicle within reach of its vehicle, or null.
Vehicle* StrategyNearestThreat(int kind);
// Its jeep has brought an enemy flag home into its bunker.
void StrategyNoteCapturedFlag(Flag* flag);
// Forgets the enemy flag it was after (its vehicle went back into the bunker).
void StrategyClearField();
// Damage to its own vehicle: the hit points before the hit and the amount.
void StrategyNoteDamage(Vehicle* vehicle, int hitPointsBefore, int amount);
// A missile homes on its aircraft: sets the incoming-missile flag.
void StrategyMissileIncoming();
// A turret fired at the ground vehicle it drives.
void StrategyNoteTurret(GameObject* turret);

extern std::vector<std::string> g_strategyCallLog;

#include "common/math_types.h"

// A map cell changed what blocks it (a bridge fell there): the strategy's path data
// near the point is out of date.
void StrategyCellChanged(const Vec3& point);
