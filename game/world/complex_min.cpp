/*
 * Finds complexes near a point or box by scanning one global list, passes building damage on to a
 * complex's kind, and prepares complexes at map load. ComplexGridInit empties the list, each
 * successful ComplexCreate adds to it, and queries then link their hits through the complexes' own
 * next pointers. A query result therefore holds only until another query finds one of the same
 * complexes.
 */
#include "game/world/complex.h"

#include <algorithm>
#include <cmath>

#include "common/ascii.h"
#include "common/model_layout.h"
#include "common/terrain.h"
#include "game/core/db_schema.h"
#include "game/core/screen_binding.h"

ComplexGrid g_complexGrid;

int ComplexBuildingDamage(Complex* complex, Building* building, int damage, int attackerColour) {
  if (complex && complex->kind && building) {
    complex->kind->BuildingDamage(complex, building, damage, attackerColour);
  }
  return 0;
}

namespace {

Complex* Chain(ComplexGrid* grid, Complex* chain, float minX, float minZ, float maxX, float maxZ) {
  if (!grid) return chain;
  // Put the found complexes in front of the chain, keeping their registered order.
  Complex* head = chain;
  // Walking backwards while pushing to the front keeps the order: with A and B registered and
  // chain X, B is linked to X, then A to B, giving A, B, X. The chain passed in must not already
  // hold a complex found here, since its next link is overwritten.
  for (auto it = grid->complexes.rbegin(); it != grid->complexes.rend(); ++it) {
    Complex* c = *it;
    const float m = grid->margin;
    // Touching edges count as near. With the default margin of 64, a box from x 100 to 120 is
    // found for points with x from 36 to 184, if z fits too.
    if (c->box.min.x - m <= maxX && c->box.max.x + m >= minX && c->box.min.z - m <= maxZ &&
        c->box.max.z + m >= minZ) {
      c->object.next = reinterpret_cast<ModelInstance*>(head);
      head = c;
    }
  }
  return head;
}

}  // namespace

Complex* ComplexGridQueryPoint(ComplexGrid* grid, Complex* chain, const Vec3& point) {
  return Chain(grid, chain, point.x, point.z, point.x, point.z);
}

Complex* ComplexGridQueryBox(ComplexGrid* grid, Complex* chain, const ModelBox* box) {
  if (!box) return Chain(grid, chain, -kFloatMax, -kFloatMax, kFloatMax, kFloatMax);
  return Chain(grid, chain, box->min.x, box->min.z, box->max.x, box->max.z);
}

// ---- Creation on map load ----------------------------------------------------------

namespace {

struct PartReach {
  Vec3 origin;
  float radius = 0.0f;
  ModelBox box{};
  bool haveBox = false;
};

int MeasurePart(ModelInstance*, char symbol, ModelPart* part, const Mat34* combined, void* user) {
  auto* reach = static_cast<PartReach*>(user);
  if (symbol == '*' || !part || !combined) return 1;
  const ModelHandle model = ModelHandle(part->model & kModelHandleMask);
  const Vec3 at = combined->Translation();
  const Vec3 d{at.x - reach->origin.x, at.y - reach->origin.y, at.z - reach->origin.z};
  float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Without the screen function, or for a null model, the part still counts by the distance of its
  // origin alone.
  if (g_screenApi.RModelRadius && model) r += g_screenApi.RModelRadius(model);
  if (r > reach->radius) reach->radius = r;
  ModelBox box{};
  if (g_screenApi.RModelWorldBox && model && g_screenApi.RModelWorldBox(model, combined->m, &box)) {
    if (!reach->haveBox) {
      // The first box is copied, not merged, because the zeroed start box would stretch the union
      // to the world's origin.
      reach->box = box;
      reach->haveBox = true;
    } else {
      reach->box.min = {std::min(reach->box.min.x, box.min.x), std::min(reach->box.min.y, box.min.y),
                        std::min(reach->box.min.z, box.min.z)};
      reach->box.max = {std::max(reach->box.max.x, box.max.x), std::max(reach->box.max.y, box.max.y),
                        std::max(reach->box.max.z, box.max.z)};
    }
  }
  return 1;
}

}  // namespace

void ComplexGridInit(const MapData*) { g_complexGrid.complexes.clear(); }
void ComplexGridClear() { g_complexGrid.complexes.clear(); }

Result ComplexCreate(MapData* map, Complex* complex) {
  if (!map || !complex || !complex->info) return kResultFail;
  ComplexInfo* info = const_cast<ComplexInfo*>(complex->info);
  MapObject& object = complex->object;
  object.layout = info->layout;
  MapObjectSetLink(&object, info->parts);
  object.flags |= kInstanceSortEach | kInstanceDecalPart3;

  // Height: a bunker stands at its cell's level, anything else on the ground.
  const float x = float(object.position.x), z = float(object.position.z);
  float ground;
  if (info->name && EqualsIgnoringCase(info->name, g_worldSettings.obj_bunker.complex_name)) {
    // Positions outside the grid take the nearest edge cell, and a cell beyond cellCount counts as
    // height 0.
    int cx = int(x * map->inverseCellSize), cz = int(z * map->inverseCellSize);
    cx = std::clamp(cx, 0, kMapGridSize - 1);
    cz = std::clamp(cz, 0, kMapGridSize - 1);
    const int cell = cz * kMapGridSize + cx;
    ground = cell < map->cellCount ? map->altitudes[map->cells[cell].level] : 0.0f;
  } else {
    ground = TerrainHeight(map, x, z);
  }
  MapObjectSetPosition(&object, {x, ground + info->height, z});

  // The walk measures the parts where they stand, so layout, parts and position must be set before
  // it.
  PartReach reach;
  MapObjectPosition(&object, &reach.origin);
  ObjectNodeWalk(object.instance(), nullptr, MeasurePart, &reach);
  // Later complexes sharing this info keep the radius measured for the first, while each box comes
  // from the complex's own walk.
  if (info->radius == 0.0f) info->radius = reach.radius;
  object.radius = info->radius;
  if (reach.haveBox) {
    complex->box = reach.box;
  } else {
    const float r = object.radius;
    complex->box = {{reach.origin.x - r, reach.origin.y - r, reach.origin.z - r},
                    {reach.origin.x + r, reach.origin.y + r, reach.origin.z + r}};
  }
  complex->kind = nullptr;
  // The grid keeps the bare pointer, so the complex must stay at its address until the grid is
  // emptied.
  g_complexGrid.complexes.push_back(complex);
  return kResultOk;
}
