// The calls of the world whose subsystems are not built yet: logged.
#include "game/players/strategy.h"

#include "game/players/players.h"
#include "game/players/session.h"

std::vector<std::string> g_strategyCallLog;

void StrategyMissileIncoming() {
  if (!g_computerPlayer) return;
  g_computerPlayer->strategy.missileIncoming = 1;
  g_strategyCallLog.push_back("StrategyMissileIncoming");
}
