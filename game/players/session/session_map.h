// The session's use of the map: loading it for a game and giving its complexes a team.
#pragma once

#include "common/result.h"

struct MapData;

// Loads "Maps\<name>" with the extension's last letter ('p' ".map", 's', 'j') into the
// one loaded map. 0 or the loader's error.
Result SessionMapLoad(const char* name, char letter);
// The complex `index` of the map takes the team (16: none).
void SessionSetComplexTeam(const MapData* map, int index, int team);
// Empties the complex grid (games without complexes).
void ComplexGridClear();
