/*
 * Steps angles and values towards targets, picks random points in a disc, moves single vectors
 * between frames, and combines and tests boxes. The two oriented-box queries share one path: each
 * box and matrix become an OrientedBox, and ForEachSeparatingAxis feeds the candidate axes to a
 * callback, which either stops at the first separating axis or keeps the smallest travel. The
 * functions hold no state of their own, but the two-argument RandomPointInDisc advances the
 * program's shared generator.
 */
#include "common/math/vector_ops.h"

#include <cassert>
#include <cmath>

#include "common/math/random.h"

// With a = 3 and b = -3 the second test applies and the result is 3 - 2pi + 3, about -0.28: the
// short way across the seam instead of 6.
float AngleDelta(float a, float b) {
  if (a < -kHalfPi && b > kHalfPi) return a + kTwoPi - b;
  if (a > kHalfPi && b < -kHalfPi) return a - kTwoPi - b;
  return a - b;
}

float AngleApproach(float* angle, float target, float rate, float dt) {
  float diff = AngleDelta(target, *angle);
  float step = rate * dt;
  // Limits the turn to step in either direction, so the target is reached exactly and the return
  // value is then 0. From 0 towards 1 with rate 2 and dt 0.1 it turns 0.2 and returns 0.8. rate *
  // dt must not be negative, or the angle moves away.
  float move = diff >= 0.0f ? (diff < step ? diff : step) : (diff > -step ? diff : -step);
  *angle += move;
  return diff - move;
}

void ApproachValue(float* value, float target, float rate, float dt) {
  float step = rate * dt;
  // A value already at the target takes this branch too: it steps below and is set back to the
  // target, so it does not jitter.
  if (target <= *value) {
    *value -= step;
    if (*value < target) *value = target;
  } else {
    *value += step;
    if (*value > target) *value = target;
  }
}

void RandomPointInDisc(float radius, Vec3* out) { RandomPointInDisc(radius, out, Random); }

void RandomPointInDisc(float radius, Vec3* out, int (*draw)()) {
  // The square root evens out the density: a draw of 250 gives half the radius, so a quarter of
  // the draws fall in the inner half, which holds a quarter of the area. Draws must not be
  // negative. Keep the two draws in separate statements, as their order decides which number
  // becomes the radius.
  float r = std::sqrt(float(draw() % 1000) * 0.001f) * radius;
  float a = float(draw() % 1000) * 0.0062831854f;
  out->x = std::sin(a) * r;
  out->z = std::cos(a) * r;
}

Vec3 Vec3Transform(const Vec3& p, const Mat34& m) {
  return {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9],
          p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
          p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
}

void RotateVector(const Mat34& m, Vec3* out, const Vec3& v) {
  // If out were v, the new x would be used in computing y and z. The assert is compiled out when
  // NDEBUG is defined, so callers must keep to the rule themselves.
  assert(out != &v && "RotateVector: out must be apart from v");
  out->x = v.x * m[0] + v.y * m[3] + v.z * m[6];
  out->y = v.x * m[1] + v.y * m[4] + v.z * m[7];
  out->z = v.x * m[2] + v.y * m[5] + v.z * m[8];
}

void InverseRotateVector(const Mat34& m, Vec3* out, const Vec3& v) {
  assert(out != &v && "InverseRotateVector: out must be apart from v");
  out->x = m[0] * v.x + m[1] * v.y + m[2] * v.z;
  out->y = m[3] * v.x + m[4] * v.y + m[5] * v.z;
  out->z = m[6] * v.x + m[7] * v.y + m[8] * v.z;
}

void FrameWorldToLocal(const Mat34& m, Vec3* out, const Vec3& point) {
  // The difference is complete before out is written, which is what lets out be the same vector as
  // point.
  const Vec3 d = {point.x - m[9], point.y - m[10], point.z - m[11]};
  out->x = m[0] * d.x + m[1] * d.y + m[2] * d.z;
  out->y = m[3] * d.x + m[4] * d.y + m[5] * d.z;
  out->z = m[6] * d.x + m[7] * d.y + m[8] * d.z;
}

void MatrixRotateYaw(Mat34* m, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  // Both rows are copied first because each new row mixes both old ones. On the identity a quarter
  // turn makes forward +x and right -z, the same sense as a positive heading in MatrixFromAngles.
  Vec3 r0 = m->Row(0), r2 = m->Row(2);
  m->SetRow(0, c * r0 - s * r2);
  m->SetRow(2, s * r0 + c * r2);
}

void FrameFromUp(Mat34* out, const Vec3& up) {
  // The initialiser is (1, 0, 0) x up written out. For up = +y it gives forward +z and right +x,
  // the identity rotation.
  Vec3 forward = Vec3NormalizeOr({0.0f, -up.z, up.y}, {0.0f, 0.0f, 1.0f});
  out->SetRow(1, up);
  out->SetRow(2, forward);
  out->SetRow(0, Vec3Cross(up, forward));
}

ModelBox& BoxUnion(ModelBox& box, const ModelBox& other) {
  box.min = Vec3Min(box.min, other.min);
  box.max = Vec3Max(box.max, other.max);
  return box;
}

// Ranges 0..1 and 2..3 on an axis give a minimum of 2 and a maximum of 1, so callers must check
// the order before using the result as a box.
ModelBox BoxIntersect(const ModelBox& a, const ModelBox& b) {
  return {Vec3Max(a.min, b.min), Vec3Min(a.max, b.max)};
}

int PointInBoxInclusive(const Vec3& p, const ModelBox& b) {
  return (p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y &&
          p.z >= b.min.z && p.z <= b.max.z)
             ? 1
             : 0;
}

// Only the face that d points towards is tried on each axis. The result counts in lengths of d:
// from the middle of a box reaching 1 each way, d = (0.5, 0, 0) gives 2. A zero d gives kFloatMax.
float RayExitDistance(const ModelBox& b, const Vec3& o, const Vec3& d) {
  float best = kFloatMax;
  for (int a = 0; a < 3; ++a) {
    float t = kFloatMax;
    if (d[a] < 0.0f) {
      t = (b.min[a] - o[a]) / d[a];
    } else if (d[a] > 0.0f) {
      t = (b.max[a] - o[a]) / d[a];
    }
    if (t < best) best = t;
  }
  return best;
}

namespace {

// An oriented box in world terms.
struct OrientedBox {
  Vec3 centre;
  Vec3 axis[3];
  float half[3];
};

OrientedBox MakeOrientedBox(const ModelBox& box, const Mat34& m) {
  OrientedBox o;
  o.centre = Vec3Transform((box.min + box.max) * 0.5f, m);
  for (int k = 0; k < 3; ++k) {
    // The rows are taken as they stand, without normalising, so the matrix must be rigid for half
    // to be a true world length.
    o.axis[k] = m.Row(k);
    o.half[k] = (box.max[k] - box.min[k]) * 0.5f;
  }
  return o;
}

// The half extent of the box projected on L: sum over its axes of |h_k * (a_k . L)|.
float ProjectedRadius(const OrientedBox& o, const Vec3& l) {
  return std::fabs(o.half[0] * Vec3Dot(o.axis[0], l)) +
         std::fabs(o.half[1] * Vec3Dot(o.axis[1], l)) +
         std::fabs(o.half[2] * Vec3Dot(o.axis[2], l));
}

// The fifteen separating-axis candidates in their order: A's axes, B's axes, then
// a_i x b_j with i outer and j inner. Parallel axes give a zero cross product, which
// neither separates nor yields an overlap candidate.
template <typename Visit>
void ForEachSeparatingAxis(const OrientedBox& a, const OrientedBox& b, Visit visit) {
  // The callback receives the axis and its index if it is one of A's own, otherwise -1, and
  // returns false to end the walk.
  for (int i = 0; i < 3; ++i) {
    if (!visit(a.axis[i], i)) return;
  }
  for (int j = 0; j < 3; ++j) {
    if (!visit(b.axis[j], -1)) return;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (!visit(Vec3Cross(a.axis[i], b.axis[j]), -1)) return;
    }
  }
}

}  // namespace

int ObbIntersects(const ModelBox& boxA, const Mat34& matA, const ModelBox& boxB,
                  const Mat34& matB) {
  OrientedBox a = MakeOrientedBox(boxA, matA);
  OrientedBox b = MakeOrientedBox(boxB, matB);
  Vec3 t = b.centre - a.centre;
  int result = 1;
  ForEachSeparatingAxis(a, b, [&](const Vec3& l, int) {
    // The axes from cross products are not of unit length, but both sides scale with l, so the
    // comparison holds. It is strict, so touching boxes overlap and a zero axis, giving 0 > 0,
    // separates nothing.
    if (std::fabs(Vec3Dot(t, l)) > ProjectedRadius(a, l) + ProjectedRadius(b, l)) {
      result = 0;
      return false;
    }
    return true;
  });
  return result;
}

float ObbOverlap(const ModelBox& boxA, const Mat34& matA, const Vec3& d,
                 const ModelBox& boxB, const Mat34& matB) {
  OrientedBox a = MakeOrientedBox(boxA, matA);
  OrientedBox b = MakeOrientedBox(boxB, matB);
  Vec3 t = b.centre - a.centre;
  float best = 1.0e10f;
  ForEachSeparatingAxis(a, b, [&](const Vec3& l, int ownAxisOfA) {
    // On its own axis A's projection is just that half size, given orthonormal rows, which saves
    // the three dot products.
    float ra = ownAxisOfA >= 0 ? std::fabs(a.half[ownAxisOfA]) : ProjectedRadius(a, l);
    float overlap = ra + ProjectedRadius(b, l) - std::fabs(Vec3Dot(t, l));
    float p = std::fabs(Vec3Dot(d, l));
    // The limits skip axes nearly perpendicular to d, where the division would blow up, and axes
    // with almost no overlap. Two boxes of half size 1 with centres 1.5 apart along x overlap by
    // 0.5, so d = +x gives 0.5. The sign of d is dropped: d and -d give the same number.
    if (p > 0.00001f && overlap > 0.001f) {
      float candidate = overlap / p;
      if (candidate < best) best = candidate;
    }
    return true;
  });
  return best;
}
