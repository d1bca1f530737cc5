// Until the computer player's brain and strategy are built: the calls are logged.
#include "game/players/strategy.h"

#include "game/players/players.h"
#include "game/players/session.h"

std::vector<std::string> g_strategyCallLog;

void BrainReset() {
  if (g_computerPlayer) g_strategyCallLog.push_back("BrainReset");
}

void BrainPostEvent(int code) {
  if (g_computerPlayer) g_strategyCallLog.push_back("BrainPostEvent " + std::to_string(code));
}

void StrategyClearOrders() {
  if (!g_computerPlayer) return;
  g_computerPlayer->strategy.targetVehicle = nullptr;
  g_computerPlayer->strategy.pursuitLocked = 0;
  g_strategyCallLog.push_back("StrategyClearOrders");
}

void StrategyNoteCapturedFlag(Flag*) {
  if (g_computerPlayer) g_strategyCallLog.push_back("StrategyNoteCapturedFlag");
}

void StrategyClearField() {
  if (g_computerPlayer) g_strategyCallLog.push_back("StrategyClearField");
}

void StrategyNoteDamage(Vehicle*, int hitPointsBefore, int amount) {
  if (g_computerPlayer)
    g_strategyCallLog.push_back("StrategyNoteDamage " + std::to_string(hitPointsBefore) + " " +
                                std::to_string(amount));
}

void StrategyMissileIncoming() {
  if (!g_computerPlayer) return;
  g_computerPlayer->strategy.missileIncoming = 1;
  g_strategyCallLog.push_back("StrategyMissileIncoming");
}

void StrategyNoteTurret(GameObject*) {
  if (g_computerPlayer) g_strategyCallLog.push_back("StrategyNoteTurret");
}

void StrategyCellChanged(const Vec3&) {}
