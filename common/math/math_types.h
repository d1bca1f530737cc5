// The value types of the 3D math library and the vector arithmetic on them.
//
// Conventions shared by every math header:
// - Vectors are three floats: x right, y up, z forward (left-handed). Points and
//   directions use the same type.
// - A matrix (Mat34) is twelve floats describing a rigid placement: m[0..2] the local x
//   (right) axis, m[3..5] the local y (up) axis, m[6..8] the local z (forward) axis,
//   all in parent coordinates, and m[9..11] the translation. Points are row vectors
//   multiplied from the left: p'_j = p.x*m[j] + p.y*m[3+j] + p.z*m[6+j] + m[9+j].
// - Boxes (ModelBox) are six floats: minimum x, y, z, then maximum x, y, z.
// - Quaternions are w, x, y, z. Angles are radians.
//
// Aliasing: operations that produce a new vector, box or matrix read all their inputs
// before they write, so the result may be stored over an input. The exceptions are the
// single-vector rotations RotateVector and InverseRotateVector and FrameTransformPoint,
// whose output must be apart from their input.
//
// These are plain, pointer-free records: they are laid out alike in the game and in
// every screen module, which hand them to each other.
#pragma once

#include <cmath>
#include <cstddef>

inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kFloatMax = 3.4028235e38f;

// A vector. Default construction leaves the components uninitialised, as for a plain
// float array; use Vec3{} or Vec3Set for zero.
struct Vec3 {
  float x, y, z;

  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

// A 3x4 matrix: rows right, up, forward, then the translation.
struct Mat34 {
  float m[12];

  float& operator[](int i) { return m[i]; }
  float operator[](int i) const { return m[i]; }
  Vec3 Row(int r) const { return {m[3 * r], m[3 * r + 1], m[3 * r + 2]}; }
  void SetRow(int r, const Vec3& v) {
    m[3 * r] = v.x;
    m[3 * r + 1] = v.y;
    m[3 * r + 2] = v.z;
  }
  Vec3 Translation() const { return Row(3); }
  void SetTranslation(const Vec3& t) { SetRow(3, t); }
};

inline constexpr Mat34 kMat34Identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};

struct Quaternion {
  float w, x, y, z;
};

// An axis-aligned box in some frame (also the render models' bounding-box record).
struct ModelBox {
  Vec3 min;
  Vec3 max;
};

static_assert(sizeof(Vec3) == 12);
static_assert(sizeof(Mat34) == 48);
static_assert(sizeof(Quaternion) == 16);
static_assert(sizeof(ModelBox) == 24);

// --- Vector arithmetic ---------------------------------------------------------------
// The in-place operations change the vector they are given and return it; the others
// return a new value.

inline Vec3& Vec3Set(Vec3& v, float x, float y, float z) {
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}
inline Vec3& Vec3AddTo(Vec3& v, const Vec3& a) {
  v.x += a.x;
  v.y += a.y;
  v.z += a.z;
  return v;
}
inline Vec3& Vec3SubFrom(Vec3& v, const Vec3& a) {
  v.x -= a.x;
  v.y -= a.y;
  v.z -= a.z;
  return v;
}
inline Vec3 Vec3Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Vec3Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Vec3Negate(const Vec3& v) { return {-v.x, -v.y, -v.z}; }
inline Vec3 Vec3Scale(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vec3 ScalarTimesVec3(float s, const Vec3& v) { return {s * v.x, s * v.y, s * v.z}; }

// v / s. Dividing by zero gives the zero vector rather than infinities and NaNs that
// would spread through the simulation (an average over no samples is zero).
inline Vec3 Vec3Div(const Vec3& v, float s) {
  if (s == 0.0f) return {0.0f, 0.0f, 0.0f};
  return {v.x / s, v.y / s, v.z / s};
}

inline float Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Vec3Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vec3LengthSq(const Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float Vec3Length(const Vec3& v) { return std::sqrt(Vec3LengthSq(v)); }

// Component-wise minimum and maximum; on equal components b's value is taken.
inline Vec3 Vec3Min(const Vec3& a, const Vec3& b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline Vec3 Vec3Max(const Vec3& a, const Vec3& b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

// v divided by its length. A vector without a usable length (zero, or not finite) gives
// the zero vector, never NaN; callers that need a unit axis use Vec3NormalizeOr.
inline Vec3 Vec3Normalize(const Vec3& v) {
  float len = Vec3Length(v);
  if (!(len > 0.0f) || !std::isfinite(len)) return {0.0f, 0.0f, 0.0f};
  return {v.x / len, v.y / len, v.z / len};
}
// v divided by its length, or the given fallback when v has no usable length.
inline Vec3 Vec3NormalizeOr(const Vec3& v, const Vec3& fallback) {
  float len = Vec3Length(v);
  if (!(len > 0.0f) || !std::isfinite(len)) return fallback;
  return {v.x / len, v.y / len, v.z / len};
}

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return Vec3Add(a, b); }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return Vec3Sub(a, b); }
inline Vec3 operator-(const Vec3& v) { return Vec3Negate(v); }
inline Vec3 operator*(const Vec3& v, float s) { return Vec3Scale(v, s); }
inline Vec3 operator*(float s, const Vec3& v) { return ScalarTimesVec3(s, v); }
inline Vec3 operator/(const Vec3& v, float s) { return Vec3Div(v, s); }
inline Vec3& operator+=(Vec3& v, const Vec3& a) { return Vec3AddTo(v, a); }
inline Vec3& operator-=(Vec3& v, const Vec3& a) { return Vec3SubFrom(v, a); }
