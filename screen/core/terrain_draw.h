// Terrain drawing of the world views: the visible cell region of a camera and the
// cells of a region drawn from two row buffers of transformed grid vertices, plain
// cells as two triangles (with the water texture on shore triangles), subdivided
// cells with their full or reduced mesh, shadowed cells through the shadows.
#pragma once

#include <cstdint>

#include "common/math_types.h"
#include "common/view_camera.h"
#include "screen/core/clip.h"

// The cells a camera can see, widened by two cells: the bounds clamped to the map
// (inclusive), the unclamped minimum (the visibility grid's origin) and the unclamped
// width and depth in cells, and the camera it was found for.
struct TileRegion {
  int minX = 0, minZ = 0, maxX = 0, maxZ = 0;
  int originX = 0, originZ = 0;
  int sizeX = 0, sizeZ = 0;
  const ViewCamera* camera = nullptr;
};

// A vertex of the terrain drawing: the clip vertex and its world position. Every clip
// vertex the terrain hands to the shadows (CellHasShadow, DrawTriangleShadows) is the
// head of one of these, so the shadows reach its world position through it.
struct TerrainVertex {
  ClipVertex v;
  Vec3 world;
};
inline const Vec3& TerrainVertexWorld(const ClipVertex* v) {
  return reinterpret_cast<const TerrainVertex*>(v)->world;
}

// The row buffers hold one grid row each.
inline constexpr int kTerrainRowVertices = 256;

// Fills buffer[0 .. x1 - x0] with the grid vertices (x, z) for x = x0 .. x1: world
// position (corners below the water level at height 0), shade, camera-space position
// through `worldToCamera`. Corners the map does not hold are at level 0 with shade 0.
void TerrainRowVertices(TerrainVertex* buffer, int z, int x0, int x1, const Mat34& worldToCamera);

// Draws cell (x, z) of the bound map with its corners a = (x, z), b = (x + 1, z),
// c = (x + 1, z + 1), d = (x, z + 1), after DrawTerrain set up the frame: directly,
// or with the shadows that fall on it.
void DrawTerrainCell(int x, int z, TerrainVertex* a, TerrainVertex* b, TerrainVertex* c, TerrainVertex* d);
void DrawTerrainCellShadowed(int x, int z, TerrainVertex* a, TerrainVertex* b, TerrainVertex* c,
                             TerrainVertex* d);
