// Until the computer player's flags are built: the calls they take from the world are
// logged.
#include "game/players/strategy.h"

#include "game/players/players.h"
#include "game/players/session.h"

std::vector<std::string> g_strategyCallLog;

void StrategyNoteCapturedFlag(Flag*) {
  if (g_computerPlayer) g_strategyCallLog.push_back("StrategyNoteCapturedFlag");
}

void StrategyMissileIncoming() {
  if (!g_computerPlayer) return;
  g_computerPlayer->strategy.missileIncoming = 1;
  g_strategyCallLog.push_back("StrategyMissileIncoming");
}

void StrategyCellChanged(const Vec3&) {}
