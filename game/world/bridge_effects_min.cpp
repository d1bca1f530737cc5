// Until the bridge kind exists the bridge bases keep the effect strings of their map.
#include "game/world/bridge_effects.h"

const BuildingEffectRow* BridgeBaseEffects(int* rows) {
  if (rows) *rows = 0;
  return nullptr;
}
