// The game's side of the world-object base classes: the managers the engine's
// collision queries, segment casts and blasts walk, and the blast colour byte.
#pragma once

#include <cstdint>

#include "interface/game_object.h"

// The managers the segment casts and blasts walk, in their order; null while a game
// has not built them.
extern ObjectManager* g_vehicleRoster;
extern ObjectManager* g_wreckManager;
extern ObjectManager* g_manManager;
extern ObjectManager* g_carrierManager;
extern ObjectManager* g_mineManager;

// Where the object stands: its matrix's translation; the origin for no object or one
// without a matrix.
inline Vec3 PositionOf(GameObject* object) {
  const Mat34* m = object ? object->GetMatrix() : nullptr;
  return m ? m->Translation() : Vec3{};
}

// The colour (0..15) charged with damage dealt without an attacker; 16 when none.
extern std::uint8_t g_lastAttackerColour;
