#include "game/world/map/complex.h"

#include <algorithm>
#include <cmath>

#include "common/ascii.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/model_instance.h"

namespace {

const MapData* Map() { return TerrainBoundMap(); }

// A float cell coordinate as an int limited to [lo, hi] (NaN gives lo).
int CellClamped(double v, int lo, int hi) {
  if (!(v >= double(lo))) return lo;
  if (v > double(hi)) return hi;
  return int(v);
}

// ORs the flags into the map cells under the box: from floor(min / cell) to
// ceil(max / cell), exclusive, an empty range widened to one cell, all limited to the
// map's cells.
void MarkCells(MapData* map, const ModelBox& box, std::uint8_t flags) {
  if (!flags || map->width <= 0 || map->height <= 0) return;
  const double inv = double(map->inverseCellSize);
  auto range = [inv](float lo, float hi, int size, int* from, int* to) {
    double a = std::floor(double(lo) * inv), b = std::ceil(double(hi) * inv);
    if (!(b > a)) b = a + 1.0;  // an empty range (or NaN) covers one cell
    *from = CellClamped(a, 0, size);
    *to = CellClamped(b, 0, size);
  };
  int x0, x1, z0, z1;
  range(box.min.x, box.max.x, std::min(map->width, kMapGridSize), &x0, &x1);
  range(box.min.z, box.max.z, std::min(map->height, kMapGridSize), &z0, &z1);
  for (int z = z0; z < z1; ++z)
    for (int x = x0; x < x1; ++x) map->cellFlags[z * kMapGridSize + x] |= flags;
}

}  // namespace

const ComplexInfo* ComplexInfoOf(const Complex* complex) {
  const MapData* map = Map();
  if (!complex || !map || !map->complexInfos) return nullptr;
  const std::uint32_t offset = complex->object.info;
  if (offset < 8 || (offset - 8) % kComplexInfoRecordBytes != 0) return nullptr;
  const std::uint32_t index = (offset - 8) / kComplexInfoRecordBytes;
  if (index >= std::uint32_t(map->complexInfoCount)) return nullptr;
  return &map->complexInfos[index];
}

ComplexInfo* ComplexInfoOf(Complex* complex) {
  return const_cast<ComplexInfo*>(ComplexInfoOf(static_cast<const Complex*>(complex)));
}

const char* ComplexName(const Complex* complex) {
  const ComplexInfo* info = ComplexInfoOf(complex);
  return info && info->name ? info->name : "";
}

int ComplexBuildingCount(const Complex* complex) {
  const ComplexInfo* info = ComplexInfoOf(complex);
  return info ? info->buildingCount : 0;
}

Building* ComplexBuilding(Complex* complex, int k) {
  const MapData* map = Map();
  if (!complex || !map || !map->buildings || k < 0 || k >= ComplexBuildingCount(complex)) return nullptr;
  const int index = int(complex->object.modelIndex) + k;
  if (index >= map->buildingCount) return nullptr;
  return &map->buildings[index];
}

const BuildingInfo* BuildingInfoOf(const Building* building) {
  const MapData* map = Map();
  if (!building || !map || !map->buildingInfos || building->infoIndex >= map->buildingInfoCount) return nullptr;
  return &map->buildingInfos[building->infoIndex];
}

Result ComplexCreate(MapData* map, Complex* complex) {
  if (!map || !complex) return kResultFail;
  ComplexInfo* info = ComplexInfoOf(complex);
  if (!info) return kResultFail;
  // 1. Layout and parts from the info; drawn with sorted translucency and a decal part.
  MapObject& object = complex->object;
  object.layout = info->layout;
  MapObjectSetLink(&object, info->parts);
  object.flags |= kInstanceSortEach | kInstanceDecalPart3;

  // 2. Height: a bunker stands at its cell's level, anything else on the ground.
  const float x = float(object.position.x), z = float(object.position.z);
  float ground;
  if (info->name && EqualsIgnoringCase(info->name, g_worldSettings.obj_bunker.complex_name)) {
    const int cx = std::clamp(int(x * map->inverseCellSize), 0, kMapGridSize - 1);
    const int cz = std::clamp(int(z * map->inverseCellSize), 0, kMapGridSize - 1);
    const int cell = cz * kMapGridSize + cx;
    ground = cell < map->cellCount && map->altitudes ? map->altitudes[map->cells[cell].level] : 0.0f;
  } else {
    ground = TerrainHeight(map, x, z);
  }
  MapObjectSetPosition(&object, {x, ground + info->height, z});

  // 3. Radius, computed once per info.
  if (info->radius == 0.0f) info->radius = ModelInstanceRadius(object.instance());
  object.radius = info->radius;

  // 4. Nobody has seen it; its box.
  complex->seen = 0;
  MapObjectWorldBox(&object, &complex->box);

  // 5. The kind chosen by the name.
  if (ComplexKind* kind = ComplexKindForName(info->name)) {
    if (const Result r = kind->KindAttach(complex); r != kResultOk) return r;
  }

  // 6. The kind's cell flags.
  if (complex->kind) {
    complex->cellFlags = complex->kind->KindCellFlags();
    MarkCells(map, complex->box, complex->cellFlags);
  }
  return kResultOk;
}
