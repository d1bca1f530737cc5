// The stepping of a span's values shared by the vector builds of the span loops:
// whether a value stepped per pixel in single precision (v += step, each sum
// rounded) is v0 + k r for one r over the whole run, and the values one by one
// where it is not. Everything here has internal linkage (an unnamed namespace),
// so that each build compiles its own copy for its own instruction set and no
// copy can stand in for another's at link time. Included only by the span
// loops' source files.
#pragma once

#include <cstdint>
#include <cstring>

namespace spans {
namespace {

// A value stepped per pixel: v0 + k r (linear) or values[k].
struct Steps {
  bool linear = false;
  float v0 = 0, r = 0;
  const float* values = nullptr;
};

double PowerOfTwo(int exponent) {  // 2^exponent for -1022 <= exponent <= 1023
  const std::uint64_t bits = std::uint64_t(exponent + 1023) << 52;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Whether the n values of v0 stepped by d are v0 + k r, and r.
bool LinearSteps(float v0, float d, int n, float* r) {
  *r = 0.0f;
  if (n <= 1) return true;
  if (d == 0.0f && v0 != 0.0f) return true;  // v + 0 is v (infinities and NaN too)
  std::uint32_t bits;
  std::memcpy(&bits, &v0, sizeof bits);
  const int exponent = int((bits >> 23) & 255);
  if (exponent == 0 || exponent == 255) return false;  // zero, tiny, infinite or NaN
  const double lo = PowerOfTwo(exponent - 127), hi = 2.0 * lo, u = lo / 8388608.0;
  // On the magnitude: a negative start steps as its mirror image.
  const bool negative = v0 < 0.0f;
  const double a = negative ? -double(v0) : double(v0);
  const double step = negative ? -double(d) : double(d);
  if (!(step > -hi && step < hi)) return false;  // NaN too
  const double q = step / u;                     // exact: u is a power of two
  const std::int64_t whole = std::int64_t(q);
  const double fraction = q - double(whole);
  if (fraction == 0.5 || fraction == -0.5) return false;  // a tie rounds by the value's last bit
  const std::int64_t m = whole + (fraction > 0.5 ? 1 : fraction < -0.5 ? -1 : 0);
  const double rounded = double(m) * u;
  const double last = a + double(n - 1) * rounded;
  const double low = a < last ? a : last, high = a < last ? last : a;
  // Every value and every sum (a value plus the step) inside the range, with a
  // margin of one spacing for the rounding of these checks.
  if (low + (step < 0.0 ? step : 0.0) - u < lo || high + (step > 0.0 ? step : 0.0) + u >= hi) return false;
  *r = float(negative ? -rounded : rounded);
  return true;
}

[[gnu::always_inline]] inline Steps StepValues(float v0, float d, int n, float* buffer) {
  Steps s;
  s.v0 = v0;
  if ((d == 0.0f && v0 != 0.0f) || n <= 1) {  // most runs: one value throughout
    s.linear = true;
    return s;
  }
  if (LinearSteps(v0, d, n, &s.r)) {
    s.linear = true;
    return s;
  }
  float v = v0;
  for (int k = 0; k < n; ++k, v += d) buffer[k] = v;
  s.values = buffer;
  return s;
}

}  // namespace
}  // namespace spans
