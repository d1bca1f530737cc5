/*
 * Keeps a foam model on a moving boat. Update answers 1 when the boat's handle finds no object and
 * otherwise swaps the model from time to time; PrepareDraw works out the part's rotation, height
 * and position from the boat's matrix. Both look the handle up first, so the stored boat and bob
 * pointers are read only after the object has been found.
 */
#include "game/world/effects/vehicle/boat_wake_pyro.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "common/math/view_camera.h"
#include "game/core/data/db_schema.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"

PyroBoatWake::PyroBoatWake(const Vec3& point, float s, Vehicle* boat, const float* bobHeight)
    : boat(boat), bobHeight(bobHeight) {
  scale = s;
  Place(point, boat);
  nextSwitch = PyroNow();
  model_.flags |= 4;
  const ModelHandle model = g_worldSettings.obj_ptboat.model_wake00;
  part(0)->model = model;
  model_.radius = PyroModelRadius(model) * scale;
  flags |= kPyroKeep;
}

int PyroBoatWake::Update() {
  if (!ObjectByHandle(attachedHandle)) return 1;
  const std::int32_t now = PyroNow();
  // Moving the start along with the clock keeps the wake's age from growing.
  startTime = now;
  if (nextSwitch < now) {
    const auto& b = g_worldSettings.obj_ptboat;
    const ModelHandle models[3] = {b.model_wake00, b.model_wake01, b.model_wake02};
    // Another of the three at random; when none differs from the current one (a
    // database that gives them alike) the wake keeps its model.
    const ModelHandle current = part(0)->model;
    int others = 0;
    for (const ModelHandle m : models) others += m != current;
    if (others > 0) {
      ModelHandle next = current;
      while (next == current) next = models[PyroRandom() % 3];
      part(0)->model = next;
    }
    nextSwitch = now + 150 + PyroRandom() % 150;
  }
  return 0;
}

int PyroBoatWake::PrepareDraw(const ViewCamera*) {
  GameObject* object = ObjectByHandle(attachedHandle);
  const Mat34* m = object ? object->GetMatrix() : nullptr;
  if (!m || !boat || boat->deathTime >= 0) return 0;
  const Mat34& M = *m;
  const auto& b = g_worldSettings.obj_ptboat;
  float v = boat->Speed();
  if (!(v >= b.wake_speed_min)) return 0;
  v = std::min(v, b.wake_speed_max);
  const float speedSpan = b.wake_speed_max - b.wake_speed_min;
  // f goes from 0 at the lowest wake speed to 1 at the highest: with limits 10 and 30, a speed of
  // 20 gives 0.5.
  const float f = speedSpan > 0.0f ? (v - b.wake_speed_min) / speedSpan : 1.0f;
  const float bobSpan = b.bob_max_height - b.bob_min_height;
  // std::clamp needs its lower bound first, so the two settings are put in order here.
  const float bob = std::clamp(bobHeight ? *bobHeight : b.bob_min_height, std::min(b.bob_min_height, b.bob_max_height),
                               std::max(b.bob_min_height, b.bob_max_height));
  const float g = bobSpan != 0.0f ? (bob - b.bob_min_height) / bobSpan : 0.0f;

  const float pitch = -std::atan2(M[7], std::sqrt(M[6] * M[6] + M[8] * M[8]));
  const float heading = std::atan2(M[6], M[8]);
  const float roll = std::atan2(M[1], M[4]);
  Mat34 rotation = kMat34Identity;
  MatrixFromAngles(&rotation, pitch, heading, roll);
  ModelPart* p = part(0);
  // Only the up row takes this factor: f 0.5 and g 0.5 give 0.75 of the scale, f 1 and g 0 give
  // twice the scale.
  const float height = (2.0f - g) * f * scale;
  for (int i = 0; i < 9; ++i) p->rot[i] = rotation[i] * (i >= 3 && i < 6 ? height : scale);

  // Where the line through the two points meets the water; a level line (both points
  // at one height) has no crossing, and the wake then sits at the first point.
  const Vec3 low{b.loc_wake_min[0], b.loc_wake_min[1], b.loc_wake_min[2]};
  const Vec3 high{b.loc_wake_max[0], b.loc_wake_max[1], b.loc_wake_max[2]};
  Vec3 a, c;
  FrameTransformPoint(M, &a, low);
  FrameTransformPoint(M, &c, high);
  const float fall = a.y - c.y;
  // t is where the height reaches 0: a.y -1 and c.y 3 give fall -4 and t 0.25. It is not held to
  // 0..1, so heights 1 and 3 give -0.5, on the line's extension before the first point.
  const float t = fall != 0.0f ? a.y / fall : 0.0f;
  p->pos[0] = a.x + (c.x - a.x) * t;
  p->pos[1] = a.y + (c.y - a.y) * t;
  p->pos[2] = a.z + (c.z - a.z) * t;
  model_.flags |= 4;
  return 1;
}

void SpawnBoatWakePyro(const Vec3& point, float scale, Vehicle* boat, const float* bobHeight) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroBoatWake(point, scale, boat, bobHeight));
}
