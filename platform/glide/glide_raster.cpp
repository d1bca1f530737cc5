// The board stand-in's triangle rasteriser: the span pipeline of glide_span.inc,
// built once per instruction set (glide_raster_portable.cpp, _sse2.cpp, _avx2.cpp,
// _avx512.cpp), and the choice among them. The fastest the processor runs is chosen
// once, at the first triangle; tests may ask for another to compare them with the
// reference.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/glide/glide_internal.h"

namespace plat::Glide::detail {
namespace portable {
void SpanTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
}
#if TARVEX_GLIDE_X86
namespace sse2 {
void SpanTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
}
namespace avx2 {
void SpanTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
}
namespace avx512 {
void SpanTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
}
#endif

namespace {

using SpanFn = void (*)(const Vertex&, const Vertex&, const Vertex&);

bool CpuHasAvx2() {
#if TARVEX_GLIDE_X86 && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// AVX-512 foundation with its byte/word and 128/256-bit forms (the checks include the
// system's saving of the wider registers).
bool CpuHasAvx512() {
#if TARVEX_GLIDE_X86 && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
}

SpanFn SpanFor(int path) {
  switch (path) {
    case kRasterPortable: return portable::SpanTriangle;
#if TARVEX_GLIDE_X86
    case kRasterSse2: return sse2::SpanTriangle;
    case kRasterAvx2: return CpuHasAvx2() ? avx2::SpanTriangle : nullptr;
    case kRasterAvx512: return CpuHasAvx512() ? avx512::SpanTriangle : nullptr;
#endif
    default: return nullptr;
  }
}

SpanFn BestSpan() {
  static const SpanFn best = [] {
    for (int path : {kRasterAvx512, kRasterAvx2, kRasterSse2, kRasterPortable})
      if (SpanFn fn = SpanFor(path)) return fn;
    return SpanFn(portable::SpanTriangle);
  }();
  return best;
}

}  // namespace

void EnsureFogLut() {
  Device& b = B();
  const std::uint8_t* table = b.p.fogTable;
  if (b.fogLutValid && std::memcmp(b.fogLutTable, table, 64) == 0) return;
  if (b.fogLutSpareValid && std::memcmp(b.fogLutSpareTable, table, 64) == 0) {
    std::swap(b.fogLut, b.fogLutSpare);
    std::swap(b.fogLutValid, b.fogLutSpareValid);
    std::uint8_t keep[64];
    std::memcpy(keep, b.fogLutTable, 64);
    std::memcpy(b.fogLutTable, b.fogLutSpareTable, 64);
    std::memcpy(b.fogLutSpareTable, keep, 64);
    return;
  }
  // Keep the current table as the spare: the sky and the world alternate two tables.
  std::swap(b.fogLut, b.fogLutSpare);
  std::memcpy(b.fogLutSpareTable, b.fogLutTable, 64);
  b.fogLutSpareValid = b.fogLutValid;
  b.fogLut.resize(65536 + kTableSlack);
  float entryW[64];
  for (int i = 0; i < 64; ++i) entryW[i] = FogTableIndexToW(i);
  for (unsigned d = 0; d < 65536; ++d) {
    // The w this depth value stands for.
    float w = std::ldexp(1.0f + float(d & 0xFFF) / 4096.0f, int(d >> 12));
    int e = int(d >> 12);
    // Entries of one octave: 2^e * {1, 8/7, 4/3, 8/5}; the next octave starts at 4e + 4.
    int i = 4 * e;
    while (i + 1 < 64 && entryW[i + 1] <= w) ++i;
    float f;
    if (i >= 63) {
      f = table[63];
    } else {
      float t = (w - entryW[i]) / (entryW[i + 1] - entryW[i]);
      f = float(table[i]) + (float(table[i + 1]) - float(table[i])) * t;
    }
    b.fogLut[d] = std::uint8_t(std::clamp(std::lround(f), 0L, 255L));
  }
  std::memcpy(b.fogLutTable, table, 64);
  b.fogLutValid = true;
}


void RasterTriangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  const TestControls& controls = B().controls;
  if (controls.referenceRaster) return RefTriangle(a, b, c);
  SpanFn fn = controls.rasterPath == kRasterAuto ? BestSpan() : SpanFor(controls.rasterPath);
  (fn ? fn : BestSpan())(a, b, c);
}

}  // namespace plat::Glide::detail

namespace plat::Glide {

bool RasterPathAvailable(int path) { return path == kRasterAuto || detail::SpanFor(path) != nullptr; }

}  // namespace plat::Glide
