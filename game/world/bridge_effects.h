// The built-in effect strings of the bridge bases' buildings, given to the maps'
// "brbasA1".."brbasA3" complexes when a map is loaded.
#pragma once

#include "game/world/map/map_load.h"

// The table and its number of rows.
const BuildingEffectRow* BridgeBaseEffects(int* rows);
