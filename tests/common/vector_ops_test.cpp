#include "common/math/vector_ops.h"

#include <gtest/gtest.h>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "tests/common/math_expect.h"

namespace {

TEST(VectorOps, AngleDeltaUnwrapsAcrossTheSeam) {
  struct Case {
    float a, b, want;
  } cases[] = {
      {3.0f, -3.0f, -0.2831855f},  // the short way across pi, not 6.0
      {-3.0f, 3.0f, 0.2831855f},
      {2.0f, -2.0f, -2.2831855f},
      {1.0f, 2.0f, -1.0f},
      {0.5f, -0.5f, 1.0f},  // both near zero: plain difference
      {1.6f, -1.5f, 3.1f},  // b above -pi/2: plain difference
  };
  for (const Case& c : cases) EXPECT_NEAR(AngleDelta(c.a, c.b), c.want, 1e-6f) << c.a << " " << c.b;
}

TEST(VectorOps, AngleApproachAndApproachValueNeverOvershoot) {
  struct AngleCase {
    float angle, target, rate, dt;
    float wantAngle, wantLeft;
  } angles[] = {
      {0.0f, 1.0f, 2.0f, 0.25f, 0.5f, 0.5f},
      {0.0f, 0.3f, 2.0f, 0.25f, 0.3f, 0.0f},  // lands exactly on the target
      {0.0f, -1.0f, 1.0f, 0.5f, -0.5f, -0.5f},
      {0.2f, 0.2f, 1.0f, 0.5f, 0.2f, 0.0f},
      {3.0f, -3.0f, 1.0f, 0.1f, 3.1f, 0.1831855f},  // across the seam, not wrapped back
  };
  for (const AngleCase& c : angles) {
    float a = c.angle;
    float left = AngleApproach(&a, c.target, c.rate, c.dt);
    EXPECT_NEAR(a, c.wantAngle, 1e-6f) << c.angle << " -> " << c.target;
    EXPECT_NEAR(left, c.wantLeft, 1e-6f) << c.angle << " -> " << c.target;
  }
  float exact = 0.0f;
  EXPECT_EQ(AngleApproach(&exact, 0.25f, 1.0f, 1.0f), 0.0f);
  EXPECT_EQ(exact, 0.25f);

  struct ValueCase {
    float value, target, rate, dt, want;
  } values[] = {
      {5, 10, 2, 1, 7}, {5, 6, 2, 1, 6}, {5, 0, 2, 1, 3}, {5, 4, 2, 1, 4}, {5, 5, 2, 1, 5},
  };
  for (const ValueCase& c : values) {
    float v = c.value;
    ApproachValue(&v, c.target, c.rate, c.dt);
    EXPECT_EQ(v, c.want) << c.value << " -> " << c.target;
  }
}

TEST(VectorOps, RandomPointInDiscDrawsFromTheProgramGenerator) {
  // Seed 1 draws 41, then 18467: r = sqrt(0.041) * 10, a = 467 * 0.0062831854.
  RandomSeed(1);
  Vec3 p{0, 5, 0};
  RandomPointInDisc(10.0f, &p);
  EXPECT_NEAR(p.x, 0.4168399f, 1e-5f);
  EXPECT_NEAR(p.z, -1.9814753f, 1e-5f);
  EXPECT_EQ(p.y, 5.0f);  // left as it was

  for (int i = 0; i < 2000; ++i) {
    Vec3 q{0, -2, 0};
    RandomPointInDisc(3.0f, &q);
    ASSERT_LE(q.x * q.x + q.z * q.z, 9.0f + 1e-4f);
    ASSERT_EQ(q.y, -2.0f);
  }
}

TEST(VectorOps, VectorValuesTable) {
  const Vec3 a{1, 2, 3}, b{4, 5, 6};
  struct Case {
    const char* name;
    Vec3 got, want;
  } cases[] = {
      {"add", Vec3Add(a, b), {5, 7, 9}},
      {"sub", Vec3Sub(a, b), {-3, -3, -3}},
      {"negate", Vec3Negate(a), {-1, -2, -3}},
      {"scale", Vec3Scale(a, 2), {2, 4, 6}},
      {"scalar times", ScalarTimesVec3(-1, b), {-4, -5, -6}},
      {"div", Vec3Div(b, 2), {2, 2.5f, 3}},
      {"div by zero is zero, not infinite", Vec3Div(b, 0), {0, 0, 0}},
      {"cross", Vec3Cross(a, b), {-3, 6, -3}},
      {"cross of axes", Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}},
      {"min", Vec3Min({1, 5, -2}, {3, 4, -2}), {1, 4, -2}},
      {"max", Vec3Max({1, 5, -2}, {3, 4, -2}), {3, 5, -2}},
  };
  for (const Case& c : cases) EXPECT_TRUE(VecNear(c.got, c.want, 0)) << c.name;
  EXPECT_EQ(Vec3Dot(a, b), 32.0f);
  EXPECT_EQ(Vec3LengthSq(a), 14.0f);

  // In-place forms change and return their vector; results may go over an input.
  Vec3 v;
  EXPECT_EQ(&Vec3Set(v, 1, 2, 3), &v);
  EXPECT_EQ(&Vec3AddTo(v, v), &v);
  EXPECT_TRUE(VecNear(v, {2, 4, 6}, 0));
  Vec3SubFrom(v, {1, 1, 1});
  EXPECT_TRUE(VecNear(v, {1, 3, 5}, 0));
  v = Vec3Cross(v, {0, 0, 1});
  EXPECT_TRUE(VecNear(v, {3, -1, 0}, 0));
  // On equal components the second argument's value is taken (visible with signed zero).
  EXPECT_TRUE(std::signbit(Vec3Min({0.0f, 0, 0}, {-0.0f, 0, 0}).x));
  EXPECT_FALSE(std::signbit(Vec3Max({-0.0f, 0, 0}, {0.0f, 0, 0}).x));
}

TEST(VectorOps, SingleVectorRotations) {
  EXPECT_TRUE(VecNear(Vec3Transform({1, 2, 3}, kYaw90At123), {4, 4, 2}, 0));
  Vec3 out;
  RotateVector(kYaw90At123, &out, {1, 2, 3});
  EXPECT_TRUE(VecNear(out, {3, 2, -1}, 0));
  Vec3 back;
  InverseRotateVector(kYaw90At123, &back, out);
  EXPECT_TRUE(VecNear(back, {1, 2, 3}, 0));
  // Vec3Transform returns a new value, so it may be stored over its input.
  Vec3 p{1, 0, 0};
  p = Vec3Transform(p, kYaw90At123);
  EXPECT_TRUE(VecNear(p, {1, 2, 2}, 0));
}

TEST(VectorOps, MatrixRotateYawAndFrameFromUp) {
  Mat34 m = kMat34Identity;
  m.SetTranslation({4, 5, 6});
  MatrixRotateYaw(&m, kHalfPi);
  EXPECT_TRUE(MatNear(m, {{0, 0, -1, 0, 1, 0, 1, 0, 0, 4, 5, 6}}));
  // Yawing a tilted matrix turns about its own up axis: up stays, the result is rigid.
  Mat34 t = kMat34Identity;
  MatrixFromAngles(&t, 0.4f, 0.0f, 0.3f);
  Vec3 up = t.Row(1);
  MatrixRotateYaw(&t, 1.0f);
  EXPECT_TRUE(VecNear(t.Row(1), up, 0));
  EXPECT_TRUE(Orthonormal(t));

  struct Case {
    Vec3 up;
    Mat34 want;
  } cases[] = {
      {{0, 1, 0}, {{1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9}}},
      {{0, 0.6f, 0.8f}, {{1, 0, 0, 0, 0.6f, 0.8f, 0, -0.8f, 0.6f, 7, 8, 9}}},
      // Along x the cross product with (1, 0, 0) vanishes: forward falls back to +z.
      {{1, 0, 0}, {{0, -1, 0, 1, 0, 0, 0, 0, 1, 7, 8, 9}}},
      {{-1, 0, 0}, {{0, 1, 0, -1, 0, 0, 0, 0, 1, 7, 8, 9}}},
  };
  for (const Case& c : cases) {
    Mat34 f = {{9, 9, 9, 9, 9, 9, 9, 9, 9, 7, 8, 9}};
    FrameFromUp(&f, c.up);
    EXPECT_TRUE(MatNear(f, c.want)) << c.up.x << " " << c.up.y << " " << c.up.z;
    EXPECT_TRUE(Orthonormal(f));
  }
}

TEST(VectorOps, BoxOperations) {
  const ModelBox unit{{-1, -1, -1}, {1, 1, 1}};
  ModelBox grown = unit;
  EXPECT_EQ(&BoxUnion(grown, {{0, -3, 0}, {4, 0, 0.5f}}), &grown);
  EXPECT_TRUE(VecNear(grown.min, {-1, -3, -1}, 0));
  EXPECT_TRUE(VecNear(grown.max, {4, 1, 1}, 0));

  ModelBox common = BoxIntersect(unit, {{0, 0, 0}, {3, 3, 3}});
  EXPECT_TRUE(VecNear(common.min, {0, 0, 0}, 0));
  EXPECT_TRUE(VecNear(common.max, {1, 1, 1}, 0));
  // Disjoint along x: the minimum exceeds the maximum there, and only there.
  ModelBox apart = BoxIntersect(unit, {{3, 0, 0}, {5, 2, 2}});
  EXPECT_GT(apart.min.x, apart.max.x);
  EXPECT_LE(apart.min.y, apart.max.y);
  // Stored over an input.
  ModelBox over = unit;
  over = BoxIntersect(over, {{0, 0, 0}, {3, 3, 3}});
  EXPECT_TRUE(VecNear(over.min, {0, 0, 0}, 0));

  struct PointCase {
    Vec3 p;
    int want;
  } points[] = {{{0, 0, 0}, 1}, {{1, 1, 1}, 1}, {{1, -1, 0.5f}, 1}, {{1.0001f, 0, 0}, 0}, {{0, 0, -2}, 0}};
  for (const PointCase& c : points) EXPECT_EQ(PointInBoxInclusive(c.p, unit), c.want) << c.p.x;

  struct ExitCase {
    Vec3 o, d;
    float want;
  } exits[] = {
      {{0, 0, 0}, {1, 0, 0}, 1.0f},
      {{0, 0, 0}, {-2, 0.5f, 0}, 0.5f},  // x leaves first
      {{0.5f, 0, 0}, {1, 1, 0}, 0.5f},
      {{0, 0, 0}, {0, 0, -4}, 0.25f},
      {{0, 0, 0}, {0, 0, 0}, kFloatMax},  // no direction: never leaves
  };
  for (const ExitCase& c : exits) EXPECT_FLOAT_EQ(RayExitDistance(unit, c.o, c.d), c.want);
}

// Two thin rods whose axes cross at right angles, A along x turned 45 degrees about x,
// B along z turned 45 degrees about z and raised by `lift`. The common perpendicular
// (y) is neither rod's face normal, so only the cross-product axis x * z separates them.
int CrossedRods(float lift) {
  const float c = 0.70710678f;
  const ModelBox rodA{{-3, -0.1f, -0.1f}, {3, 0.1f, 0.1f}};
  const Mat34 matA = {{1, 0, 0, 0, c, c, 0, -c, c, 0, 0, 0}};
  const ModelBox rodB{{-0.1f, -0.1f, -3}, {0.1f, 0.1f, 3}};
  const Mat34 matB = {{c, c, 0, -c, c, 0, 0, 0, 1, 0, lift, 0}};
  return ObbIntersects(rodA, matA, rodB, matB);
}

TEST(VectorOps, ObbIntersectsTable) {
  const ModelBox unit{{-1, -1, -1}, {1, 1, 1}};
  Mat34 turned45 = kMat34Identity;
  MatrixFromAngles(&turned45, 0, 0.78539816f, 0);
  auto placed = [](Mat34 m, Vec3 t) {
    m.SetTranslation(t);
    return m;
  };
  struct Case {
    const char* name;
    ModelBox boxB;
    Mat34 matB;
    int want;
  } cases[] = {
      {"same place", unit, kMat34Identity, 1},
      {"touching on a face", unit, placed(kMat34Identity, {2, 0, 0}), 1},
      {"apart along x", unit, placed(kMat34Identity, {2.01f, 0, 0}), 0},
      {"turned, corner inside", unit, placed(turned45, {2.3f, 0, 0}), 1},
      {"turned, corner outside", unit, placed(turned45, {2.5f, 0, 0}), 0},
      // The box's own offset counts: a box from 3 to 5 placed at the origin is apart.
      {"off-centre box", {{3, -1, -1}, {5, 1, 1}}, kMat34Identity, 0},
      {"off-centre box moved back", {{3, -1, -1}, {5, 1, 1}}, placed(kMat34Identity, {-3.5f, 0, 0}), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ObbIntersects(unit, kMat34Identity, c.boxB, c.matB), c.want) << c.name;
    EXPECT_EQ(ObbIntersects(c.boxB, c.matB, unit, kMat34Identity), c.want) << c.name << " swapped";
  }
  // Each rod is 0.2828 thick along y.
  EXPECT_EQ(CrossedRods(0.25f), 1);
  EXPECT_EQ(CrossedRods(0.35f), 0);
}

TEST(VectorOps, ObbOverlapTable) {
  const ModelBox unit{{-1, -1, -1}, {1, 1, 1}};
  Mat34 b = kMat34Identity;
  b.SetTranslation({1.5f, 0, 0});  // 0.5 deep along x
  Mat34 shallow = kMat34Identity;
  shallow.SetTranslation({1.5f, 0, 1.9995f});  // only 0.0005 deep along z
  struct Case {
    const char* name;
    Vec3 d;
    Mat34 matB;
    float want;
  } cases[] = {
      {"along the overlap", {1, 0, 0}, b, 0.5f},
      {"twice as fast: half the time", {2, 0, 0}, b, 0.25f},
      {"sideways: the full depth across", {0, 1, 0}, b, 2.0f},
      {"no direction: no axis gives a candidate", {0, 0, 0}, b, 1.0e10f},
      {"overlap too shallow on the only axes d meets", {0, 0, 1}, shallow, 1.0e10f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ObbOverlap(unit, kMat34Identity, c.d, unit, c.matB), c.want) << c.name;
  }
}

}  // namespace
