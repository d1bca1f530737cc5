// Until the map loader and the database exist, a map header keeps its own parameters.
#include "game/world/map_defaults.h"

void MapApplyDefaults(std::uint8_t* header, std::size_t size) {
  (void)header;
  (void)size;
}
