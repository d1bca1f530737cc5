// Terrain drawing of the world views: the visible cell region of a camera and the
// cells of a region drawn from two row buffers of transformed grid vertices, plain
// cells as two triangles (with the water texture on shore triangles), subdivided
// cells with their full or reduced mesh, shadowed cells through the shadows.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/math/view_camera.h"
#include "screen/core/draw/clip.h"

// The cells a camera can see, widened by two cells: the bounds clamped to the map
// (inclusive), the unclamped minimum (the visibility grid's origin) and the unclamped
// width and depth in cells, and the camera it was found for.
struct TileRegion {
  int minX = 0, minZ = 0, maxX = 0, maxZ = 0;
  int originX = 0, originZ = 0;
  int sizeX = 0, sizeZ = 0;
  const ViewCamera* camera = nullptr;
};

// Fills the clipper's row buffer `which` (0 or 1) at 0 .. x1 - x0 with the grid
// vertices (x, z) for x = x0 .. x1: world position (corners below the water level at
// height 0) in the buffer's world slots, shade, camera-space position through
// `worldToCamera`. Corners the map does not hold are at level 0 with shade 0.
void TerrainRowVertices(int which, int z, int x0, int x1, const Mat34& worldToCamera);

// Draws cell (x, z) of the bound map with its corners a = (x, z), b = (x + 1, z),
// c = (x + 1, z + 1), d = (x, z + 1) (row-buffer vertices, whose world positions
// ClipWorldPosition finds), after DrawTerrain set up the frame: directly, or with the
// shadows that fall on it. The extra vertices of a subdivided cell take the general
// pool's entries 4 and up, with their world positions.
void DrawTerrainCell(int x, int z, ClipVertex* a, ClipVertex* b, ClipVertex* c, ClipVertex* d);
void DrawTerrainCellShadowed(int x, int z, ClipVertex* a, ClipVertex* b, ClipVertex* c, ClipVertex* d);
