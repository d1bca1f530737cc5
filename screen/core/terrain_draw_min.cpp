// Least version of the terrain drawing: no map is bound, so there is no region. The
// terrain drawing replaces this file.
#include "screen/core/world_passes.h"

TileRegion* VisibleTileRegion(const ViewCamera&, ModelBox*) { return nullptr; }
void DrawTerrain(TileRegion*) {}
