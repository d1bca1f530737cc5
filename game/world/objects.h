// World objects as the engine reaches them: the object table and handles, the
// manager list and the draw-chain builders (game/world/objects/), and the complex
// queries handed to the screen module (game/world/map/complex_grid.h).
#pragma once

#include <cstdint>

#include "common/list.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/map/complex_grid.h"
#include "game/world/objects/object_table.h"
#include "interface/game_object.h"
