#include "game/players/session_map.h"

#include "game/world/complex.h"
#include "interface/map_data.h"

// TEMP until the map loader lands: no map can be loaded.
Result SessionMapLoad(const char*, char) { return kResultFail; }

void ComplexGridClear() {}

void SessionSetComplexTeam(const MapData* map, int index, int team) {
  if (!map || !map->complexes || index < 0 || index >= map->complexCount) return;
  map->complexes[index].object.team = std::uint8_t(team);
}
