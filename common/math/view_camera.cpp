/*
 * Places and turns an object frame, and derives from a camera's settings what projection and
 * sphere culling need. A turn mixes two matrix rows and rebuilds the inverse, which the world
 * sphere test uses to bring a centre into camera space. Camera setters store their input and end
 * in ViewCameraRecompute, which corrects out-of-range settings in place and refills the tangents,
 * edge factors and projection; the far distance alone is stored without it.
 */
#include "common/math/view_camera.h"

#include <cassert>
#include <cmath>

#include "common/math/math3d.h"

namespace {

// The largest and smallest horizontal tangents the angle-of-view limits allow,
// 0.5 * tan(1.553343) = 28.645 and 0.5 * tan(0.0001) = 0.00005, with a little room for
// rounding in halfWidth / projectionDistance.
constexpr float kMaxTangent = 28.7f;
constexpr float kMinTangent = 4.99e-5f;

// Written so that NaN, which fails the comparison, also gives the minimum.
float ViewDistanceOrMinimum(float d) { return d >= kMinViewDistance ? d : kMinViewDistance; }

}  // namespace

void FrameTransformPoint(const Mat34& m, Vec3* out, const Vec3& in) {
  assert(out != &in && "FrameTransformPoint: out must be apart from in");
  out->x = in.x * m[0] + in.y * m[3] + in.z * m[6] + m[9];
  out->y = in.x * m[1] + in.y * m[4] + in.z * m[7] + m[10];
  out->z = in.x * m[2] + in.y * m[5] + in.z * m[8] + m[11];
}

void FrameTransformPoint(const Frame& f, Vec3* out, const Vec3& in) {
  FrameTransformPoint(f.matrix, out, in);
}

void FrameInverseTranslation(const Frame& f, Vec3* out) {
  const Mat34& m = f.matrix;
  Vec3 t = m.Translation();
  // The inverse of a rigid matrix has the transposed rotation, so its translation is -t dotted
  // with each row; this needs unit, mutually perpendicular rows.
  out->x = -Vec3Dot(t, m.Row(0));
  out->y = -Vec3Dot(t, m.Row(1));
  out->z = -Vec3Dot(t, m.Row(2));
}

float FrameGetPitch(const Mat34& m) {
  return -std::atan2(m[7], std::sqrt(m[6] * m[6] + m[8] * m[8]));
}
float FrameGetPitch(const Frame& f) { return FrameGetPitch(f.matrix); }
float FrameGetYaw(const Mat34& m) { return std::atan2(m[6], m[8]); }
float FrameGetYaw(const Frame& f) { return FrameGetYaw(f.matrix); }
float FrameGetRoll(const Mat34& m) { return std::atan2(m[1], m[4]); }
float FrameGetRoll(const Frame& f) { return FrameGetRoll(f.matrix); }

namespace {

// Turns rows a and b of the frame's matrix: a <- c*a + s*b, b <- c*b - s*a (from the
// rows as they were), then rebuilds the inverse.
void TurnRows(Frame* f, int a, int b, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  // Both rows are copied first, because the second assignment needs row a as it was before the
  // turn.
  Vec3 ra = f->matrix.Row(a), rb = f->matrix.Row(b);
  f->matrix.SetRow(a, c * ra + s * rb);
  f->matrix.SetRow(b, c * rb - s * ra);
  MatrixInvertRigid(&f->inverse, f->matrix);
}

}  // namespace

void FramePitchBy(Frame* f, float angle) {
  f->pitch += angle;
  TurnRows(f, 1, 2, angle);
}

void FrameYawBy(Frame* f, float angle) {
  f->yaw += angle;
  // right <- c*right - s*fwd, fwd <- c*fwd + s*right: the pair turned by -angle with
  // the roles of the rows swapped.
  TurnRows(f, 2, 0, angle);
}

void FrameRollBy(Frame* f, float angle) {
  f->roll += angle;
  TurnRows(f, 0, 1, angle);
}

void ViewCameraInit(ViewCamera* cam, float width, float near, float far, int x, int y,
                    int w, int h) {
  cam->frame.matrix = kMat34Identity;
  cam->frame.inverse = kMat34Identity;
  cam->frame.pitch = cam->frame.yaw = cam->frame.roll = 0.0f;
  cam->left = x;
  cam->top = y;
  // Summed in 64 bits so that x + w cannot overflow on the way; the edge is inclusive, so x = 0, w
  // = 640 gives 639.
  cam->right = std::int32_t(std::int64_t(x) + w - 1);
  cam->bottom = std::int32_t(std::int64_t(y) + h - 1);
  cam->near = cam->projectionDistance = ViewDistanceOrMinimum(near);
  cam->far = far;
  cam->halfWidth = width * 0.5f;
  ViewCameraRecompute(cam);
}

void ViewCameraRecompute(ViewCamera* cam) {
  // Doubles hold every 32-bit edge exactly, so the subtraction cannot overflow; edges 0 and 639
  // give a half width of 320.
  float hw = float((double(cam->right) - double(cam->left) + 1.0) * 0.5);
  float hh = float((double(cam->bottom) - double(cam->top) + 1.0) * 0.5);
  if (!(hw >= 0.5f)) hw = 0.5f;
  if (!(hh >= 0.5f)) hh = 0.5f;
  float cx = float(cam->left) + hw;
  float cy = float(cam->top) + hh;

  float pd = ViewDistanceOrMinimum(cam->projectionDistance);
  cam->projectionDistance = pd;
  float kx = cam->halfWidth / pd;
  // The negated tests also let a NaN tangent in, which then becomes kMinTangent. halfWidth is
  // rewritten so that it still equals kx * pd.
  if (!(kx >= kMinTangent) || !(kx <= kMaxTangent)) {
    kx = kx > kMaxTangent ? kMaxTangent : kMinTangent;
    cam->halfWidth = kx * pd;
  }
  cam->kx = kx;
  cam->halfHeight = cam->halfWidth * hh / hw;
  cam->ky = cam->halfHeight / pd;
  cam->scaleX = cam->halfWidth;
  // A side plane x = kx * z lies r * sqrt(kx^2 + 1) away along x when it is r away at right
  // angles: kx = 0.75 gives 1.25.
  cam->edgeX = std::sqrt(kx * kx + 1.0f);
  cam->edgeY = std::sqrt(cam->ky * cam->ky + 1.0f);
  cam->inverseDistance = 1.0f / pd;

  // far / (far - pd), the depth scale; the limit 1 for an endless far distance.
  float far = cam->far;
  float depthScale;
  // Handled apart because infinity divided by infinity would give NaN.
  if (std::isinf(far) && far > 0.0f) {
    depthScale = 1.0f;
  } else if (far - pd > 0.0f) {
    depthScale = far / (far - pd);
  } else {
    depthScale = 2.0f;  // as if far were 2 * pd
  }

  // After the divide by w = kx * z, x lands at cx + hw * x / (kx * z), so x = kx * z meets the
  // right edge. The y scale is negative because pixel rows grow downwards, and it uses hw too
  // since w carries kx, not ky. Depth is depthScale * (1 - pd / z): 0 at pd and 1 at far.
  float* p = cam->projection;
  for (int i = 0; i < 16; ++i) p[i] = 0.0f;
  p[0] = hw;
  p[5] = -hw;
  p[8] = cx * kx;
  p[9] = cy * kx;
  p[10] = kx * depthScale;
  p[11] = kx;
  p[14] = -kx * pd * depthScale;
}

void ViewCameraSetRect(ViewCamera* cam, const std::int32_t rect[4]) {
  cam->left = rect[0];
  cam->top = rect[1];
  cam->right = rect[2];
  cam->bottom = rect[3];
  ViewCameraRecompute(cam);
}

void ViewCameraSetNear(ViewCamera* cam, float distance) {
  // halfWidth stays as it is, so a new distance also changes the angle of view: doubling it halves
  // kx, within the limits.
  cam->near = cam->projectionDistance = ViewDistanceOrMinimum(distance);
  ViewCameraRecompute(cam);
}

void ViewCameraSetFar(ViewCamera* cam, float distance) { cam->far = distance; }

void ViewCameraSetAngleOfView(ViewCamera* cam, float angle) {
  float t = angle * 0.5f;
  if (t > kMaxHalfAngleOfView) t = kMaxHalfAngleOfView;
  if (!(t >= kMinHalfAngleOfView)) t = kMinHalfAngleOfView;
  // Uses the projection distance of this moment, so set the near distance before the angle.
  cam->halfWidth = 0.5f * cam->projectionDistance * std::tan(t);
  ViewCameraRecompute(cam);
}

// Rejection tests one plane at a time, so a sphere just outside a corner of the frustum can still
// return a mask; only -1 is proof that it is out of view.
int ViewCameraSphereCodes(const ViewCamera& cam, const Vec3& c, float r) {
  if (c.z - r > cam.far || c.z + r < cam.near) return -1;
  float ex = r * cam.edgeX, ey = r * cam.edgeY;
  float lx = cam.kx * c.z, ly = cam.ky * c.z;
  if (c.x + ex < -lx || c.x - ex > lx || c.y + ey < -ly || c.y - ey > ly) return -1;
  int mask = 0;
  if (c.x - ex < -lx) mask |= kClipLeft;
  if (c.x + ex > lx) mask |= kClipRight;
  if (c.y - ey < -ly) mask |= kClipBottom;
  if (c.y + ey > ly) mask |= kClipTop;
  if (c.z + r > cam.far) mask |= kClipFar;
  if (c.z - r < cam.near) mask |= kClipNear;
  return mask;
}

int ViewCameraWorldSphereCodes(const ViewCamera& cam, const Vec3& centre, float radius) {
  Vec3 local;
  // Relies on the inverse matching the matrix; being rigid, it leaves the radius unchanged.
  FrameTransformPoint(cam.frame.inverse, &local, centre);
  return ViewCameraSphereCodes(cam, local, radius);
}
