#include "common/math/math3d.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "tests/common/math_expect.h"

namespace {

TEST(Math3D, VectorFromAnglesTable) {
  struct Case {
    float pitch, heading, length;
    Vec3 want;
  } cases[] = {
      {0.0f, 0.0f, 2.0f, {0, 0, 2}},
      {0.0f, kHalfPi, 1.0f, {1, 0, 0}},
      {0.0f, kPi, 1.0f, {0, 0, -1}},
      {0.5235988f, 0.0f, 2.0f, {0, -1, 1.7320508f}},  // 30 degrees down
      {-kHalfPi, 0.0f, 3.0f, {0, 3, 0}},              // straight up
  };
  for (const Case& c : cases) {
    Vec3 v;
    VectorFromAngles(&v, c.pitch, c.heading, c.length);
    EXPECT_TRUE(VecNear(v, c.want)) << c.pitch << " " << c.heading;
  }
}

TEST(Math3D, MatrixFromAnglesStepsAndForwardRow) {
  struct Case {
    float pitch, heading, roll;
    Mat34 want;  // rotation rows; translation stays (7, 8, 9)
  } cases[] = {
      {0, 0, 0, {{1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9}}},
      {0, kHalfPi, 0, {{0, 0, -1, 0, 1, 0, 1, 0, 0, 7, 8, 9}}},
      {kHalfPi, 0, 0, {{1, 0, 0, 0, 0, 1, 0, -1, 0, 7, 8, 9}}},  // nose down: forward -y
      {0, 0, kHalfPi, {{0, 1, 0, -1, 0, 0, 0, 0, 1, 7, 8, 9}}},  // right turns towards up
  };
  for (const Case& c : cases) {
    Mat34 m = {{5, 5, 5, 5, 5, 5, 5, 5, 5, 7, 8, 9}};  // old rotation must not survive
    MatrixFromAngles(&m, c.pitch, c.heading, c.roll);
    EXPECT_TRUE(MatNear(m, c.want)) << c.pitch << " " << c.heading << " " << c.roll;
  }
  // With all three angles the forward row is still the direction VectorFromAngles gives,
  // and the rows stay orthonormal.
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, 0.3f, -2.2f, 0.9f);
  Vec3 forward;
  VectorFromAngles(&forward, 0.3f, -2.2f, 1.0f);
  EXPECT_TRUE(VecNear(m.Row(2), forward));
  EXPECT_TRUE(Orthonormal(m));
}

TEST(Math3D, MatrixMultiplyIsAThenBAndMayBeStoredOverEitherInput) {
  const Mat34 a = kYaw90At123;
  const Mat34 b = {{0, 0, -1, 0, 1, 0, 1, 0, 0, 10, 0, 0}};
  // Two quarter turns make a half turn; the translation is a.t * b.R + b.t.
  const Mat34 want = {{-1, 0, 0, 0, 1, 0, 0, 0, -1, 13, 2, -1}};

  Mat34 out;
  MatrixMultiply(&out, a, b);
  EXPECT_TRUE(MatNear(out, want, 0));

  Mat34 overA = a;
  EXPECT_EQ(MatrixMultiply(&overA, overA, b), &overA);
  EXPECT_TRUE(MatNear(overA, want, 0));

  Mat34 overB = b;
  MatrixMultiply(&overB, a, overB);
  EXPECT_TRUE(MatNear(overB, want, 0));

  Mat34 square = a;  // out, a and b all one matrix
  MatrixMultiply(&square, square, square);
  Mat34 separate;
  MatrixMultiply(&separate, a, a);
  EXPECT_TRUE(MatNear(square, separate, 0));

  MatrixMultiply(&out, kMat34Identity, b);
  EXPECT_TRUE(MatNear(out, b, 0));

  // Transforming by the product equals transforming by a, then by b.
  Vec3 p{1, 0, 0}, viaA, viaBoth, viaProduct;
  TransformPoints(a, &viaA, &p, 1);
  TransformPoints(b, &viaBoth, &viaA, 1);
  TransformPoints(want, &viaProduct, &p, 1);
  EXPECT_TRUE(VecNear(viaBoth, {12, 2, -1}, 0));
  EXPECT_TRUE(VecNear(viaProduct, viaBoth, 0));
}

TEST(Math3D, MatrixInvertRigidInPlaceAndApart) {
  const Mat34 want = {{0, 0, 1, 0, 1, 0, -1, 0, 0, 3, -2, -1}};
  Mat34 out;
  EXPECT_EQ(MatrixInvertRigid(&out, kYaw90At123), &out);
  EXPECT_TRUE(MatNear(out, want, 0));
  MatrixInvertRigidInto(&out, kYaw90At123);
  EXPECT_TRUE(MatNear(out, want, 0));

  Mat34 m = kYaw90At123;
  MatrixInvertRigid(&m, m);
  EXPECT_TRUE(MatNear(m, want, 0));
  MatrixInvertRigid(&m, m);
  EXPECT_TRUE(MatNear(m, kYaw90At123, 0));

  // A general placement: a point carried out and back returns.
  Mat34 g;
  MatrixFromAngles(&g, 0.3f, 1.1f, -0.7f);
  g.SetTranslation({-40, 5, 12});
  Mat34 inv;
  MatrixInvertRigid(&inv, g);
  Vec3 p{3, -4, 5}, q, back;
  TransformPoints(g, &q, &p, 1);
  TransformPoints(inv, &back, &q, 1);
  EXPECT_TRUE(VecNear(back, p, 1e-4f));
  Mat34 twice = inv;
  MatrixInvertRigid(&twice, twice);
  EXPECT_TRUE(MatNear(twice, g, 1e-5f));
}

TEST(Math3D, QuaternionFromMatrixTable) {
  const float h = 0.70710677f;
  struct Case {
    const char* name;
    Mat34 m;
    Quaternion want;
  } cases[] = {
      {"identity", kMat34Identity, {1, 0, 0, 0}},
      {"quarter turn about y", kYaw90At123, {h, 0, -h, 0}},
      {"half turn about y (trace -1)", {{-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0}}, {0, 0, 1, 0}},
      {"half turn about x", {{1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0}}, {0, 1, 0, 0}},
      {"half turn about z", {{-1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0}}, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    Quaternion q;
    QuaternionFromMatrix(&q, c.m);
    EXPECT_NEAR(q.w, c.want.w, 1e-6f) << c.name;
    EXPECT_NEAR(q.x, c.want.x, 1e-6f) << c.name;
    EXPECT_NEAR(q.y, c.want.y, 1e-6f) << c.name;
    EXPECT_NEAR(q.z, c.want.z, 1e-6f) << c.name;
    // And back: the rotation comes out again, the translation is left alone.
    Mat34 r = {{9, 9, 9, 9, 9, 9, 9, 9, 9, 4, 5, 6}};
    MatrixFromQuaternion(&r, q);
    Mat34 want = c.m;
    want.SetTranslation({4, 5, 6});
    EXPECT_TRUE(MatNear(r, want, 1e-6f)) << c.name;
  }
  // General rotations on both branches (positive and negative trace).
  const float angles[][3] = {{0.4f, 0.2f, 0.1f}, {0.4f, 2.9f, 0.2f}, {-1.2f, -2.5f, 2.8f}};
  for (const auto& a : angles) {
    Mat34 m = kMat34Identity;
    MatrixFromAngles(&m, a[0], a[1], a[2]);
    Quaternion q;
    QuaternionFromMatrix(&q, m);
    Mat34 r = kMat34Identity;
    MatrixFromQuaternion(&r, q);
    EXPECT_TRUE(MatNear(r, m, 1e-5f)) << a[0] << " " << a[1] << " " << a[2];
  }
}

TEST(Math3D, BatchTransformsInPlaceEqualSeparate) {
  const Vec3 in[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}};
  const Vec3 points[4] = {{1, 2, 2}, {1, 3, 3}, {2, 2, 3}, {4, 4, 2}};
  const Vec3 rotated[4] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {3, 2, -1}};
  const Vec3 inverse[4] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {-3, 2, 1}};
  struct Op {
    const char* name;
    void (*fn)(const Mat34&, Vec3*, const Vec3*, int);
    const Vec3* want;
  } ops[] = {
      {"TransformPoints", TransformPoints, points},
      {"RotateVectors", RotateVectors, rotated},
      {"InverseRotateVectors", InverseRotateVectors, inverse},
  };
  for (const Op& op : ops) {
    Vec3 apart[4];
    op.fn(kYaw90At123, apart, in, 4);
    Vec3 same[4];
    std::memcpy(same, in, sizeof same);
    op.fn(kYaw90At123, same, same, 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(VecNear(apart[i], op.want[i], 0)) << op.name << " " << i;
      EXPECT_TRUE(VecNear(same[i], op.want[i], 0)) << op.name << " in place " << i;
    }
  }
  // A count of 0 (or less) touches nothing.
  Vec3 untouched{7, 7, 7};
  TransformPoints(kYaw90At123, &untouched, in, 0);
  TransformPoints(kYaw90At123, &untouched, in, -3);
  EXPECT_TRUE(VecNear(untouched, {7, 7, 7}, 0));
}

TEST(Math3D, StridedTransformWorksOnVertexRecordsInPlace) {
  // Zero strides mean packed points, as TransformPoints.
  const Vec3 in[2] = {{1, 0, 0}, {1, 2, 3}};
  Vec3 out[2];
  TransformPointsStrided(kYaw90At123, out, 0, in, 0, 2);
  EXPECT_TRUE(VecNear(out[0], {1, 2, 2}, 0));
  EXPECT_TRUE(VecNear(out[1], {4, 4, 2}, 0));

  // 22-byte records (not a multiple of 4: the points are unaligned), transformed in place;
  // the bytes after each point stay as they were.
  unsigned char records[3 * 22];
  for (int i = 0; i < int(sizeof records); ++i) records[i] = static_cast<unsigned char>(0xA0 + i);
  const Vec3 points[3] = {{1, 0, 0}, {0, 1, 0}, {1, 2, 3}};
  for (int i = 0; i < 3; ++i) std::memcpy(records + 22 * i, &points[i], 12);
  TransformPointsStrided(kYaw90At123, records, 22, records, 22, 3);
  const Vec3 want[3] = {{1, 2, 2}, {1, 3, 3}, {4, 4, 2}};
  for (int i = 0; i < 3; ++i) {
    Vec3 p;
    std::memcpy(&p, records + 22 * i, 12);
    EXPECT_TRUE(VecNear(p, want[i], 0)) << i;
    for (int b = 12; b < 22; ++b) EXPECT_EQ(records[22 * i + b], 0xA0 + 22 * i + b);
  }

  // Packed points out of 16-byte records.
  float wide[2][4] = {{1, 0, 0, 99}, {0, 0, 1, 99}};
  Vec3 packed[2];
  TransformPointsStrided(kYaw90At123, packed, 12, wide, 16, 2);
  EXPECT_TRUE(VecNear(packed[0], {1, 2, 2}, 0));
  EXPECT_TRUE(VecNear(packed[1], {2, 2, 3}, 0));
}

TEST(Math3D, RaySphereTable) {
  const Vec3 centre{0, 0, 10};
  const float r2 = 4.0f;  // radius 2
  struct Case {
    const char* name;
    Vec3 origin, direction;
    float want;
  } cases[] = {
      {"hit in front", {0, 0, 0}, {0, 0, 1}, 8.0f},
      {"inside", {0, 0, 9}, {0, 0, 1}, 0.0f},
      {"on the sphere, looking away: not inside", {0, 0, 12}, {0, 0, 1}, -4.0f},
      {"sphere behind the origin", {0, 0, 20}, {0, 0, 1}, -12.0f},
      {"line misses", {3, 0, 0}, {0, 0, 1}, kFloatMax},
      {"grazing", {2, 0, 0}, {0, 0, 1}, 10.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(RaySphere(c.origin, c.direction, centre, r2), c.want) << c.name;
  }
}

TEST(Math3D, RayBoxTable) {
  const ModelBox box{{-1, -1, -1}, {1, 1, 1}};
  struct Case {
    const char* name;
    Vec3 origin, direction;
    float maxDistance;
    float want;
    int normal;  // index into BoxFaceNormals
  } cases[] = {
      {"inside", {0, 0, 0}, {0, 0, 1}, 100, 0.0f, 0},
      {"through the -x face", {-5, 0, 0}, {1, 0, 0}, 100, 4.0f, 0},
      {"down through the +y face", {0, 5, 0}, {0, -1, 0}, 100, 4.0f, 4},
      {"distance, not ray parameter", {0, 0, -3}, {0, 0, 2}, 100, 2.0f, 2},
      {"diagonal onto the -x face", {-3, -2, 0}, {1, 1, 0}, 100, 2.8284271f, 0},
      {"parallel to a face, outside", {-5, 3, 0}, {1, 0, 0}, 100, 100.0f, 0},
      {"pointing away", {-5, 0, 0}, {-1, 0, 0}, 100, 100.0f, 0},
      {"hit beyond max: normal of the face still set", {0, 0, 5}, {0, 0, -1}, 3, 3.0f, 5},
  };
  for (const Case& c : cases) {
    const Vec3* normal = nullptr;
    EXPECT_FLOAT_EQ(RayBox(c.origin, c.direction, c.maxDistance, box, &normal), c.want)
        << c.name;
    EXPECT_EQ(normal, &BoxFaceNormals[c.normal]) << c.name;
  }
  // The normal may be left out.
  EXPECT_FLOAT_EQ(RayBox({-5, 0, 0}, {1, 0, 0}, 100, box, nullptr), 4.0f);
}

TEST(Math3D, SphereTouchesBoxAndBoxesOverlap) {
  const ModelBox box{{-1, -1, -1}, {1, 1, 1}};
  struct SphereCase {
    Vec3 centre;
    float radius;
    int want;
  } spheres[] = {
      {{0, 0, 0}, 0.0f, 1}, {{3, 0, 0}, 2.0f, 1},  // touching counts
      {{3, 0, 0}, 1.99f, 0}, {{2, 2, 2}, 1.8f, 1},  // corner: distance sqrt(3)
      {{2, 2, 2}, 1.7f, 0},
  };
  for (const SphereCase& c : spheres) {
    EXPECT_EQ(SphereTouchesBox(c.centre, c.radius, box), c.want)
        << c.centre.x << " r " << c.radius;
  }
  struct BoxCase {
    const char* name;
    ModelBox other;
    int want;
  } boxes[] = {
      {"sharing a face", {{1, -1, -1}, {3, 1, 1}}, 1},
      {"apart by a little", {{1.001f, -1, -1}, {3, 1, 1}}, 0},
      {"containing", {{-5, -5, -5}, {5, 5, 5}}, 1},
      {"overlapping in x and y, apart in z", {{0, 0, 2}, {2, 2, 3}}, 0},
  };
  for (const BoxCase& c : boxes) {
    EXPECT_EQ(BoxesOverlap(box, c.other), c.want) << c.name;
    EXPECT_EQ(BoxesOverlap(c.other, box), c.want) << c.name << " (swapped)";
  }
}

TEST(Math3D, ZeroAllocGivesZeroedBlocks) {
  auto* p = static_cast<unsigned char*>(ZeroAlloc(256));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(p[i], 0);
  std::free(p);
  void* empty = ZeroAlloc(0);  // a block of no bytes is still a block to free
  EXPECT_NE(empty, nullptr);
  std::free(empty);
}

TEST(Math3D, DirectionBuildersTable) {
  // MatrixLookAt from the origin towards +x with up +y is the quarter turn about y.
  Mat34 m = {{5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 0}};
  MatrixLookAt(&m, {10, 0, 0}, {0, 1, 0});
  EXPECT_TRUE(MatNear(m, {{0, 0, -1, 0, 1, 0, 1, 0, 0, 0, 0, 0}}));

  // MatrixFromDirection keeps the direction as given (length 5 here), so the up row has
  // that length too.
  Mat34 d = {{5, 5, 5, 5, 5, 5, 5, 5, 5, 1, 2, 3}};
  MatrixFromDirection(&d, {3, 0, 4});
  EXPECT_TRUE(MatNear(d, {{0.8f, 0, -0.6f, 0, 5, 0, 3, 0, 4, 1, 2, 3}}));

  // MatrixOrthonormalize keeps the up direction and rebuilds the others.
  Mat34 o = {{2, 0, 0, 0, 3, 0, 0, 1, 1, 1, 2, 3}};
  MatrixOrthonormalize(&o);
  EXPECT_TRUE(MatNear(o, {{1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3}}));
}

TEST(Math3D, DegenerateDirectionsGiveFiniteRotations) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Looking at the eye itself keeps the current forward axis.
  Mat34 m = kYaw90At123;
  MatrixLookAt(&m, {1, 2, 3}, {0, 1, 0});
  EXPECT_TRUE(MatNear(m, kYaw90At123));
  // An up vector along the view direction, and a zero up vector.
  const Vec3 ups[] = {{0, 1, 0}, {0, 0, 0}};
  for (const Vec3& up : ups) {
    Mat34 look = kMat34Identity;
    MatrixLookAt(&look, {0, 10, 0}, up);
    EXPECT_TRUE(AllFinite(look.m, 12));
    EXPECT_TRUE(Orthonormal(look));
    EXPECT_TRUE(VecNear(look.Row(2), {0, 1, 0}));
  }
  // Vertical and zero directions.
  const Vec3 dirs[] = {{0, -1, 0}, {0, 7, 0}, {0, 0, 0}};
  for (const Vec3& dir : dirs) {
    Mat34 f = kMat34Identity;
    MatrixFromDirection(&f, dir);
    EXPECT_TRUE(AllFinite(f.m, 12));
    EXPECT_TRUE(VecNear(f.Row(0), {1, 0, 0}));
  }
  // Rows that cannot be orthonormalised as they are: zero, parallel, not numbers.
  const Mat34 bad[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
      {{1, 0, 0, 0, 2, 0, 0, 5, 0, 1, 2, 3}},
      {{0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3}},
      {{nan, 0, 0, nan, 1, 0, 0, 0, 1, 1, 2, 3}},
  };
  for (const Mat34& b : bad) {
    Mat34 o = b;
    MatrixOrthonormalize(&o);
    EXPECT_TRUE(AllFinite(o.m, 9));
    EXPECT_TRUE(Orthonormal(o));
  }
  // The normalisers themselves.
  EXPECT_TRUE(VecNear(Vec3Normalize({0, 0, 0}), {0, 0, 0}, 0));
  EXPECT_TRUE(VecNear(Vec3Normalize({0, 3, 4}), {0, 0.6f, 0.8f}));
  EXPECT_TRUE(VecNear(Vec3NormalizeOr({0, 0, 0}, {0, 1, 0}), {0, 1, 0}, 0));
}

}  // namespace
