// The visible tile region of a camera and the terrain drawing over it. Each grid
// vertex of the region is transformed once a frame, in a row buffer that the cells on
// both sides of the row share; cells are lit by the shade bytes RenderMapOpen made, so
// drawing multiplies the tile texture by a grey vertex shade and does no lighting.
#include "screen/core/module/back_end.h"
#include "screen/core/world/terrain_draw.h"

#include <cmath>

#include "common/bytes.h"
#include "common/math/math3d.h"
#include "common/terrain.h"
#include "interface/screen_exports.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/render_map.h"
#include "screen/core/world/terrain_visibility.h"
#include "screen/core/draw/contents.h"
#include "screen/core/module/views.h"
#include "screen/core/world/world_passes.h"

namespace {

// Finds the rectangle of map cells a camera can reach and draws its visible cells row by row.
// VisibleTileRegion fills the region kept in s_terrain and DrawTerrain walks it, with two row
// buffers that swap roles so that each vertex row is transformed once. Each cell is then drawn
// either as two triangles between its corners or from its shape's own vertex and triangle lists.
// The cell functions read the matrix, texture scale and detail distance that DrawTerrain puts into
// s_terrain, so they give correct results only after it has set them.
struct TerrainFrame {
  TileRegion region;
  float detailDistance = 0.0f;
  Mat34 worldToCamera = kMat34Identity;
  float texScale = 1.0f;  // map texture coordinates to the device's texel units
  Texture* water = nullptr;
} s_terrain;

// A vertex without a stored world position yields the origin.
Vec3 WorldOf(const ClipVertex* v) {
  const float* w = ClipWorldPosition(v);
  return w ? Vec3{w[0], w[1], w[2]} : Vec3{0.0f, 0.0f, 0.0f};
}

// Float to a cell index without an out-of-range conversion (NaN gives 0).
int CellIndex(double v) {
  if (!(v == v)) return 0;
  if (v > 1.0e8) return 100000000;
  if (v < -1.0e8) return -100000000;
  return int(v);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Clips the triangle against the view, projects what is left and draws it as a fan.
void DrawTriangleClipped(ClipVertex* a, ClipVertex* b, ClipVertex* c) {
  ClipVertex* input[4] = {a, b, c, nullptr};
  DrawClippedFan(input, 3);
}

// Corner vertices are shared by neighbouring triangles and cells that map them differently, so the
// coordinates have to be set again before every triangle.
void SetST(ClipVertex* v, const TexCoord& tc) {
  v->tmu[0].sow = tc.u * s_terrain.texScale;
  v->tmu[0].tow = tc.v * s_terrain.texScale;
}

// The tile entry of cell (x, z), null when the map does not hold a usable one.
const TileEntry* CellEntry(const MapData& map, int x, int z) {
  // Cells are stored in rows of kMapGridSize whatever the map's own width, so z = 2 starts at
  // index 2 * kMapGridSize.
  const int index = z * kMapGridSize + x;
  if (x < 0 || x >= kMapGridSize || z < 0 || index >= map.cellCount) return nullptr;
  const int tile = map.cells[index].tileEntry;
  if (tile >= map.tileEntryCount) return nullptr;
  const TileEntry* entry = &map.tileEntries[tile];
  return entry->shape ? entry : nullptr;
}

// Draws a cell without extra vertices as two triangles, with three texture coordinates for each.
// Corners a and b lie on the row at z, c and d on the next one, with c below b and d below a.
void DrawPlainCell(const MapData& map, const TileShape& shape, ClipVertex* a, ClipVertex* b, ClipVertex* c,
                   ClipVertex* d, bool shadowed) {
  // The six coordinates must lie inside the map's table.
  const TexCoord* tc = shape.texCoords;
  if (!tc || !map.texCoords || map.texCoordCount < 6 || tc < map.texCoords || tc > map.texCoords + (map.texCoordCount - 6))
    return;
  if (shape.texture) TextureSelect(shape.texture);
  // By default the quad is split along a-c. A nonzero diagonal turns the triangles into a, d, b
  // and b, d, c, split along b-d with the same winding, which culling depends on.
  ClipVertex* tris[2][3] = {{a, c, b}, {a, d, c}};
  if (shape.diagonal) {
    tris[0][1] = d;
    tris[1][0] = b;
  }
  for (int t = 0; t < 2; ++t) {
    float s = 0.0f, u = 0.0f;
    for (int k = 0; k < 3; ++k) {
      SetST(tris[t][k], tc[3 * t + k]);
      s += tris[t][k]->tmu[0].sow;
      u += tris[t][k]->tmu[0].tow;
    }
    // The mean of the three corners decides which part of the tile texture the triangle shows, so
    // one corner on the patch's border does not matter.
    s /= 3.0f;
    u /= 3.0f;
    // Shore tiles carry a patch that stands for open water: such triangles show the
    // water texture, repeated every 64 texels of the tile.
    const bool water = !shadowed && shape.kind == 4 && s_terrain.water && s > 224.0f && s < 255.0f && u > 129.0f &&
                       u < 191.0f;
    if (water) {
      TextureSelect(s_terrain.water);
      for (int k = 0; k < 3; ++k) {
        ClipVertex& v = *tris[t][k];
        // The remainder within 64 is stretched to the full 256 range: 230 leaves 38 and becomes
        // 152. The shared vertex is changed in place, which is harmless since SetST rewrites it
        // for the next triangle.
        v.tmu[0].sow = 4.0f * float(CellIndex(v.tmu[0].sow) % 64);
        v.tmu[0].tow = 4.0f * float(CellIndex(v.tmu[0].tow) % 64);
      }
    }
    if (shadowed) DrawTriangleShadows(tris[t][0], tris[t][1], tris[t][2]);
    DrawTriangleClipped(tris[t][0], tris[t][1], tris[t][2]);
    // The second triangle of the cell may not be water and needs the tile texture back.
    if (water && shape.texture) TextureSelect(shape.texture);
  }
}

// Draws a cell from its shape's triangle list. Vertex numbers 0 to 3 mean the cell's corners from
// the row buffers; higher ones are built here in the clip pool under the same number.
void DrawSubdividedCell(const MapData& map, const TileEntry& entry, ClipVertex* a, ClipVertex* b,
                        ClipVertex* c, ClipVertex* d, bool shadowed) {
  const TileShape& shape = *entry.shape;
  // The sum of four depths is compared with a limit that DrawTerrain has already multiplied by
  // four, which tests the average depth without a division. Shapes without a reduced form always
  // use the full one.
  const float depthSum = ClipCamZ(*a) + ClipCamZ(*b) + ClipCamZ(*c) + ClipCamZ(*d);
  const bool near = depthSum < s_terrain.detailDistance || shape.reducedVertexCount == 0;
  int count = near ? shape.vertexCount : shape.reducedVertexCount;
  if (count > shape.vertexCount) count = shape.vertexCount;
  const int triangles = near ? shape.triangleCount : shape.diagonal;
  const std::uint8_t* list = shape.triangles[near ? 0 : 1];
  if (!list || !shape.vertices || !map.texCoords) return;
  if (shape.texture) TextureSelect(shape.texture);

  // The extra vertices, cell-local above corner a, placed in camera space through the
  // world-to-camera matrix moved to corner a.
  ClipVertex* pool = ClipGeneralPool();
  const Vec3 origin = WorldOf(a);
  Vec3 local[256];
  for (int i = 4; i < count; ++i) {
    const TileVertex& tv = shape.vertices[i];
    // Heights and light bytes are stored for the extra vertices only, so vertex 4 reads entry 0.
    // Heights are in 1/256 units: 128 raises the vertex by 0.5 above corner a.
    local[i] = {tv.x, entry.heights ? float(entry.heights[i - 4]) / 256.0f : 0.0f, tv.z};
    ClipVertex& v = pool[i];
    ClipSetProjected(v, false);
    // Without light bytes of its own, the tile takes the shade of corner a throughout its extra
    // vertices.
    v.r = entry.light ? float(entry.light[i - 4]) : a->r;
    v.a = 255.0f;
    if (float* w = ClipWorldPosition(&v)) {
      w[0] = origin.x + local[i].x;
      w[1] = origin.y + local[i].y;
      w[2] = origin.z + local[i].z;
    }
  }
  if (count > 4) {
    Mat34 m = s_terrain.worldToCamera;
    // Corner a is already in camera space, so using it as the translation lets the small
    // cell-local coordinates go through the rotation alone, with no need to transform world
    // positions.
    m.SetTranslation({ClipCamX(*a), ClipCamY(*a), ClipCamZ(*a)});
    TransformPointsStrided(m, &pool[4].tmu[1].sow, int(sizeof(ClipVertex)), &local[4], int(sizeof(Vec3)), count - 4);
  }
  ClipVertex* corners[4] = {a, b, c, d};
  for (int t = 0; t < triangles; ++t) {
    // Each triangle takes 12 bytes, 4 per corner: byte 1 is the vertex number and bytes 2 and 3
    // the index of its texture coordinate.
    const std::uint8_t* tri = list + 12 * t;
    ClipVertex* v[3];
    bool usable = true;
    for (int k = 0; k < 3 && usable; ++k) {
      const int vertex = tri[4 * k + 1];
      const int coord = LoadU16(tri + 4 * k + 2);
      // An index outside the tables skips this triangle only; the rest of the cell is still drawn.
      usable = vertex < count && coord < map.texCoordCount;
      if (!usable) break;
      v[k] = vertex < 4 ? corners[vertex] : &pool[vertex];
      SetST(v[k], map.texCoords[coord]);
    }
    if (!usable) continue;
    if (shadowed) DrawTriangleShadows(v[0], v[1], v[2]);
    DrawTriangleClipped(v[0], v[1], v[2]);
  }
}

// A vertexCount of 0 marks a plain cell. Counts of 1 to 3 draw nothing, because a shape's list
// must include the four corners.
void DrawCell(int x, int z, ClipVertex* a, ClipVertex* b, ClipVertex* c, ClipVertex* d, bool shadowed) {
  const MapData* map = RenderBoundMap();
  if (!map) return;
  const TileEntry* entry = CellEntry(*map, x, z);
  if (!entry) return;
  if (entry->shape->vertexCount == 0) {
    DrawPlainCell(*map, *entry->shape, a, b, c, d, shadowed);
  } else if (entry->shape->vertexCount >= 4) {
    DrawSubdividedCell(*map, *entry, a, b, c, d, shadowed);
  }
}

// Adds the region's border to the world lines, at height 0.
void AddRegionOutline(const TileRegion& r, float cell) {
  const float x0 = float(r.minX) * cell, x1 = float(r.maxX) * cell;
  const float z0 = float(r.minZ) * cell, z1 = float(r.maxZ) * cell;
  const float p[4][3] = {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}};
  for (int i = 0; i < 4; ++i) AddWorldLine(0x00FF00, p[i], p[(i + 1) % 4]);
}

}  // namespace

// Takes the box around the eye and the four corners of the view pyramid at the fogged far
// distance, and converts it to cells. The result points into s_terrain, so the next call
// overwrites it, and it keeps the address of the camera, which must outlive its use. The optional
// box receives the same extent in world units.
TileRegion* VisibleTileRegion(const ViewCamera& camera, ModelBox* box) {
  TerrainForgetVisibility();
  const MapData* map = RenderBoundMap();
  if (!map) return nullptr;
  const float cell = map->cellSize;
  const float d = camera.far * g_screen.detail.fogFactor;
  const Vec3 eye = camera.frame.matrix.Translation();
  Vec3 corners[4];
  const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    const Vec3 local{signs[i][0] * camera.kx * d, signs[i][1] * camera.ky * d, d};
    // The corner is built in camera space, with kx and ky as half-extents per unit of depth, then
    // moved to the world by the camera matrix.
    FrameTransformPoint(camera.frame.matrix, &corners[i], local);
    const float from[3] = {eye.x, eye.y, eye.z}, to[3] = {corners[i].x, corners[i].y, corners[i].z};
    AddWorldLine(0x0000FF, from, to);
  }
  int minX = CellIndex(eye.x / cell), maxX = minX;
  int minZ = CellIndex(eye.z / cell), maxZ = minZ;
  ModelBox b{eye, eye};
  for (const Vec3& c : corners) {
    for (int j = 0; j < 3; ++j) {
      if (c[j] < b.min[j]) b.min[j] = c[j];
      if (c[j] > b.max[j]) b.max[j] = c[j];
    }
    // Low edges round down and high edges up, so partly covered cells count: 3.2 to 5.1 becomes 3
    // to 6.
    const int lowX = CellIndex(std::floor(c.x / cell)), highX = CellIndex(std::ceil(c.x / cell));
    const int lowZ = CellIndex(std::floor(c.z / cell)), highZ = CellIndex(std::ceil(c.z / cell));
    if (lowX < minX) minX = lowX;
    if (highX > maxX) maxX = highX;
    if (lowZ < minZ) minZ = lowZ;
    if (highZ > maxZ) maxZ = highZ;
  }
  if (box) *box = b;
  TileRegion& r = s_terrain.region;
  r.camera = &camera;
  // The origin and size keep the two-cell margin unclamped and may reach outside the map; only the
  // min and max fields are limited to it.
  r.originX = minX - 2;
  r.originZ = minZ - 2;
  r.sizeX = (maxX + 2) - r.originX + 1;
  r.sizeZ = (maxZ + 2) - r.originZ + 1;
  r.minX = Clamp(minX - 2, 0, map->width - 1);
  r.maxX = Clamp(maxX + 2, 0, map->width - 1);
  r.minZ = Clamp(minZ - 2, 0, map->height - 1);
  r.maxZ = Clamp(maxZ + 2, 0, map->height - 1);
  // A region clamped to a single cell, as happens when the view lies wholly beyond a corner of the
  // map, counts as nothing visible.
  if (r.minX == r.maxX && r.minZ == r.maxZ) return nullptr;
  AddRegionOutline(r, cell);
  return &r;
}

// Fills one row buffer with the vertices x0 to x1 of grid row z, both ends included, with entry 0
// holding x0. A range too long for the buffer is ignored, leaving the buffer as it was.
void TerrainRowVertices(int which, int z, int x0, int x1, const Mat34& worldToCamera) {
  const MapData* map = RenderBoundMap();
  if (!map || x1 < x0 || x1 - x0 >= kClipRowEntries) return;
  ClipVertex* buffer = ClipRowBuffer(which);
  float (*world)[3] = ClipRowWorld(which);
  const int water = TerrainWaterLevel();
  const float cell = map->cellSize;
  for (int x = x0; x <= x1; ++x) {
    ClipVertex& v = buffer[x - x0];
    const int index = z * kMapGridSize + x;
    // Vertices outside the map's cells keep level 0 and shade 0, so they come out black.
    int level = 0, shade = 0;
    if (x >= 0 && x < kMapGridSize && z >= 0 && index < map->cellCount) {
      level = map->cells[index].level;
      shade = map->cells[index].light;
    }
    float* w = world[x - x0];
    w[0] = float(x) * cell;
    // Levels below the water level are flattened to height 0.
    w[1] = level < water ? 0.0f : map->altitudes[level];
    w[2] = float(z) * cell;
    // The buffers are reused for row after row, so the projected mark of the earlier vertex has to
    // be cleared.
    ClipSetProjected(v, false);
    v.r = float(shade);
    v.a = 255.0f;
  }
  // Camera coordinates are written as three floats starting at tmu[1].sow of each vertex, stepping
  // over whole ClipVertex records; the world rows are packed at 12 bytes.
  TransformPointsStrided(worldToCamera, &buffer[0].tmu[1].sow, int(sizeof(ClipVertex)), world[0], 12, x1 - x0 + 1);
}

void DrawTerrainCell(int x, int z, ClipVertex* a, ClipVertex* b, ClipVertex* c, ClipVertex* d) {
  DrawCell(x, z, a, b, c, d, false);
}

void DrawTerrainCellShadowed(int x, int z, ClipVertex* a, ClipVertex* b, ClipVertex* c, ClipVertex* d) {
  DrawCell(x, z, a, b, c, d, true);
}

// Sets up the frame's matrix, scales, device state and clipping, then draws the region one row of
// cells at a time. The line-of-sight pass has to run before the loop, which skips cells by its
// result.
void DrawTerrain(TileRegion* region) {
  const MapData* map = RenderBoundMap();
  if (!region || !map) return;
  // Works on a copy, since the pointer normally refers to the shared region in s_terrain.
  const TileRegion r = *region;
  const ViewCamera* camera = r.camera ? r.camera : g_currentView.camera;
  if (!camera) return;
  // The row buffers hold at most 256 vertices; a map is at most 256 cells wide.
  if (r.maxX - r.minX + 1 > kClipRowEntries || r.minX < 0 || r.minZ < 0) return;
  // The factor 4 matches the sum of four corner depths in DrawSubdividedCell.
  s_terrain.detailDistance = camera->far * g_screen.detail.terrainFactor * 4.0f;
  TerrainLineOfSight(*camera, r);

  s_terrain.worldToCamera = camera->frame.inverse;
  s_terrain.texScale = 256.0f / BackEnd().MapTexCoordScale();
  s_terrain.water = TextureFind("DwaterD1");
  const ScreenDevice& dev = Device();
  dev.ColorCombineFunction(kDevColorFormTextureTimesIterated);
  dev.TexCombineFunction(0, kDevTexCombineDecal);
  dev.CullMode(kDevCullNegative);
  SetClipCamera(*camera);
  SetClipPlanes(0x3F, nullptr);

  int above = 0;
  TerrainRowVertices(above, r.minZ, r.minX, r.maxX, s_terrain.worldToCamera);
  // Vertex rows up to maxZ, so that the cells drawn stop short of the region's last
  // row as they stop short of its last column.
  for (int z = r.minZ + 1; z <= r.maxZ; ++z) {
    // Only the lower vertex row is new; the upper one is still in the other buffer from the
    // previous step.
    TerrainRowVertices(1 - above, z, r.minX, r.maxX, s_terrain.worldToCamera);
    ClipVertex* top = ClipRowBuffer(above);
    ClipVertex* bottom = ClipRowBuffer(1 - above);
    // Stops before maxX because each cell also uses the vertex at x + 1: columns 10 to 14 give
    // four cells.
    for (int x = r.minX; x < r.maxX; ++x) {
      if (!TerrainCellVisible(x, z - 1)) continue;
      ClipVertex* a = &top[x - r.minX];
      ClipVertex* b = &top[x + 1 - r.minX];
      ClipVertex* c = &bottom[x + 1 - r.minX];
      ClipVertex* d = &bottom[x - r.minX];
      if (CellHasShadow(a, b, c, d)) {
        DrawTerrainCell(x, z - 1, a, b, c, d);
      } else {
        DrawTerrainCellShadowed(x, z - 1, a, b, c, d);
      }
    }
    // The lower row becomes the upper row of the next cells, so this swap must happen even when
    // every cell of the row was skipped.
    above = 1 - above;
  }
}
