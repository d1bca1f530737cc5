// The software module keeps the map's texture coordinates in the map's own units when
// it opens a map; the terrain drawing scales them to the device's texel units as it
// draws.
#include "screen/core/render_map.h"

float MapTexCoordScale() { return 1.0f; }
