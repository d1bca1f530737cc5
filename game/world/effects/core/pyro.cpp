/*
 * Shares position, timing and geometry among the pyro effects. An effect keeps either a world
 * point or a point in the frame of the object it rides on, and WorldPosition resolves it on
 * demand, so an attached effect follows its object without being updated. The free functions build
 * part rotations, test visibility and lift a model out of the terrain, reading the game clock, the
 * bound map and the screen module's function table.
 */
#include "game/world/effects/core/pyro.h"

#include <cmath>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "game/core/screen/screen_binding.h"
#include "game/world/objects/object_table.h"
#include "game/core/data/db_schema.h"

std::int32_t PyroNow() { return std::int32_t(g_worldSettings.gameTimeMs); }

Pyro::Pyro() : startTime(PyroNow()) {}

bool Pyro::WorldPosition(Vec3* out) const {
  if (attachedHandle == 0) {
    *out = position;
    return true;
  }
  // The object is looked up by handle on each call, so one that has gone gives false here instead
  // of leaving a stale pointer behind.
  GameObject* object = ObjectByHandle(attachedHandle);
  if (!object) return false;
  const Mat34* m = object->GetMatrix();
  if (!m) return false;
  FrameTransformPoint(*m, out, position);
  return true;
}

void Pyro::Place(const Vec3& point, GameObject* object) {
  const Mat34* m = object ? object->GetMatrix() : nullptr;
  if (!m) {
    attachedHandle = 0;
    position = point;
    return;
  }
  attachedHandle = object->handle;
  // Into the object's frame: each row of the rotation dotted with the offset.
  const Vec3 d{point.x - (*m)[9], point.y - (*m)[10], point.z - (*m)[11]};
  position.x = (*m)[0] * d.x + (*m)[1] * d.y + (*m)[2] * d.z;
  position.y = (*m)[3] * d.x + (*m)[4] * d.y + (*m)[5] * d.z;
  position.z = (*m)[6] * d.x + (*m)[7] * d.y + (*m)[8] * d.z;
}

int Pyro::FrameIndex(std::int32_t now) const {
  const std::int32_t length = endTime - startTime;
  if (now >= endTime || length <= 0) return -1;
  // With start 1000, end 3000 and 5 frames, time 1900 gives 900 * 5 / 2000 = frame 2. As now is
  // below endTime, a positive frameCount is not reached.
  const std::int64_t i = std::int64_t(now - startTime) * frameCount / length;
  return i < 0 ? -1 : int(i);
}

void PyroBillboardAngles(const Mat34& c, float* heading, float* pitch) {
  *heading = std::atan2(c[6], c[8]) + kPi;
  *pitch = std::atan2(c[7], std::sqrt(c[6] * c[6] + c[8] * c[8]));
}

bool PyroDirectionVisible(const Mat34& c, const Vec3& position, const Vec3& direction) {
  Vec3 toCamera{c[9] - position.x, c[10] - position.y, c[11] - position.z};
  const float a = std::sqrt(toCamera.x * toCamera.x + toCamera.y * toCamera.y + toCamera.z * toCamera.z);
  const float b = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // Neither vector need have unit length, but a zero length would divide by zero below.
  if (a == 0.0f || b == 0.0f) return false;
  const float cosine = (toCamera.x * direction.x + toCamera.y * direction.y + toCamera.z * direction.z) / (a * b);
  return cosine >= std::cos(kPi / 4.0f);
}

void PyroSetRotation(ModelPart* part, const Mat34& m, float scale) {
  for (int i = 0; i < 9; ++i) part->rot[i] = m[i] * scale;
}

void PyroSetFlatSpin(ModelPart* part, std::int32_t startTime, std::int32_t endTime, float startSize, float endSize,
                     float turnAngle) {
  const std::int32_t now = PyroNow();
  // A lifetime of zero or less counts as fully grown, which avoids the division.
  const float t = endTime > startTime ? float(now - startTime) / float(endTime - startTime) : 1.0f;
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, -kPi / 2.0f, turnAngle, 0.0f);
  PyroSetRotation(part, m, startSize + (endSize - startSize) * t);
}

float PyroModelRadius(ModelHandle model) {
  return g_screenApi.RModelRadius ? g_screenApi.RModelRadius(model) : 0.0f;
}

void PyroLiftOntoGround(Pyro* pyro, ModelHandle model, float factor) {
  const MapData* map = TerrainBoundMap();
  if (!map || !g_screenApi.RModelMVBOX) return;
  const ModelBox* box = g_screenApi.RModelMVBOX(model);
  if (!box) return;
  const float ground = TerrainHeight(map, pyro->position.x, pyro->position.z);
  // With ground 10, position.y 9, min.y -2 and factor 1 the bottom is 7, so the effect rises by 3
  // to 12. It is not lowered when it floats.
  const float bottom = pyro->position.y + box->min.y * factor;
  if (bottom < ground) pyro->position.y += ground - bottom;
}
