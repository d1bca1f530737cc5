// Until the computer player's strategy is built it keeps no path data to update.
#include "game/players/strategy.h"

void StrategyCellChanged(const Vec3&) {}
