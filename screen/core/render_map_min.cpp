// Least version of the terrain drawing's map binding: the module holds no map yet.
// The terrain drawing replaces this file.
#include "interface/screen_exports.h"

Result RenderMapOpen(MapData* map) { return map ? kResultOk : kResultBadArgument; }

void RenderMapClose() {}
