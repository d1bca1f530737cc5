/*
 * Flies a one-part model along a straight line until its distance is used up. The constructor
 * fixes orientation and scale once, Update moves only the position, and PrepareDraw places the
 * part at that position again. SpawnTracerPyro builds one when the effect list has room.
 */
#include "game/world/effects/vehicle/tracer_pyro.h"

#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "game/core/data/db_schema.h"
#include "game/world/effects/core/pyro_list.h"

PyroTracer::PyroTracer(const Vec3& point, const Vec3& d, float distance, float s) : remaining(distance) {
  scale = s;
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A zero-length direction falls back to +z, so nothing is divided by 0.
  direction = length > 0.0f ? Vec3{d.x / length, d.y / length, d.z / length} : Vec3{0, 0, 1};
  Place(point, nullptr);
  model_.layout = "!0*";
  model_.flags |= 4;
  const auto& t = g_worldSettings.pyro_tracer;
  part(0)->model = t.model;
  model_.radius = PyroModelRadius(t.model) * scale * t.scale_z * 2.0f;
  Mat34 m = kMat34Identity;
  MatrixFromDirection(&m, direction);
  const float rows[3] = {t.scale_x * scale, t.scale_y * scale, t.scale_z * scale};
  // i / 3 is the row, so elements 3..5 take scale_y.
  for (int i = 0; i < 9; ++i) part(0)->rot[i] = m[i] * rows[i / 3];
  PlacePart0();
  // Drawn in the frame it is fired in, before its first update.
  flags |= kPyroUpdated;
}

int PyroTracer::Update() {
  const float step = float(g_worldSettings.frameMs) * g_worldSettings.pyro_tracer.speed / 1000.0f;
  remaining -= step;
  // Tested before moving, so the tracer stops short of its distance rather than passing it.
  if (remaining < 0.0f) return 1;
  position.x += direction.x * step;
  position.y += direction.y * step;
  position.z += direction.z * step;
  return 0;
}

int PyroTracer::PrepareDraw(const ViewCamera*) {
  PlacePart0();
  return 1;
}

void SpawnTracerPyro(const Vec3& point, const Vec3& direction, float distance, float scale) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroTracer(point, direction, distance, scale));
}
