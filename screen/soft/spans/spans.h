// The pixel loops of the two depth-tested texture fillers (far triangles walked
// affinely, near ones perspective-correctly): one row's run of pixels from its
// start values. They are built once per instruction set (spans_portable.cpp,
// and on x86-64 spans_avx2.cpp, eight pixels at a time) and chosen at run time
// by what the processor has; every build writes the same pixels and depths, to
// the bit, as the portable one, which is the reference the others are tested
// against.
//
// This header is shared with the AVX2 build: it declares plain records and
// functions only (no inline code), so that nothing compiled for AVX2 is ever
// linked in where other code expects the baseline.
#pragma once

#include <cstdint>

struct AffineSpan {
  std::uint8_t* out;            // the row's first pixel of the run
  float* stored;                // its depth
  const std::uint8_t* pixels;   // the texture, row by row
  const std::uint8_t* colours;  // the 256 colours a texel is drawn in (the fog row's)
  std::uint32_t s, t;           // texture position, 11 fraction bits
  std::uint32_t stepS, stepT;
  std::uint32_t maskS, maskT;
  std::int32_t log2W;
  float depth, stepDepth;
  std::uint8_t owner;  // drawn for texel 254
  std::int32_t count;  // pixels, at least 1
  // Pixels from the first that lie in both buffers: read and written back as they
  // are past the run's end.
  std::int32_t room;
};

struct PerspectiveSpan {
  std::uint8_t* out;
  float* stored;
  const std::uint8_t* pixels;
  const std::uint8_t* colours;  // the 256 colours a texel is drawn in
  float width, height;          // of the texture
  std::int32_t maskS, maskT, log2W;
  float sw, tw, iw, depth;  // s / w, t / w, 1 / w and the depth at the first pixel
  float stepSw, stepTw, stepIw, stepDepth;
  std::uint8_t owner;
  std::int32_t count;
  std::int32_t room;
};

// One run: every pixel whose depth is nearer than the stored one and whose
// texel is not transparent (253) is drawn in colours[texel] (texel 254 taken as
// the owner's colour) and stores its depth. Depths and texture values step per
// pixel exactly as `value += step` in single precision does.
using AffineSpanFn = void (*)(const AffineSpan&);
using PerspectiveSpanFn = void (*)(const PerspectiveSpan&);

namespace spans {
namespace portable {
void Affine(const AffineSpan& span);
void Perspective(const PerspectiveSpan& span);
}  // namespace portable
namespace avx2 {
// False where this build has no AVX2 code (not x86-64).
bool Built();
void Affine(const AffineSpan& span);
void Perspective(const PerspectiveSpan& span);
}  // namespace avx2

// The instruction sets of the pixel loops.
enum Path { kPortable = 0, kAvx2 = 1 };
// Chooses the loops (the best one the processor has, unless told otherwise):
// false, and no change, when the processor or this build lacks that set.
bool UsePath(Path path);
Path BestPath();
Path CurrentPath();
AffineSpanFn CurrentAffine();
PerspectiveSpanFn CurrentPerspective();
}  // namespace spans
