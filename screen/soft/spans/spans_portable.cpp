// The pixel loops of the depth-tested texture fillers, one pixel at a time, and
// the choice among the builds.
#include <atomic>

#include "screen/soft/spans/spans.h"

namespace spans {
namespace {

// Truncation of a value that may be far out of range (garbage texture
// coordinates): those give 0 instead of undefined behaviour.
std::int32_t TruncPixel(float v) { return (v > -2.0e9f && v < 2.0e9f) ? std::int32_t(v) : 0; }

// A transparent texel leaves both colour and depth as they were, while an owner texel is swapped
// for span.owner before the colour lookup.
constexpr std::uint8_t kTransparent = 253, kOwnerColour = 254;

bool CpuHasAvx2() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// All five feature subsets must be reported; with one missing, Best falls back to AVX2 or the
// portable loops.
bool CpuHasAvx512() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vbmi");
#else
  return false;
#endif
}

bool PathAvailable(Path path) {
  switch (path) {
    case kPortable:
      return true;
    case kAvx2:
      return avx2::Built() && CpuHasAvx2();
    case kAvx512:
      return avx512::Built() && CpuHasAvx512();
  }
  // Reached only by a value that is none of the three enumerators, such as a cast integer.
  return false;
}

Path Best() {
  static const Path best = PathAvailable(kAvx512) ? kAvx512 : PathAvailable(kAvx2) ? kAvx2 : kPortable;
  return best;
}

// Set by UsePath and read by CurrentPath. Relaxed order is enough because no other data is handed
// over through this value.
std::atomic<int> g_path{-1};  // -1: not chosen yet

}  // namespace

namespace portable {

void Affine(const AffineSpan& span) {
  std::uint32_t S = span.s, T = span.t;
  float depth = span.depth;
  // S and T are unsigned, so stepping past either end wraps modulo 2^32 instead of overflowing.
  for (int x = 0; x < span.count; ++x, S += span.stepS, T += span.stepT, depth += span.stepDepth) {
    // Written as a negation so that a NaN depth is rejected too. Equal depth also fails, so the
    // pixel drawn first stays.
    if (!(depth < span.stored[x])) continue;
    // The low 11 bits are the fraction: S = 5000 gives column 2. The masks repeat the texture, and
    // with log2W = 6, row 3 and column 2 give index 194.
    std::uint8_t texel = span.pixels[(((T >> 11) & span.maskT) << span.log2W) + ((S >> 11) & span.maskS)];
    if (texel == kTransparent) continue;
    if (texel == kOwnerColour) texel = span.owner;
    span.out[x] = span.colours[texel];
    // Stored only after the transparency test, so something farther away can still show through a
    // hole.
    span.stored[x] = depth;
  }
}

void Perspective(const PerspectiveSpan& span) {
  float vs = span.sw, vt = span.tw, vw = span.iw, depth = span.depth;
  for (int x = 0; x < span.count;
       ++x, vs += span.stepSw, vt += span.stepTw, vw += span.stepIw, depth += span.stepDepth) {
    if (!(depth < span.stored[x])) continue;
    // The stepped values are linear across the screen but the texture coordinates are not, hence a
    // division at each pixel. If vw is 0 the products become infinite or NaN, which TruncPixel
    // turns into 0.
    const float q = 1.0f / vw;
    // With vs * q = 1.25, a width of 64 and a mask of 63, column 80 wraps to 16.
    const std::int32_t col = TruncPixel(vs * q * span.width) & span.maskS;
    const std::int32_t line = TruncPixel(vt * q * span.height) & span.maskT;
    std::uint8_t texel = span.pixels[(line << span.log2W) + col];
    if (texel == kTransparent) continue;
    if (texel == kOwnerColour) texel = span.owner;
    span.out[x] = span.colours[texel];
    span.stored[x] = depth;
  }
}

}  // namespace portable

bool UsePath(Path path) {
  // A refused path leaves the earlier choice in force.
  if (!PathAvailable(path)) return false;
  g_path.store(path, std::memory_order_relaxed);
  return true;
}

Path BestPath() { return Best(); }

Path CurrentPath() {
  const int path = g_path.load(std::memory_order_relaxed);
  return path < 0 ? Best() : Path(path);
}

// The path is read at each call, so a pointer fetched before UsePath still leads to the earlier
// build.
AffineSpanFn CurrentAffine() {
  switch (CurrentPath()) {
    case kAvx512:
      return avx512::Affine;
    case kAvx2:
      return avx2::Affine;
    case kPortable:
      break;
  }
  return portable::Affine;
}

PerspectiveSpanFn CurrentPerspective() {
  switch (CurrentPath()) {
    case kAvx512:
      return avx512::Perspective;
    case kAvx2:
      return avx2::Perspective;
    case kPortable:
      break;
  }
  return portable::Perspective;
}

AffineTriangleFn CurrentAffineTriangle() {
  const Path path = CurrentPath();
  // The portable path has no triangle filler and gives null, so the result must be tested before
  // it is called.
  return path == kAvx512 ? avx512::AffineRows : path == kAvx2 ? avx2::AffineRows : nullptr;
}
PerspectiveTriangleFn CurrentPerspectiveTriangle() {
  const Path path = CurrentPath();
  return path == kAvx512 ? avx512::PerspectiveRows : path == kAvx2 ? avx2::PerspectiveRows : nullptr;
}
RowsOfFn CurrentRowsOf() {
  const Path path = CurrentPath();
  return path == kAvx512 ? avx512::RowsOf : path == kAvx2 ? avx2::RowsOf : nullptr;
}

}  // namespace spans
