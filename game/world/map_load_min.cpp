// Until the map loader exists no map is ever loaded, so there is nothing to free.
#include "game/world/map_load.h"

void MapUnload() {}
