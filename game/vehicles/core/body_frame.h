// Small helpers of the vehicle classes for their body frames and their records: a
// point or a direction of the body frame carried into the world, a box grown to hold a
// part, a model part placed with the identity rotation, and a value held to one
// unsigned byte.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/math/math_types.h"
#include "interface/model.h"

// The point p of the frame m in the world (rotation, then translation).
inline Vec3 BodyPointToWorld(const Mat34& m, const Vec3& p) {
  return {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
          p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
}
// The direction d of the frame m in the world (rotation only).
inline Vec3 BodyDirectionToWorld(const Mat34& m, const Vec3& d) {
  return {d.x * m[0] + d.y * m[3] + d.z * m[6], d.x * m[1] + d.y * m[4] + d.z * m[7],
          d.x * m[2] + d.y * m[5] + d.z * m[8]};
}
// The box b grown to hold the box `part` placed at `at`.
inline ModelBox BoxGrownToHold(const ModelBox& b, const ModelBox& part, const Vec3& at) {
  ModelBox g = b;
  for (const Vec3& c : {Vec3{part.min.x + at.x, part.min.y + at.y, part.min.z + at.z},
                        Vec3{part.max.x + at.x, part.max.y + at.y, part.max.z + at.z}}) {
    g.min.x = std::min(g.min.x, c.x), g.min.y = std::min(g.min.y, c.y), g.min.z = std::min(g.min.z, c.z);
    g.max.x = std::max(g.max.x, c.x), g.max.y = std::max(g.max.y, c.y), g.max.z = std::max(g.max.z, c.z);
  }
  return g;
}
// The part with a model at a place, its rotation the identity.
inline void PlaceModelPart(ModelPart* part, std::uint32_t model, const Vec3& at) {
  part->model = model;
  for (int i = 0; i < 9; ++i) part->rot[i] = kMat34Identity[i];
  part->pos[0] = at.x, part->pos[1] = at.y, part->pos[2] = at.z;
}
// Truncation toward zero of a value that must land in 0..255 (a value that is not a
// number counts 0).
inline std::uint8_t HeldByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return std::uint8_t(v);
}
// The state bytes of a tracked vehicle: alive, and the dying decades 10, 20 and 30.
inline bool IsTrackedStateByte(std::uint8_t s) {
  return s == 0 || (s >= 10 && s <= 13) || (s >= 20 && s <= 23) || s == 30 || s == 31;
}
