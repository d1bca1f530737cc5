// Small value operations beside the math library: angle and value stepping for
// turrets, cameras and vehicles, a random point in a disc, single-vector rotations,
// box operations and the oriented-box tests of the collision queries.
// Conventions as in common/math/math_types.h.
#pragma once

#include "common/math/math_types.h"

// --- Angle and value stepping ---------------------------------------------------------

// a - b, taken across the +-pi seam when one lies above pi/2 and the other below -pi/2.
// Only angles within -pi..pi are unwrapped; callers keep their angles wrapped.
float AngleDelta(float a, float b);

// Turns *angle towards target by at most rate * dt (along AngleDelta) and returns the
// turn still to go. *angle is not wrapped back into -pi..pi.
float AngleApproach(float* angle, float target, float rate, float dt);

// Moves *value towards target by rate * dt without passing it.
void ApproachValue(float* value, float target, float rate, float dt);

// A random point in the x-z disc of the given radius, evenly spread over its area:
// r = sqrt((Random() % 1000) * 0.001) * radius, a = (Random() % 1000) * 0.0062831854
// (two draws of the program's generator, in this order); out.x = sin a * r,
// out.z = cos a * r. out.y is left as it was.
void RandomPointInDisc(float radius, Vec3* out);
// The same with the draws of another generator (0..32767 a draw).
void RandomPointInDisc(float radius, Vec3* out, int (*draw)());

// --- Vectors and matrices -------------------------------------------------------------

// p transformed by m with the translation.
Vec3 Vec3Transform(const Vec3& p, const Mat34& m);

// *out = v rotated by m's rows (no translation). out must not be &v: the result is
// written component by component.
void RotateVector(const Mat34& m, Vec3* out, const Vec3& v);

// *out = (right . v, up . v, forward . v): v seen in m's frame. out must not be &v.
void InverseRotateVector(const Mat34& m, Vec3* out, const Vec3& v);

// The point seen in m's frame, m being rigid: out_i = row_i . (point - translation).
// out may be &point.
void FrameWorldToLocal(const Mat34& m, Vec3* out, const Vec3& point);

// Turns m about its own up axis: right <- c*right - s*forward, forward <- s*right +
// c*forward, from the rows as they were. Up and translation unchanged.
void MatrixRotateYaw(Mat34* m, float angle);

// Rotation with the given unit up row: forward = normalise((1,0,0) x up), right = up x
// forward; translation unchanged. For an up vector along the x axis, where that cross
// product vanishes, forward is +z.
void FrameFromUp(Mat34* out, const Vec3& up);

// --- Boxes ----------------------------------------------------------------------------

// Grows box to contain other; returns box.
ModelBox& BoxUnion(ModelBox& box, const ModelBox& other);

// The common part of a and b. No emptiness test: on an axis where they are apart the
// minimum exceeds the maximum.
ModelBox BoxIntersect(const ModelBox& a, const ModelBox& b);

// 1 when min <= p <= max on all three axes, else 0.
int PointInBoxInclusive(const Vec3& p, const ModelBox& b);

// How far along d the line from o (inside b) leaves b: the smallest per-axis exit
// distance, an axis with d = 0 counting as kFloatMax (the earlier axis on ties).
float RayExitDistance(const ModelBox& b, const Vec3& o, const Vec3& d);

// --- Oriented boxes -------------------------------------------------------------------
// An oriented box is a box in its own frame with that frame's matrix: its world centre
// is the box's midpoint placed by the matrix, its axes the matrix rows, its half sizes
// half of maximum minus minimum.

// 1 when the two oriented boxes overlap (touching counts), 0 when one of the fifteen
// separating-axis candidates separates them.
int ObbIntersects(const ModelBox& boxA, const Mat34& matA, const ModelBox& boxB,
                  const Mat34& matB);

// The shortest travel along d that takes A out of B, over the same fifteen axes:
// min over axes of overlap / |d . L|, for axes with |d . L| > 0.00001 and overlap >
// 0.001; 1.0e10 when no axis gives one. Meant for boxes already known to overlap.
float ObbOverlap(const ModelBox& boxA, const Mat34& matA, const Vec3& d,
                 const ModelBox& boxB, const Mat34& matB);
