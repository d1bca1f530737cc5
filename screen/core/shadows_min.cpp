// Least version of the object shadows: no casters, no cell is touched. The shadows'
// own file replaces this one.
#include "screen/core/world_passes.h"

void CollectShadowCasters() {}
int CellHasShadow(ClipVertex*, ClipVertex*, ClipVertex*, ClipVertex*) { return 1; }
int DrawTriangleShadows(ClipVertex*, ClipVertex*, ClipVertex*) { return 0; }
