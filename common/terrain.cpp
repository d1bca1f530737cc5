#include "common/terrain.h"

#include "interface/complex_head.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const MapData* g_boundMap = nullptr;
const float* g_heightTable = nullptr;
int g_waterLevel = 0;

ModelPart g_headings[8];
bool g_headingsBuilt = false;

// Deeper than any real surface tree: a bound on the walk, not a limit of the format.
constexpr int kMaxTreeDepth = 64;

// The four corner heights and the tile entry of one cell inside the map.
struct CellSample {
  const TileEntry* entry;
  float h00, h10, h11, h01;
};

int MapWidth(const MapData* map) { return map->width < kMapGridSize ? map->width : kMapGridSize; }
int MapHeight(const MapData* map) { return map->height < kMapGridSize ? map->height : kMapGridSize; }

// Reads cell (cx, cz), known to lie inside the map's extent. False when the cell is not
// held or its tile entry is damaged. Corners beyond the held grid take the nearest
// corner that is held: x + 1 past column 255 or past the last cell stays at x, z + 1
// past the last row held stays at z.
bool ReadCell(const MapData* map, int cx, int cz, CellSample* out) {
  const float* table = map->altitudes;
  if (!table || !map->cells || !map->tileEntries) return false;
  const int count = map->cellCount;
  const int index = cz * kMapGridSize + cx;
  if (index >= count) return false;
  const MapCell* cells = map->cells;
  const int tile = cells[index].tileEntry;
  if (tile >= map->tileEntryCount) return false;
  const TileEntry* entry = &map->tileEntries[tile];
  if (!entry->shape) return false;
  const int dx = (cx < kMapGridSize - 1 && index + 1 < count) ? 1 : 0;
  const int dz = (index + kMapGridSize + dx < count) ? kMapGridSize : 0;
  out->entry = entry;
  out->h00 = table[cells[index].level];
  out->h10 = table[cells[index + dx].level];
  out->h11 = table[cells[index + dz + dx].level];
  out->h01 = table[cells[index + dz].level];
  return true;
}

// Cell coordinates of (u, v) in cells; false outside the map. Truncation towards zero
// puts a point less than one cell below the low edge into cell 0 (its plane extended).
bool CellOf(const MapData* map, float u, float v, int* cx, int* cz) {
  if (!map) return false;
  if (!(u > -1.0f && u < float(MapWidth(map)) && v > -1.0f && v < float(MapHeight(map)))) {
    return false;
  }
  *cx = int(u);
  *cz = int(v);
  return true;
}

// The leaf of the surface tree that holds (fx, fz), or null when the tree is missing or
// ends in a null child.
const TerrainRegionNode* FindRegion(const TerrainRegionNode* node, float fx, float fz) {
  for (int depth = 0; node && depth < kMaxTreeDepth; ++depth) {
    if (!node->childA) return node;
    bool first;
    if (node->slope < kFloatMax) {
      first = node->slope * fx + node->offset <= fz;
    } else {
      first = fx >= node->offset;
    }
    node = first ? node->childA : node->childB;
  }
  return nullptr;
}

float HeightInCells(const MapData* map, float u, float v, std::uint8_t* surface, Vec3* point,
                    Vec3* normal, bool* inside = nullptr) {
  int cx, cz;
  CellSample cell;
  if (!CellOf(map, u, v, &cx, &cz) || !ReadCell(map, cx, cz, &cell)) {
    if (surface) *surface = kSurfaceOutside;
    if (inside) *inside = false;
    return kTerrainOutsideHeight;
  }
  if (inside) *inside = true;
  Vec3 local;
  const float h = TerrainCellHeight(map, cell.entry, u - float(cx), v - float(cz), cell.h00,
                                    cell.h10, cell.h11, cell.h01, surface, normal,
                                    point ? &local : nullptr);
  if (point) {
    const float s = map->cellSize;
    *point = {float(cx) * s + local.x, local.y, float(cz) * s + local.z};
  }
  return h;
}

void BuildHeadings() {
  for (int k = 0; k < 8; ++k) {
    const double a = double(k) * 3.14159265358979323846 / 4.0;
    const float c = float(std::cos(a));
    const float s = float(std::sin(a));
    ModelPart& p = g_headings[k];
    p.model = 0;
    const float rot[9] = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
    std::memcpy(p.rot, rot, sizeof rot);
    p.pos[0] = p.pos[1] = p.pos[2] = 0.0f;
  }
  g_headingsBuilt = true;
}

// Float to integer without the undefined behaviour of an out-of-range conversion:
// truncated towards zero, limited to [lo, hi], NaN giving 0.
template <typename T>
T TruncateClamped(double v, T lo, T hi) {
  if (!(v == v)) return 0;
  if (v <= double(lo)) return lo;
  if (v >= double(hi)) return hi;
  return T(v);
}

}  // namespace

// --- Binding ------------------------------------------------------------------------

void TerrainSetMap(const MapData* map) { g_boundMap = map; }
const MapData* TerrainBoundMap() { return g_boundMap; }

void TerrainSetHeightTable(const float* table) {
  g_heightTable = table;
  if (!table) return;
  for (int level = 0; level < 256; ++level) {
    if (table[level] > 0.0f) {
      g_waterLevel = level;
      return;
    }
  }
}
const float* TerrainBoundHeightTable() { return g_heightTable; }
int TerrainWaterLevel() { return g_waterLevel; }

// --- Heights, normals and surfaces -----------------------------------------------------

namespace {

// The cell height of TerrainCellHeight. Without kNormal only the height: no normal is
// made unit length or left in the map, and nothing else is answered.
template <bool kNormal>
float CellHeight(const MapData* map, const TileEntry* entry, float fx, float fz, float h00, float h10,
                 float h11, float h01, std::uint8_t* surface, Vec3* normal, Vec3* point) {
  const float s = map->cellSize;
  const TileShape* shape = entry ? entry->shape : nullptr;

  if (shape && shape->vertexCount != 0) {
    // Subdivided: the surface tree's leaf names the triangle under the point.
    const TerrainRegionNode* leaf = FindRegion(shape->regions, fx, fz);
    const int n = shape->vertexCount;
    if (leaf && shape->vertices && leaf->vertex[0] < n && leaf->vertex[1] < n &&
        leaf->vertex[2] < n) {
      const float corners[4] = {h00, h10, h11, h01};
      Vec3 p[3];
      for (int i = 0; i < 3; ++i) {
        const int index = leaf->vertex[i];
        TileVertex& v = shape->vertices[index];
        float y;
        if (index < 4) {
          y = corners[index];
        } else {
          y = h00 + (entry->heights ? float(entry->heights[index - 4]) : 0.0f) / 256.0f;
        }
        v.y = y;
        p[i] = {v.x, y, v.z};
      }
      const Vec3 nrm = Vec3Cross(p[1] - p[0], p[2] - p[0]);
      // A triangle seen edge-on from above (a damaged tile) has no height of its own
      // over the point: its first vertex's height stands in.
      const float h = nrm.y != 0.0f
                          ? p[0].y + ((p[0].z - fz * s) * nrm.z + (p[0].x - fx * s) * nrm.x) / nrm.y
                          : p[0].y;
      if constexpr (kNormal) {
        if (surface) *surface = leaf->kind;
        if (normal) *normal = nrm;
        if (point) *point = p[0];
        map->lastNormal = nrm;
      }
      return h;
    }
  }

  // Plain cell (or a subdivided one whose tree gives no usable triangle).
  float h;
  Vec3 nrm;
  const float s2 = s * s;
  if (!shape || !shape->diagonal) {
    if (fx > fz) {  // A, B, C
      h = h10 + (h00 - h10) * (1.0f - fx) + (h11 - h10) * fz;
      nrm = {-s * (h10 - h00), s2, -s * (h11 - h10)};
    } else {  // A, C, D
      h = h01 + (h00 - h01) * (1.0f - fz) + (h11 - h01) * fx;
      nrm = {s * (h01 - h11), s2, -s * (h01 - h00)};
    }
  } else if (fx + fz < 1.0f) {  // A, B, D
    h = h00 + (h10 - h00) * fx + (h01 - h00) * fz;
    nrm = {-s * (h10 - h00), s2, -s * (h01 - h00)};
  } else {  // B, C, D
    h = h11 + (h01 - h11) * (1.0f - fx) + (h10 - h11) * (1.0f - fz);
    nrm = {s * (h01 - h11), s2, -s * (h11 - h10)};
  }
  if constexpr (!kNormal) return h;
  nrm = Vec3NormalizeOr(nrm, {0.0f, 1.0f, 0.0f});
  if (surface) {
    const TerrainRegionNode* leaf = shape ? FindRegion(shape->regions, fx, fz) : nullptr;
    *surface = leaf ? leaf->kind : 0;
  }
  if (normal) *normal = nrm;
  if (point) *point = {fx * s, h, fz * s};
  map->lastNormal = nrm;
  return h;
}

}  // namespace

float TerrainCellHeight(const MapData* map, const TileEntry* entry, float fx, float fz,
                        float h00, float h10, float h11, float h01, std::uint8_t* surface,
                        Vec3* normal, Vec3* point) {
  return CellHeight<true>(map, entry, fx, fz, h00, h10, h11, h01, surface, normal, point);
}

float TerrainHeightAlone(const MapData* map, float x, float z) {
  if (!map) return kTerrainOutsideHeight;
  const float u = x * map->inverseCellSize, v = z * map->inverseCellSize;
  int cx, cz;
  CellSample cell;
  if (!CellOf(map, u, v, &cx, &cz) || !ReadCell(map, cx, cz, &cell)) return kTerrainOutsideHeight;
  return CellHeight<false>(map, cell.entry, u - float(cx), v - float(cz), cell.h00, cell.h10, cell.h11, cell.h01,
                           nullptr, nullptr, nullptr);
}

float TerrainHeightInCells(const MapData* map, float u, float v, std::uint8_t* surface) {
  return HeightInCells(map, u, v, surface, nullptr, nullptr);
}

float TerrainHeight(const MapData* map, float x, float z, std::uint8_t* surface) {
  if (!map) {
    if (surface) *surface = kSurfaceOutside;
    return kTerrainOutsideHeight;
  }
  return HeightInCells(map, x * map->inverseCellSize, z * map->inverseCellSize, surface,
                       nullptr, nullptr);
}

float TerrainHeightNormal(const MapData* map, float x, float z, std::uint8_t* surface,
                          Vec3* point, Vec3* normal) {
  if (!map) {
    if (surface) *surface = kSurfaceOutside;
    return kTerrainOutsideHeight;
  }
  Vec3 p, n;
  bool inside;
  const float h = HeightInCells(map, x * map->inverseCellSize, z * map->inverseCellSize, surface,
                                &p, &n, &inside);
  if (inside) {
    if (point) *point = p;
    if (normal) *normal = n;
  }
  return h;
}

std::uint8_t TerrainSurfaceKind(const MapData* map, float x, float z) {
  int cx, cz;
  CellSample cell;
  if (!map) return kSurfaceOutside;
  const float u = x * map->inverseCellSize, v = z * map->inverseCellSize;
  if (!CellOf(map, u, v, &cx, &cz) || !ReadCell(map, cx, cz, &cell)) return kSurfaceOutside;
  const TerrainRegionNode* leaf =
      FindRegion(cell.entry->shape->regions, u - float(cx), v - float(cz));
  return leaf ? leaf->kind : 0;
}

std::uint8_t TerrainSurface(const MapData* map, float x, float z, std::uint8_t* attribute) {
  int cx, cz;
  CellSample cell;
  if (!map) return kSurfaceOutside;
  const float u = x * map->inverseCellSize, v = z * map->inverseCellSize;
  if (!CellOf(map, u, v, &cx, &cz) || !ReadCell(map, cx, cz, &cell)) return kSurfaceOutside;
  if (attribute) *attribute = cell.entry->shape->attribute;
  return cell.entry->shape->kind;
}

int TerrainCellFlag(const MapData* map, int cellX, int cellZ) {
  CellSample cell;
  if (!map || cellX < 0 || cellZ < 0 || cellX >= MapWidth(map) || cellZ >= MapHeight(map) ||
      !ReadCell(map, cellX, cellZ, &cell)) {
    return 0;
  }
  const TileShape* shape = cell.entry->shape;
  if (shape->vertexCount == 0 || !cell.entry->heights) return 0;
  float top = cell.h00;
  if (cell.h10 > top) top = cell.h10;
  if (cell.h11 > top) top = cell.h11;
  if (cell.h01 > top) top = cell.h01;
  for (int i = 0; i < shape->vertexCount - 4; ++i) {
    if (cell.h00 + float(cell.entry->heights[i]) / 256.0f > top) return 1;
  }
  return 0;
}

int TerrainCellBelowTop(const MapData* map, float height, int cellX, int cellZ,
                        const MapCell** cell, const TileEntry** entry, float* top,
                        float corners[4]) {
  CellSample sample;
  if (!map || cellX < 0 || cellZ < 0 || cellX >= MapWidth(map) || cellZ >= MapHeight(map) ||
      !ReadCell(map, cellX, cellZ, &sample)) {
    return 0;
  }
  const int index = cellZ * kMapGridSize + cellX;
  *cell = &map->cells[index];
  *entry = sample.entry;
  if (map->cellFlags[index] & kCellRaised) {
    const TileShape* shape = sample.entry->shape;
    int highest = 0;
    if (sample.entry->heights && shape->vertexCount > 4) {
      highest = std::numeric_limits<int>::min();
      for (int i = 0; i < shape->vertexCount - 4; ++i) {
        if (sample.entry->heights[i] > highest) highest = sample.entry->heights[i];
      }
    }
    *top = sample.h00 + float(highest) / 256.0f;
    if (height > *top) return 0;
  } else {
    float t = sample.h00;
    if (sample.h10 > t) t = sample.h10;
    if (sample.h11 > t) t = sample.h11;
    if (sample.h01 > t) t = sample.h01;
    *top = t;
    if (!(height < t)) return 0;
  }
  corners[0] = sample.h00;
  corners[1] = sample.h10;
  corners[2] = sample.h11;
  corners[3] = sample.h01;
  return 1;
}

float TerrainSegmentHit(const MapData* map, const Vec3& origin, const Vec3& direction,
                        float length, int steps, std::uint8_t* surface) {
  const Vec3 end = origin + length * direction;
  float g0 = TerrainHeight(map, origin.x, origin.z);
  float g1 = TerrainHeight(map, end.x, end.z);
  if (g0 < 0.0f) g0 = 0.0f;  // below 0 is under the water surface
  if (g1 < 0.0f) g1 = 0.0f;
  Vec3 above, below;
  if (origin.y >= g0) {
    if (end.y > g1) return length + 1.0f;
    above = origin;
    below = end;
  } else {
    if (end.y < g1) return length + 1.0f;
    above = end;
    below = origin;
  }
  // More halvings than a float's mantissa cannot move the midpoint.
  if (steps < 0) steps = 0;
  if (steps > 48) steps = 48;
  Vec3 mid = origin;
  for (int i = 0; i <= steps; ++i) {
    mid = (above + below) * 0.5f;
    float gm = TerrainHeight(map, mid.x, mid.z, surface);
    if (gm < 0.0f) gm = 0.0f;
    if (mid.y >= gm) {
      above = mid;
    } else {
      below = mid;
    }
  }
  return Vec3Length(mid - origin);
}

// --- Map objects ------------------------------------------------------------------------

void TerrainBuildHeadingMatrices() { BuildHeadings(); }

ModelPart* HeadingMatrixAt(const MapObject* object) {
  if (!g_headingsBuilt) BuildHeadings();
  ModelPart* entry = &g_headings[object->position.word & 7];
  MapObjectPosition(object, reinterpret_cast<Vec3*>(entry->pos));
  return entry;
}

ModelPart* ObjectMatrix(MapObject* object) {
  const Complex* c = ComplexOfMapObject(object);
  if ((c->flags & kMapObjectOwnPart) && c->ownMatrix) return c->ownMatrix;
  return HeadingMatrixAt(object);
}

Mat34* MapObjectMatrix(MapObject* object) { return ModelPartMatrix(ObjectMatrix(object)); }

Building* MapObjectModel(const MapObject* object) {
  const MapData* map = g_boundMap;
  if (!map || !map->buildings || object->modelIndex >= map->buildingCount) return nullptr;
  return &map->buildings[object->modelIndex];
}

ModelPart* MapObjectGetLink(const MapObject* object) { return object->link; }
void MapObjectSetLink(MapObject* object, ModelPart* link) { object->link = link; }

float MapObjectHeadingAngle(const MapObject* object) {
  const int k = int(object->position.word & 7);
  const float a = float(k) * (kPi / 4.0f);
  return k <= 4 ? a : a - kTwoPi;
}

// Octant k (for a >= 0) covers k*pi/4 - 0.47996554 <= a < k*pi/4 + 0.30543262: the
// boundary between octants 0 and 1 lies at 0.3054 rad, not at pi/8. Negative angles
// mirror it. Angles are first reduced by whole turns (keeping their sign), which leaves
// the octant unchanged and keeps the conversion in range.
void MapObjectSetHeading(MapObject* object, float angle) {
  double a = std::isfinite(angle) ? std::fmod(double(angle), 2.0 * 3.14159265358979323846) : 0.0;
  const float af = float(a);
  const float scaled = af >= 0.0f ? (af + 0.47996554f) * 1.2732395f : (af - 0.47996554f) * 1.2732395f;
  const int octant = int(scaled) & 7;
  object->position.word = (object->position.word & ~0xFFu) | std::uint32_t(octant);
}

void MapObjectPosition(const MapObject* object, Vec3* out) {
  out->x = float(object->position.x);
  out->y = MapObjectY(object);
  out->z = float(object->position.z);
}

float MapObjectX(const MapObject* object) { return float(object->position.x); }
float MapObjectY(const MapObject* object) {
  return float(std::int32_t(object->position.word) >> 8) / 256.0f;
}
float MapObjectZ(const MapObject* object) { return float(object->position.z); }

void MapObjectSetPosition(MapObject* object, const Vec3& position) {
  object->position.x = TruncateClamped<std::int16_t>(position.x, -32768, 32767);
  object->position.z = TruncateClamped<std::int16_t>(position.z, -32768, 32767);
  const std::int32_t fixed =
      TruncateClamped<std::int32_t>(double(position.y) * 65536.0, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
  object->position.word = (std::uint32_t(fixed) & ~0xFFu) | (object->position.word & 0xFFu);
  const Complex* c = ComplexOfMapObject(object);
  if ((c->flags & kMapObjectOwnPart) && c->ownMatrix) {
    c->ownMatrix->pos[0] = position.x;
    c->ownMatrix->pos[1] = position.y;
    c->ownMatrix->pos[2] = position.z;
  }
}
