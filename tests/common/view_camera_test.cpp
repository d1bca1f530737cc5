/*
 * Checks the view camera's derived frustum values, its projection matrix, its sphere clipping
 * codes, and the frame that places it in the world. Tests usually start from one default camera,
 * change it through a setter or its frame, and compare the derived fields or the codes with worked
 * values. Camera space has x to the right, y up and z ahead. World-space sphere tests read the
 * frame's inverse, so code that writes the frame's matrix directly has to rebuild the inverse
 * before using them.
 */
#include "common/math/view_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "tests/common/math_expect.h"

namespace {

// A new view's camera: window width 0.001 at near 0.001, far 1000, 640 x 480 at (0, 0).
ViewCamera DefaultCamera() {
  ViewCamera cam;
  ViewCameraInit(&cam, 0.001f, 0.001f, 1000.0f, 0, 0, 640, 480);
  return cam;
}

// Camera-space point through the projection matrix: screen x, y and depth.
Vec3 Project(const ViewCamera& cam, const Vec3& p) {
  // The point is a row vector, so entries 12 to 15 hold the translation. For these cameras out[3]
  // comes to kx * z, which means a point at z = 0 cannot be projected.
  const float* m = cam.projection;
  float out[4];
  for (int j = 0; j < 4; ++j) out[j] = p.x * m[j] + p.y * m[4 + j] + p.z * m[8 + j] + m[12 + j];
  return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

// Every derived field finite (far is the caller's own setting and may be endless).
bool CameraFinite(const ViewCamera& cam) {
  // The count 10 passed to AllFinite below must match this list, or new fields go unchecked. Near
  // is included, unlike far, because it has to come out finite even from a NaN setting.
  const float fields[] = {cam.near,       cam.halfWidth, cam.projectionDistance,
                          cam.scaleX,     cam.halfHeight, cam.edgeX,
                          cam.edgeY,      cam.inverseDistance, cam.kx,
                          cam.ky};
  return AllFinite(cam.frame.matrix.m, 12) && AllFinite(cam.frame.inverse.m, 12) &&
         AllFinite(fields, 10) && AllFinite(cam.projection, 16);
}

TEST(ViewCamera, InitDerivesTheFrustumAndProjection) {
  ViewCamera cam = DefaultCamera();
  EXPECT_TRUE(MatNear(cam.frame.matrix, kMat34Identity, 0));
  EXPECT_TRUE(MatNear(cam.frame.inverse, kMat34Identity, 0));
  EXPECT_EQ(cam.frame.pitch + cam.frame.yaw + cam.frame.roll, 0.0f);
  EXPECT_EQ(cam.left, 0);
  EXPECT_EQ(cam.top, 0);
  // Right and bottom are inclusive: 0 + 640 - 1.
  EXPECT_EQ(cam.right, 639);
  EXPECT_EQ(cam.bottom, 479);
  EXPECT_FLOAT_EQ(cam.near, 0.001f);
  EXPECT_FLOAT_EQ(cam.projectionDistance, 0.001f);
  EXPECT_FLOAT_EQ(cam.far, 1000.0f);
  EXPECT_FLOAT_EQ(cam.halfWidth, 0.0005f);
  EXPECT_FLOAT_EQ(cam.scaleX, 0.0005f);
  EXPECT_FLOAT_EQ(cam.halfHeight, 0.000375f);
  // kx is the slope of the side planes, halfWidth / projectionDistance = 0.0005 / 0.001. ky scales
  // it by the rectangle's shape, 0.5 * 480 / 640 = 0.375.
  EXPECT_FLOAT_EQ(cam.kx, 0.5f);
  EXPECT_FLOAT_EQ(cam.ky, 0.375f);
  // edgeX is sqrt(1 + kx * kx) and edgeY is sqrt(1 + ky * ky). They turn a sphere's radius into
  // its reach along x or y against a slanted side plane.
  EXPECT_FLOAT_EQ(cam.edgeX, 1.1180340f);
  EXPECT_FLOAT_EQ(cam.edgeY, 1.0680005f);
  EXPECT_FLOAT_EQ(cam.inverseDistance, 1000.0f);

  const float* p = cam.projection;
  // Entries 0 and 5 are half the pixel width, with y negated because screen y grows downward.
  // Entries 8 and 9 are the rectangle's centre times kx, 320 * 0.5 and 240 * 0.5. Entry 10 is kx *
  // far / (far - near), and entry 14 is minus near times entry 10.
  const float want[16] = {320, 0, 0,    0,   0, -320, 0, 0, 160, 120, 0.5000005f, 0.5f,
                          0,   0, -0.0005000005f, 0};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(p[i], want[i], 1e-6f) << "entry " << i;
}

TEST(ViewCamera, ProjectionPutsFrustumEdgesOnTheRectangleEdges) {
  ViewCamera cam = DefaultCamera();
  struct Case {
    Vec3 p;
    Vec3 want;  // screen x, screen y, depth
  } cases[] = {
      {{0, 0, 10}, {320, 240, 0.9999010f}},
      {{5, 0, 10}, {640, 240, 0.9999010f}},    // right side: x = kx * z
      {{-5, 3.75f, 10}, {0, 0, 0.9999010f}},   // left and top sides
      {{0, -0.375f, 1}, {320, 480, 0.9990001f}},  // bottom side
      {{0, 0, 0.001f}, {320, 240, 0.0f}},      // on the projection plane
      {{0, 0, 1000}, {320, 240, 1.0f}},        // at far
  };
  // For (5, 0, 10), x is 5 * 320 + 10 * 160 = 3200 and the divisor is 10 * 0.5 = 5, giving 640,
  // the right edge.
  for (const Case& c : cases) {
    Vec3 s = Project(cam, c.p);
    EXPECT_NEAR(s.x, c.want.x, 1e-3f) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_NEAR(s.y, c.want.y, 1e-3f) << c.p.x << " " << c.p.y << " " << c.p.z;
    EXPECT_NEAR(s.z, c.want.z, 1e-5f) << c.p.x << " " << c.p.y << " " << c.p.z;
  }

  // An off-origin rectangle: 320 x 240 at (320, 240), a split-screen quarter.
  const std::int32_t rect[4] = {320, 240, 639, 479};
  // The rectangle is given as left, top, right, bottom with inclusive ends, so 320 to 639 is 320
  // pixels wide. The shape is still 4:3, so kx and ky stay as they were and only the pixel scale
  // and centre change.
  ViewCameraSetRect(&cam, rect);
  EXPECT_FLOAT_EQ(cam.kx, 0.5f);
  EXPECT_FLOAT_EQ(cam.ky, 0.375f);
  EXPECT_FLOAT_EQ(cam.projection[0], 160.0f);
  EXPECT_FLOAT_EQ(cam.projection[8], 240.0f);  // cx * kx with cx = 480
  Vec3 centre = Project(cam, {0, 0, 10});
  EXPECT_NEAR(centre.x, 480.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 360.0f, 1e-3f);
}

TEST(ViewCamera, SettersTable) {
  struct Case {
    const char* name;
    float angle;  // radians; NaN means: use SetNear(0.5) instead
    // Expected kx is half the tangent of half the angle: for 60 degrees, tan(0.5235988) / 2 =
    // 0.57735 / 2 = 0.2886751. The smallest half angle is 0.0001, which gives 0.00005.
    float wantKx;
  } cases[] = {
      {"90 degrees", 1.5707964f, 0.5f},
      {"60 degrees", 1.0471976f, 0.2886751f},
      {"180 degrees: half angle held at 1.553343", 3.1415927f, 28.644924f},
      {"beyond 180 degrees", 5.0f, 28.644924f},
      {"zero: held at the smallest half angle", 0.0f, 0.00005f},
      {"negative", -1.0f, 0.00005f},
  };
  for (const Case& c : cases) {
    ViewCamera cam = DefaultCamera();
    ViewCameraSetAngleOfView(&cam, c.angle);
    // The tolerance scales with the expected value, since kx runs from 0.00005 to about 28.6
    // across the table.
    EXPECT_NEAR(cam.kx, c.wantKx, c.wantKx * 1e-5f) << c.name;
    EXPECT_NEAR(cam.ky, c.wantKx * 0.75f, c.wantKx * 1e-5f) << c.name;
    EXPECT_FLOAT_EQ(cam.halfWidth, cam.kx * cam.projectionDistance) << c.name;
    EXPECT_TRUE(CameraFinite(cam)) << c.name;
  }

  // SetNear moves the projection distance with it; the window width stays, so the
  // tangent shrinks: 0.0005 / 0.5.
  ViewCamera cam = DefaultCamera();
  ViewCameraSetNear(&cam, 0.5f);
  EXPECT_FLOAT_EQ(cam.near, 0.5f);
  EXPECT_FLOAT_EQ(cam.projectionDistance, 0.5f);
  EXPECT_FLOAT_EQ(cam.kx, 0.001f);
  EXPECT_FLOAT_EQ(cam.inverseDistance, 2.0f);
}

TEST(ViewCamera, SetFarActsOnTheSphereTestsAtOnceButNotOnTheProjection) {
  ViewCamera cam = DefaultCamera();
  const float before = cam.projection[10];
  EXPECT_EQ(ViewCameraSphereCodes(cam, {0, 0, 600}, 1), 0);
  ViewCameraSetFar(&cam, 500.0f);
  EXPECT_EQ(cam.far, 500.0f);
  EXPECT_EQ(cam.projection[10], before);
  EXPECT_EQ(ViewCameraSphereCodes(cam, {0, 0, 600}, 1), -1);
  // The sphere spans depths 498.5 to 500.5, so it crosses the new far plane without lying beyond
  // it.
  EXPECT_EQ(ViewCameraSphereCodes(cam, {0, 0, 499.5f}, 1), kClipFar);
  ViewCameraRecompute(&cam);
  // Entry 10 moves only from about 0.5000005 to 0.5000010, which a float still resolves, so this
  // has to be an exact comparison and not a near one.
  EXPECT_NE(cam.projection[10], before);
}

TEST(ViewCamera, SphereCodesTable) {
  // kx 0.5, ky 0.375, near 0.001, far 1000; at depth 10 the sides are x = +-5, y = +-3.75.
  const ViewCamera cam = DefaultCamera();
  struct Case {
    const char* name;
    Vec3 c;
    float r;
    // 0 means wholly inside and -1 wholly outside; otherwise the flags of the crossed planes are
    // combined. Around the eye the sides close in, so a sphere of radius 1 at depth 0.5 crosses
    // all four: it reaches 1.118 along x where the side is at 0.25.
    int want;
  } cases[] = {
      {"wholly inside", {0, 0, 10}, 1, 0},
      {"point inside", {4.9f, -3.7f, 10}, 0, 0},
      {"point just outside right", {5.01f, 0, 10}, 0, -1},
      {"point just beyond far", {0, 0, 1000.01f}, 0, -1},
      {"point behind the eye", {0, 0, -1}, 0, -1},
      {"straddling near, around the eye", {0, 0, 0}, 1, kClipLeft | kClipRight | kClipBottom | kClipTop | kClipNear},
      {"straddling near, centred ahead", {0, 0, 0.5f}, 1, kClipLeft | kClipRight | kClipBottom | kClipTop | kClipNear},
      {"straddling far", {0, 0, 999.5f}, 1, kClipFar},
      {"just beyond far", {0, 0, 1001.5f}, 1, -1},
      {"wholly behind", {0, 0, -5}, 1, -1},
      {"crossing the left side", {-5, 0, 10}, 1, kClipLeft},
      {"crossing the right side", {5, 0, 10}, 1, kClipRight},
      {"crossing the top", {0, 3.75f, 10}, 0.5f, kClipTop},
      {"crossing the bottom", {0, -3.75f, 10}, 0.5f, kClipBottom},
      {"crossing a corner", {5, 3.75f, 10}, 0.5f, kClipRight | kClipTop},
      {"outside left", {-20, 0, 10}, 1, -1},
      // The side plane is slanted: a sphere more than r beyond it in x still reaches it
      // (6.1 - 1 * edgeX < 5), one farther out does not (6.2 - 1 * edgeX > 5).
      {"reaching the slanted right side", {6.1f, 0, 10}, 1, kClipRight},
      {"beyond the slanted right side", {6.2f, 0, 10}, 1, -1},
      {"outside top", {0, 5, 10}, 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewCameraSphereCodes(cam, c.c, c.r), c.want) << c.name;
  }
}

TEST(ViewCamera, WorldSphereCodesGoThroughTheInverse) {
  ViewCamera cam = DefaultCamera();
  // Stand at (100, 0, 0) looking along +x: camera right is world -z.
  MatrixFromAngles(&cam.frame.matrix, 0, kHalfPi, 0);
  cam.frame.matrix.SetTranslation({100, 0, 0});
  // World tests go through the inverse, so it is rebuilt once both rotation and position are set.
  // The point (110, 0, -5) then becomes (5, 0, 10) in camera space, right on the right side plane.
  MatrixInvertRigid(&cam.frame.inverse, cam.frame.matrix);
  struct Case {
    const char* name;
    Vec3 c;
    float r;
    int want;
  } cases[] = {
      {"ahead", {110, 0, 0}, 1, 0},
      {"ahead, crossing the camera's right side (world -z)", {110, 0, -5}, 1, kClipRight},
      {"ahead, crossing the camera's left side (world +z)", {110, 0, 5}, 1, kClipLeft},
      {"behind", {90, 0, 0}, 1, -1},
      {"beside the eye", {100, 0, 10}, 1, -1},
      {"what would be ahead of an unturned camera", {0, 0, 10}, 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewCameraWorldSphereCodes(cam, c.c, c.r), c.want) << c.name;
  }
}

// Feeds empty, reversed, zero, endless and NaN settings through ViewCameraInit. The last row's x +
// w - 1 does not fit in 32 bits, so the rectangle arithmetic has to cope with that as well.
TEST(ViewCamera, DegenerateSettingsStayFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float width, near, far;
    int x, y, w, h;
  } cases[] = {
      {"empty rectangle", 0.001f, 0.001f, 1000, 0, 0, 0, 0},
      {"inverted rectangle", 0.001f, 0.001f, 1000, 100, 100, -50, -20},
      {"zero window width", 0.0f, 0.001f, 1000, 0, 0, 640, 480},
      {"zero near", 0.001f, 0.0f, 1000, 0, 0, 640, 480},
      {"far at near", 0.001f, 0.001f, 0.001f, 0, 0, 640, 480},
      {"far before near", 0.001f, 1.0f, 0.5f, 0, 0, 640, 480},
      {"endless far", 0.001f, 0.001f, inf, 0, 0, 640, 480},
      {"not numbers", nan, nan, nan, 0, 0, 640, 480},
      {"huge window", 1e30f, 0.001f, 1000, 0, 0, 640, 480},
      {"extreme rectangle", 0.001f, 0.001f, 1000, 2147483600, -2147483600, 2147483647, 1},
  };
  for (const Case& c : cases) {
    ViewCamera cam;
    ViewCameraInit(&cam, c.width, c.near, c.far, c.x, c.y, c.w, c.h);
    EXPECT_TRUE(CameraFinite(cam)) << c.name;
    // Finite is not enough here: inverseDistance is the reciprocal of projectionDistance, and kx
    // scales the projection's divisor, so both must stay above zero.
    EXPECT_GT(cam.kx, 0.0f) << c.name;
    EXPECT_GT(cam.projectionDistance, 0.0f) << c.name;
    ViewCameraSetAngleOfView(&cam, nan);
    EXPECT_TRUE(CameraFinite(cam)) << c.name << " after a NaN angle";
    int code = ViewCameraSphereCodes(cam, {0, 0, 10}, 1);
    // The exact code depends on the odd settings, so only its form is checked: -1, or a
    // combination within six bits, as many as there are clip flags in the tables above.
    EXPECT_TRUE(code == -1 || (code >= 0 && code <= 0x3F)) << c.name;
  }
  // The endless far distance has the limiting depth terms.
  ViewCamera endless;
  ViewCameraInit(&endless, 0.001f, 0.001f, inf, 0, 0, 640, 480);
  // As far grows, far / (far - near) tends to 1, leaving kx and -near * kx. Dividing infinity by
  // infinity directly would give NaN.
  EXPECT_FLOAT_EQ(endless.projection[10], 0.5f);
  EXPECT_FLOAT_EQ(endless.projection[14], -0.0005f);
}

TEST(Frame, TransformPointAndInverseTranslation) {
  Frame f{kYaw90At123, {}, 0, 0, 0};
  MatrixInvertRigid(&f.inverse, f.matrix);
  Vec3 out;
  FrameTransformPoint(f, &out, {1, 2, 3});
  // The quarter turn takes (1, 2, 3) to (3, 2, -1), and adding the position (1, 2, 3) gives (4, 4,
  // 2).
  EXPECT_TRUE(VecNear(out, {4, 4, 2}, 0));
  FrameTransformPoint(f.inverse, &out, Vec3{4, 4, 2});
  EXPECT_TRUE(VecNear(out, {1, 2, 3}, 0));
  Vec3 origin;
  FrameInverseTranslation(f, &origin);
  // This is the negated position measured along the matrix rows: the dot products are -3, 2 and 1,
  // hence (3, -2, -1).
  EXPECT_TRUE(VecNear(origin, {3, -2, -1}, 0));
  EXPECT_TRUE(VecNear(origin, f.inverse.Translation(), 0));
}

TEST(Frame, AnglesOfABuiltMatrix) {
  struct Case {
    // Pitch stays within a quarter turn and yaw and roll within a half turn either way. Outside
    // those ranges another set of angles can describe the same rotation, and reading them back
    // would not return the input.
    float pitch, yaw, roll;
  } cases[] = {{0, 0, 0}, {0.3f, 0.7f, -0.4f}, {-1.2f, -2.9f, 2.5f}, {1.4f, 3.0f, 0.1f}};
  for (const Case& c : cases) {
    Mat34 m = kMat34Identity;
    MatrixFromAngles(&m, c.pitch, c.yaw, c.roll);
    EXPECT_NEAR(FrameGetPitch(m), c.pitch, 1e-5f);
    EXPECT_NEAR(FrameGetYaw(m), c.yaw, 1e-5f);
    EXPECT_NEAR(FrameGetRoll(m), c.roll, 1e-5f);
  }
}

TEST(Frame, TurnsKeepInverseAndAngleSumsConsistent) {
  // Yaw, then pitch about the new right axis, then roll about the new forward axis is
  // the matrix MatrixFromAngles builds, and its angles read back.
  Frame f{kMat34Identity, kMat34Identity, 0, 0, 0};
  f.matrix.SetTranslation({10, 20, 30});
  FrameYawBy(&f, 0.7f);
  FramePitchBy(&f, 0.3f);
  FrameRollBy(&f, -0.4f);
  Mat34 want = kMat34Identity;
  MatrixFromAngles(&want, 0.3f, 0.7f, -0.4f);
  want.SetTranslation({10, 20, 30});
  EXPECT_TRUE(MatNear(f.matrix, want));
  // The stored fields are running sums of the turns. They agree with the angles read from the
  // matrix below because the turns were made once each in yaw, pitch, roll order; arbitrary
  // sequences need not agree.
  EXPECT_FLOAT_EQ(f.pitch, 0.3f);
  EXPECT_FLOAT_EQ(f.yaw, 0.7f);
  EXPECT_FLOAT_EQ(f.roll, -0.4f);
  EXPECT_NEAR(FrameGetPitch(f), 0.3f, 1e-5f);
  EXPECT_NEAR(FrameGetYaw(f), 0.7f, 1e-5f);
  EXPECT_NEAR(FrameGetRoll(f), -0.4f, 1e-5f);

  // Pitching by a and back by -a restores the rows and the pitch sum.
  Mat34 before = f.matrix;
  FramePitchBy(&f, 0.9f);
  FramePitchBy(&f, -0.9f);
  EXPECT_TRUE(MatNear(f.matrix, before));
  EXPECT_FLOAT_EQ(f.pitch, 0.3f);

  // A long run of turns about all three axes: the inverse always undoes the matrix,
  // the position never moves, and the sums are the sums of the turns.
  RandomGenerator g(99);
  // Starts from the frame's current sums, not zero, and adds the same angles in the same order, so
  // rounding builds up alike on both sides.
  float sums[3] = {f.pitch, f.yaw, f.roll};
  for (int i = 0; i < 500; ++i) {
    // Centres the draws on zero, in radians: a draw of 8192 gives -0.5 and 24576 gives 0.5.
    float angle = float(g.Next() - 16384) / 16384.0f;
    switch (i % 3) {
      case 0: FramePitchBy(&f, angle); break;
      case 1: FrameYawBy(&f, angle); break;
      default: FrameRollBy(&f, angle); break;
    }
    sums[i % 3] += angle;
  }
  EXPECT_FLOAT_EQ(f.pitch, sums[0]);
  EXPECT_FLOAT_EQ(f.yaw, sums[1]);
  EXPECT_FLOAT_EQ(f.roll, sums[2]);
  // Turns must leave the position exactly as it was, hence tolerance 0. The axes may pick up
  // rounding over 500 turns, so their check is looser.
  EXPECT_TRUE(VecNear(f.matrix.Translation(), {10, 20, 30}, 0));
  EXPECT_TRUE(Orthonormal(f.matrix, 1e-4f));
  Mat34 rebuilt;
  MatrixInvertRigid(&rebuilt, f.matrix);
  // The stored inverse must equal a fresh inversion exactly, so it may not gather an error of its
  // own over the run.
  EXPECT_TRUE(MatNear(f.inverse, rebuilt, 0));
  Mat34 round;
  MatrixMultiply(&round, f.matrix, f.inverse);
  EXPECT_TRUE(MatNear(round, kMat34Identity, 1e-3f));
}

}  // namespace
