/*
 * Loads a named map into the one shared map and sets the team of its complexes, ignoring an index
 * outside the table.
 */
#include "game/players/session/session_map.h"

#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "interface/map_data.h"

Result SessionMapLoad(const char* name, char letter) { return MapLoad(&g_map, name, letter); }

void SessionSetComplexTeam(const MapData* map, int index, int team) {
  if (!map || !map->complexes || index < 0 || index >= map->complexCount) return;
  map->complexes[index].object.team = std::uint8_t(team);
}
