// The object frame and the view camera.
//
// A Frame is a placement that is turned about its own axes: its matrix, the rigid
// inverse kept beside it and the sums of the turns applied. A ViewCamera is a Frame
// followed by what it takes to project camera space into one view's pixel rectangle.
// The screen module keeps one ViewCamera in every view and the game's cameras write it
// through a pointer, so the record is laid out alike on both sides (pointer-free, its
// size fixed below).
//
// Camera space is the world transformed by the inverse: x right, y up, z the depth in
// front of the eye.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/math/math_types.h"

struct Frame {
  Mat34 matrix;   // placement in the world
  Mat34 inverse;  // world to local; writers of matrix rebuild it with MatrixInvertRigid
  float pitch;    // sums of the angles passed to FramePitchBy, FrameYawBy, FrameRollBy;
  float yaw;      // the matrix is never rebuilt from them
  float roll;
};

struct ViewCamera {
  Frame frame;
  std::int32_t left, top, right, bottom;  // pixels, right and bottom inclusive
  float near;
  float far;
  float halfWidth;           // half the width of the view window at projectionDistance
  float projectionDistance;  // equal to near whenever near is set
  float scaleX;              // copy of halfWidth
  float halfHeight;          // halfWidth scaled by the rectangle's aspect
  float edgeX;               // sqrt(kx^2 + 1)
  float edgeY;               // sqrt(ky^2 + 1)
  float inverseDistance;     // 1 / projectionDistance
  float kx;                  // horizontal tangent: inside when -z*kx <= x <= z*kx
  float ky;                  // vertical tangent
  float projection[16];      // 4x4 for row vectors (x, y, z, 1), row after row
};

static_assert(sizeof(Frame) == 108);
static_assert(sizeof(ViewCamera) == 232);
static_assert(offsetof(ViewCamera, left) == 108);
static_assert(offsetof(ViewCamera, projection) == 168);

// Sphere-code plane bits.
inline constexpr int kClipLeft = 0x01;
inline constexpr int kClipRight = 0x02;
inline constexpr int kClipBottom = 0x04;
inline constexpr int kClipTop = 0x08;
inline constexpr int kClipNear = 0x10;
inline constexpr int kClipFar = 0x20;

// Bounds that keep a camera's derived fields finite for any setting: the half angle of
// view never exceeds kMaxHalfAngleOfView nor falls below kMinHalfAngleOfView, and the
// projection distance never falls below kMinViewDistance.
inline constexpr float kMaxHalfAngleOfView = 1.553343f;
inline constexpr float kMinHalfAngleOfView = 0.0001f;
inline constexpr float kMinViewDistance = 1.0e-6f;

// --- Frame --------------------------------------------------------------------------

// *out = in transformed by the matrix, translation included. out must be apart from in.
void FrameTransformPoint(const Mat34& m, Vec3* out, const Vec3& in);
void FrameTransformPoint(const Frame& f, Vec3* out, const Vec3& in);

// *out = -(t . row j) for each j: the world origin seen from the frame.
void FrameInverseTranslation(const Frame& f, Vec3* out);

// -atan2(m[7], sqrt(m[6]^2 + m[8]^2)): positive when forward points below the horizon.
float FrameGetPitch(const Mat34& m);
float FrameGetPitch(const Frame& f);
// atan2(m[6], m[8]): the heading of the forward axis.
float FrameGetYaw(const Mat34& m);
float FrameGetYaw(const Frame& f);
// atan2(m[1], m[4]).
float FrameGetRoll(const Mat34& m);
float FrameGetRoll(const Frame& f);

// Turns about the frame's own right, up and forward axes, adds the angle to the sum and
// rebuilds the inverse. The position does not change.
void FramePitchBy(Frame* f, float angle);  // up <- c*up + s*fwd, fwd <- c*fwd - s*up
void FrameYawBy(Frame* f, float angle);    // right <- c*right - s*fwd, fwd <- c*fwd + s*right
void FrameRollBy(Frame* f, float angle);   // right <- c*right + s*up, up <- c*up - s*right

// --- ViewCamera ---------------------------------------------------------------------

// Identity placement, zero angle sums, the rectangle (x, y, w, h), near, far and a view
// window width at the near distance; then ViewCameraRecompute.
void ViewCameraInit(ViewCamera* cam, float width, float near, float far, int x, int y,
                    int w, int h);

// Recomputes every derived field from the rectangle, far, halfWidth and
// projectionDistance. Degenerate settings are held to finite values: a rectangle less
// than one pixel wide or high counts as one pixel, the projection distance is at least
// kMinViewDistance, the horizontal tangent kx stays within what the half angles
// kMinHalfAngleOfView..kMaxHalfAngleOfView give (halfWidth follows it), and a far
// distance that is not beyond the projection distance gives the depth terms of a far
// distance of twice the projection distance.
void ViewCameraRecompute(ViewCamera* cam);

// left, top, right, bottom = rect[0..3] (inclusive pixels); recompute.
void ViewCameraSetRect(ViewCamera* cam, const std::int32_t rect[4]);

// near = projectionDistance = distance (at least kMinViewDistance); recompute.
void ViewCameraSetNear(ViewCamera* cam, float distance);

// far = distance. The projection is not recomputed (the sphere tests use it at once).
void ViewCameraSetFar(ViewCamera* cam, float distance);

// Half angle = angle / 2, held within kMinHalfAngleOfView..kMaxHalfAngleOfView;
// halfWidth = 0.5 * projectionDistance * tan(half angle), so kx = 0.5 * tan(angle / 2)
// (90 degrees gives 0.5); recompute.
void ViewCameraSetAngleOfView(ViewCamera* cam, float angle);

// -1 when the sphere (centre in camera space) lies wholly outside one frustum plane,
// otherwise the mask of the planes it crosses (0: wholly inside). A point is a sphere
// of radius 0.
int ViewCameraSphereCodes(const ViewCamera& cam, const Vec3& centre, float radius);

// As ViewCameraSphereCodes with the centre in world space (transformed by the inverse).
int ViewCameraWorldSphereCodes(const ViewCamera& cam, const Vec3& centre, float radius);
