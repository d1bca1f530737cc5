// The pixel loops of the two depth-tested texture fillers (far triangles walked
// affinely, near ones perspective-correctly): one row's run of pixels from its
// start values. They are built once per instruction set (spans_portable.cpp,
// and on x86-64 spans_avx2.cpp, eight pixels at a time, and spans_avx512.cpp,
// sixteen; both also take whole triangles) and chosen at run time by what the processor has; every build writes the same pixels and depths, to
// the bit, as the portable one, which is the reference the others are tested
// against.
//
// This header is shared with the vector builds: it declares plain records and
// functions only (no inline code), so that nothing compiled for them is ever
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

// A whole triangle's rows for the loops that take them at once (the AVX2 and
// AVX-512 builds): the rows' lines, first columns and pixel counts as the edge walk found
// them, and what the portable fillers compute per row from them, here as the
// planes the row's start values come from.
struct TriangleRows {
  std::uint8_t* surface;  // line 0 of the locked surface
  std::int64_t pitch;
  float* depth;  // line 0 of the depth buffer
  std::int64_t depthPitch;
  // Bytes of the surface (pitch x height) and values of the depth buffer: what a
  // loop may read and write back unchanged past a run's end.
  std::int64_t surfaceSize, depthSize;
  const std::int32_t* line;
  const std::int32_t* first;
  const std::int32_t* count;  // at least 1 each
  std::int32_t rows;
  const std::uint8_t* pixels;  // the texture
  std::int32_t width, height, log2W;
  std::uint8_t owner;
};

// A triangle's edges as the fillers' edge walk steps them (x in 11-bit fixed
// point): its row i (from 0, the surface row firstRow + i) has the long edge at
// longX + i longStep and the short one at upperX + i upperStep while i <
// upperRows, then at lowerX + (i - upperRows) lowerStep; the long edge is the
// left one when longIsLeft. The row's run is the columns (left - 1) >> 11 to
// ((right - 1) >> 11) - 1, cut to x0..x1; rows without a column are left out.
struct TriangleEdges {
  std::int64_t longX, longStep, upperX, upperStep, lowerX, lowerStep;
  std::int32_t upperRows, firstRow, x0, x1;
  bool longIsLeft;
};

// The rows from..to - 1 of a triangle that have columns, in order, into line,
// first and count (which have room for to - from + kRowsOfSlack entries): how
// many.
constexpr int kRowsOfSlack = 8;
using RowsOfFn = int (*)(const TriangleEdges& edges, int from, int to, std::int32_t* line, std::int32_t* first,
                         std::int32_t* count);

// A plane base + dx x + dy y, evaluated at a pixel centre (x + 0.5, y + 0.5) in
// double precision in that order.
struct SpanPlane {
  double dx, dy, base;
};

// The affine filler's triangle: a row's texture position is the plane's value
// times scale, truncated (+ 1024); when that value lies outside +-2^52, or the
// scale is no power of two up to 2^32 (`quickStart` false), `start` gives it.
// The depth is the z plane's value rounded to single precision; the colours are
// `fogShade[row]`, the row trunc(clamp(depth x fogScale, 1, 1000)) >> 4.
struct AffineTriangle {
  TriangleRows rows;
  SpanPlane s, t, z;
  double scaleS, scaleT;
  bool quickStart;
  void (*start)(const void* context, double px, double py, std::uint32_t* S, std::uint32_t* T);
  const void* context;
  std::uint32_t stepS, stepT;
  float stepDepth;
  const std::uint8_t (*fogShade)[256];
  float fogScale;
};

// The perspective filler's triangle: a row's s / w, t / w, 1 / w and depth are
// the planes' values rounded to single precision; one table of colours.
struct PerspectiveTriangle {
  TriangleRows rows;
  SpanPlane sw, tw, iw, z;
  float stepSw, stepTw, stepIw, stepDepth;
  const std::uint8_t* colours;
};

// One run: every pixel whose depth is nearer than the stored one and whose
// texel is not transparent (253) is drawn in colours[texel] (texel 254 taken as
// the owner's colour) and stores its depth. Depths and texture values step per
// pixel exactly as `value += step` in single precision does.
using AffineSpanFn = void (*)(const AffineSpan&);
using PerspectiveSpanFn = void (*)(const PerspectiveSpan&);
// A whole triangle: each row as the run the portable filler gives it.
using AffineTriangleFn = void (*)(const AffineTriangle&);
using PerspectiveTriangleFn = void (*)(const PerspectiveTriangle&);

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
void AffineRows(const AffineTriangle& triangle);
void PerspectiveRows(const PerspectiveTriangle& triangle);
int RowsOf(const TriangleEdges& edges, int from, int to, std::int32_t* line, std::int32_t* first, std::int32_t* count);
}  // namespace avx2
namespace avx512 {
// False where this build has no AVX-512 code (not x86-64).
bool Built();
void Affine(const AffineSpan& span);
void Perspective(const PerspectiveSpan& span);
void AffineRows(const AffineTriangle& triangle);
void PerspectiveRows(const PerspectiveTriangle& triangle);
int RowsOf(const TriangleEdges& edges, int from, int to, std::int32_t* line, std::int32_t* first, std::int32_t* count);
}  // namespace avx512

// The instruction sets of the pixel loops (AVX-512: F, BW, VL, DQ and VBMI).
enum Path { kPortable = 0, kAvx2 = 1, kAvx512 = 2 };
// Chooses the loops (the best one the processor has, unless told otherwise):
// false, and no change, when the processor or this build lacks that set.
bool UsePath(Path path);
Path BestPath();
Path CurrentPath();
AffineSpanFn CurrentAffine();
PerspectiveSpanFn CurrentPerspective();
// The whole-triangle loops of the chosen set, or null where it has none (the
// fillers then walk the rows themselves and call the span loops).
AffineTriangleFn CurrentAffineTriangle();
PerspectiveTriangleFn CurrentPerspectiveTriangle();
RowsOfFn CurrentRowsOf();
}  // namespace spans
