/*
 * Measures model instances through g_screenApi, whose entries are tested for null before they are
 * called. The radius is gathered by a visitor handed to the nested layout walk, while both box
 * queries step a PartIterator that supplies each part's combined matrix. A model that reports
 * nothing adds no extent.
 */
#include "game/world/model_instance.h"

#include <algorithm>
#include <cmath>

#include "common/writers/model_layout.h"
#include "game/core/screen/screen_binding.h"

namespace {

ModelHandle HandleOf(const ModelPart* part) { return ModelHandle(part->model & kModelHandleMask); }

float ModelRadius(const ModelPart* part) {
  const ModelHandle h = part ? HandleOf(part) : 0;
  if (!h || !g_screenApi.RModelRadius) return 0.0f;
  const float r = g_screenApi.RModelRadius(h);
  return std::isfinite(r) ? r : 0.0f;
}

float OffsetLength(const ModelPart* part) {
  const float* t = part->pos;
  return std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
}

int RadiusVisitor(ModelInstance*, char symbol, int level, ModelPart* const* parts, void* user) {
  float& radius = *static_cast<float*>(user);
  if (symbol == '*') {
    radius = ModelRadius(parts[0]);
    return 1;
  }
  float r = ModelRadius(parts[level]);
  // Adding lengths ignores the offsets' directions, so the sum can only overstate the reach:
  // offsets of 3 and 4 with a model radius of 2 give 9.
  for (int k = 1; k <= level; ++k) r += OffsetLength(parts[k]);
  if (r > radius) radius = r;
  return 1;
}

}  // namespace

float ModelInstanceRadius(ModelInstance* instance) {
  float radius = 0.0f;
  if (instance) ObjectNodeWalkNested(instance, RadiusVisitor, &radius);
  return radius;
}

ModelBox* MapObjectWorldBox(MapObject* object, ModelBox* box) {
  // Shared by the calls that pass null, so the next such call overwrites the earlier answer.
  static ModelBox internal;
  if (!box) box = &internal;
  *box = ModelBox{};
  if (!object) return box;
  PartIterator it;
  PartIteratorStart(&it, object->instance(), nullptr);
  for (; it.part; PartIteratorNext(&it)) {
    // The root collapses the box to its position, so the widening below starts there; the root's
    // own model is left out.
    if (it.symbol == '*') {
      const Vec3 at = it.combined.Translation();
      box->min = at;
      box->max = at;
      continue;
    }
    const ModelHandle h = HandleOf(it.part);
    ModelBox part;
    if (!h || !g_screenApi.RModelWorldBox || !g_screenApi.RModelWorldBox(h, it.combined.m, &part)) continue;
    box->min = {std::min(box->min.x, part.min.x), std::min(box->min.y, part.min.y), std::min(box->min.z, part.min.z)};
    box->max = {std::max(box->max.x, part.max.x), std::max(box->max.y, part.max.y), std::max(box->max.z, part.max.z)};
  }
  return box;
}

bool MapObjectPartWorldBox(MapObject* object, int index, ModelBox* box) {
  if (!object || index < 0) return false;
  PartIterator it;
  PartIteratorStart(&it, object->instance(), nullptr);
  if (it.part) PartIteratorNext(&it);  // past the top part
  // Index 0 takes no step here; an index past the last part ends on a null part.
  for (int k = 0; it.part && k < index; ++k) PartIteratorNext(&it);
  if (!it.part) return false;
  const ModelHandle h = HandleOf(it.part);
  return h && g_screenApi.RModelWorldBox && g_screenApi.RModelWorldBox(h, it.combined.m, box);
}
