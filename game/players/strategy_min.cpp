// Until the computer player's targets, flags and checks are built: the calls they
// take from the world are logged.
#include "game/players/strategy.h"

#include "game/players/players.h"
#include "game/players/session.h"

std::vector<std::string> g_strategyCallLog;

Vehicle* StrategyNearestThreat(int kind) {
  if (g_computerPlayer) g_strategyCallLog.push_back("StrategyNearestThreat " + std::to_string(kind));
  return nullptr;
}

void StrategyNoteCapturedFlag(Flag*) {
  if (g_computerPlayer) g_strategyCallLog.push_back("StrategyNoteCapturedFlag");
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
