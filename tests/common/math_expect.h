// Comparisons of math values for the math tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/math/math_types.h"

// Each component is held to the tolerance separately, and a difference of exactly tol still
// passes. A NaN on either side makes its comparison false and so ends in the failure message.
inline ::testing::AssertionResult VecNear(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
  if (std::fabs(got.x - want.x) <= tol && std::fabs(got.y - want.y) <= tol &&
      std::fabs(got.z - want.z) <= tol) {
    return ::testing::AssertionSuccess();
  }
  std::ostringstream s;
  s << "got (" << got.x << ", " << got.y << ", " << got.z << "), want (" << want.x << ", "
    << want.y << ", " << want.z << ")";
  return ::testing::AssertionFailure() << s.str();
}

inline ::testing::AssertionResult MatNear(const Mat34& got, const Mat34& want, float tol = 1e-5f) {
  for (int i = 0; i < 12; ++i) {
    // The negated <= makes a NaN difference count as a failure, where a plain > would let it pass.
    if (!(std::fabs(got[i] - want[i]) <= tol)) {
      std::ostringstream s;
      s << "element " << i << ": got " << got[i] << ", want " << want[i] << "\n got:";
      // The whole matrix is printed, since one wrong element says little about which rotation or
      // row went astray.
      for (float f : got.m) s << ' ' << f;
      return ::testing::AssertionFailure() << s.str();
    }
  }
  return ::testing::AssertionSuccess();
}

// A count of zero or less checks nothing and gives true.
inline bool AllFinite(const float* f, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(f[i])) return false;
  }
  return true;
}

// Rows of unit length, pairwise perpendicular.
inline ::testing::AssertionResult Orthonormal(const Mat34& m, float tol = 1e-5f) {
  for (int a = 0; a < 3; ++a) {
    // Starting b at a covers each pair once and includes each row with itself, whose product of 1
    // is the unit-length check.
    for (int b = a; b < 3; ++b) {
      float d = Vec3Dot(m.Row(a), m.Row(b));
      float want = a == b ? 1.0f : 0.0f;
      if (!(std::fabs(d - want) <= tol)) {
        return ::testing::AssertionFailure() << "rows " << a << " and " << b << " give " << d;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A quarter turn about y (heading 90 degrees: forward along +x) placed at (1, 2, 3),
// written out exactly.
inline constexpr Mat34 kYaw90At123 = {{0, 0, -1, 0, 1, 0, 1, 0, 0, 1, 2, 3}};
