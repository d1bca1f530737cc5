// The 3D math library: matrices built from angles, directions and quaternions, rigid
// inverses and products, batch transforms of point and vector arrays, ray and box
// tests. The game and every screen module link the same copy of this code, so every
// operation behaves identically on both sides of the module interface.
//
// Conventions (see common/math/math_types.h): rows right, up, forward, then the translation;
// p' = p*R + t. The matrix operated on comes first; arguments named out are written.
// No operation allocates except ZeroAlloc, and none keeps state.
//
// Degenerate input never produces NaN: each operation that would divide by a zero
// length says below what it does instead.
#pragma once

#include <cstddef>

#include "common/math/math_types.h"

// The outward normals of a box's six faces: -x, -y, -z, +x, +y, +z. RayBox hands out
// pointers into this table.
extern const Vec3 BoxFaceNormals[6];

// out = length * (sin h * cos p, -sin p, cos h * cos p): the forward direction of a
// placement with pitch p (positive looks down) and heading h (from +z towards +x).
void VectorFromAngles(Vec3* out, float pitch, float heading, float length);

// Writes the rotation of heading, then pitch about the new right axis, then roll about
// the new forward axis. A zero pitch or roll step is skipped; a zero heading starts
// from the identity. The translation is left as it was.
void MatrixFromAngles(Mat34* m, float pitch, float heading, float roll);

// Turns m, whose translation already holds the eye position, to look at target with the
// given up vector: forward = normalise(target - eye), right = normalise(up x forward),
// up' = forward x right. When the target is the eye, the matrix keeps its forward axis
// (or takes +z if it has none); when up is parallel to the forward axis, right becomes
// the level right axis of the forward direction (as MatrixFromDirection), or +x when
// looking straight up or down.
void MatrixLookAt(Mat34* m, const Vec3& target, const Vec3& up);

// Forward row = d as given (not normalised); right row = (d.z, 0, -d.x) normalised; up
// row = forward x right; translation untouched. For a vertical (or zero) d the right row
// is +x.
void MatrixFromDirection(Mat34* m, const Vec3& d);

// Rebuilds orthonormal rows from the up and forward rows: up = normalise(up), right =
// normalise(up x forward), forward = right x up; translation untouched. A zero up row
// becomes +y; a forward row parallel to up (or zero) gives a right row perpendicular to
// up chosen from the world axis least aligned with it.
void MatrixOrthonormalize(Mat34* m);

// Writes the rotation of q (w, x, y, z) as given, not normalised; translation untouched.
void MatrixFromQuaternion(Mat34* m, const Quaternion& q);

// The quaternion of m's rotation (reads only the 3x3).
void QuaternionFromMatrix(Quaternion* out, const Mat34& m);

// out = inverse of a rigid (rotation plus translation) matrix: the transposed rotation
// and the translation seen from the placement. out may be in. Nothing checks that in is
// rigid; the result is always finite for finite input (nothing is divided).
Mat34* MatrixInvertRigid(Mat34* out, const Mat34& in);
Mat34* MatrixInvertRigidInto(Mat34* out, const Mat34& in);

// out = a followed by b: transforming by out equals transforming by a, then by b.
// out may be a or b.
Mat34* MatrixMultiply(Mat34* out, const Mat34& a, const Mat34& b);

// Each point transformed with the translation. out may be the same array as in (each
// vector's three results are computed before any is stored); arrays that partly overlap
// are not supported.
void TransformPoints(const Mat34& m, Vec3* out, const Vec3* in, int count);

// As TransformPoints over records holding a point at their start, with strides in bytes
// (0 means 12); used on vertex records in place. The records need no alignment.
void TransformPointsStrided(const Mat34& m, void* out, int outStride, const void* in,
                            int inStride, int count);

// Each vector multiplied by the rotation rows (no translation). out may equal in.
void RotateVectors(const Mat34& m, Vec3* out, const Vec3* in, int count);

// Each vector multiplied by the transposed rotation: out.x = v . right, out.y = v . up,
// out.z = v . forward. out may equal in.
void InverseRotateVectors(const Mat34& m, Vec3* out, const Vec3* in, int count);

// Distance along the unit direction to the first crossing of the sphere; 0 when the
// origin lies strictly inside; kFloatMax when the line misses. Negative when the sphere
// lies behind the origin.
float RaySphere(const Vec3& origin, const Vec3& direction, const Vec3& centre,
                float radiusSq);

// Distance to where the ray enters the box, or maxDistance when it does not within that
// distance; 0 when the origin is inside. *normal (when normal is not null) is set to the
// entry face's entry in BoxFaceNormals (BoxFaceNormals[0] when nothing is hit or the
// origin is inside).
float RayBox(const Vec3& origin, const Vec3& direction, float maxDistance,
             const ModelBox& box, const Vec3** normal);

// 1 when the sphere reaches the box (squared distance from centre to box <= radius^2).
int SphereTouchesBox(const Vec3& centre, float radius, const ModelBox& box);

// 1 when the boxes overlap on every axis (touching counts), else 0.
int BoxesOverlap(const ModelBox& a, const ModelBox& b);

// A new zero-filled block from the general heap (free it with std::free), or null.
void* ZeroAlloc(std::size_t bytes);
