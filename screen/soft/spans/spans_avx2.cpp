// The pixel loops of the depth-tested texture fillers, eight pixels at a time
// with AVX2 (compiled for AVX2, chosen at run time where the processor has it),
// and whole triangles at once.
//
// Every value is the one the portable fillers and loops compute, to the bit:
// texture positions are whole numbers, stepped with wrap-around as there;
// depths and perspective values are stepped eight pixels at a time by additions
// in turn (`Chain`), as the portable loop's `v += step` steps them. A run's
// last pixels go through the same eight-pixel code, the lanes past its end
// masked off, wherever both buffers have room for eight (the bytes and depths
// there are written back as they were); only at the buffers' very end does a
// run finish one pixel at a time. A group's texels are loaded one by one and
// looked up at once in a table of their colours that also marks the
// transparent texel, so texels and colours never take vector lanes of their
// own (gathers are slower here than the scalar loads).
//
// Whole triangles (`RowsOf`, `AffineRows`, `PerspectiveRows`): the rows' runs
// from the edge walk, their start values from the planes in double precision
// in the portable fillers' order of operations; only rows whose texture
// position lies too far out for the quick truncation ask the filler for theirs.
//
// Only records and functions of this file are compiled here (no inline function
// of a shared header), so that no AVX2 code can take the place of the
// baseline's.
#include "screen/soft/spans/spans.h"

#include <algorithm>

#if defined(__AVX2__)
#include "common/math/simd_intrinsics.h"

namespace spans::avx2 {
namespace {

void PutOne(std::uint8_t* out, float* stored, const std::uint8_t* colours, std::uint8_t texel, std::uint8_t owner,
            float depth) {
  if (!(depth < *stored) || texel == 253) return;
  *out = colours[texel == 254 ? owner : texel];
  *stored = depth;
}

std::int32_t TruncPixel(float v) { return (v > -2.0e9f && v < 2.0e9f) ? std::int32_t(v) : 0; }

__m256i TruncPixel8(__m256 v) {
  const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(v, _mm256_set1_ps(-2.0e9f), _CMP_GT_OQ),
                                      _mm256_cmp_ps(v, _mm256_set1_ps(2.0e9f), _CMP_LT_OQ));
  return _mm256_and_si256(_mm256_cvttps_epi32(v), _mm256_castps_si256(inside));
}

__m256i Lanes() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }

// A value stepped per pixel as the portable loop's `v += step` steps it, eight
// pixels at a time: lane i takes i additions in turn (each rounded), so every
// lane holds exactly the portable loop's value whatever the values and steps
// (powers of two crossed, ties, infinities, NaN), without first finding whether
// the run's values are multiples of one step. A step of zero leaves every value
// but a zero as it is: one value throughout.
struct Chain {
  float next;  // the value at the group's first pixel
  float step;
  bool constant;
  Chain(float v0, float d) : next(v0), step(d), constant(d == 0.0f && v0 != 0.0f) {}
  // The group's eight values; `next` moves on to the following group's first.
  [[gnu::always_inline]] inline __m256 Take() {
    if (constant) return _mm256_set1_ps(next);
    // In turn in scalar registers: each addition waits only for the one before
    // it, not for a blend as well, and the vector is put together aside from
    // the chain the next group waits for.
    const float d = step;
    const float v0 = next, v1 = v0 + d, v2 = v1 + d, v3 = v2 + d, v4 = v3 + d, v5 = v4 + d, v6 = v5 + d,
                v7 = v6 + d;
    next = v7 + d;
    return _mm256_setr_ps(v0, v1, v2, v3, v4, v5, v6, v7);
  }
  // One pixel at a time (past the groups): the value at this pixel, then on.
  float TakeOne() {
    const float v = next;
    if (!constant) next += step;
    return v;
  }
};

// The colours of eight texels in one go, as bytes: the texels at the eight
// indexes are loaded one by one and each looked up at once in `owned` (per texel
// its colour, texel 254's the owner's, and in the high byte 0xFF for the
// transparent texel 253), so that neither the texels nor the colours pass
// through vector lanes of their own; `transparent` gets the lanes (as bytes)
// whose texel is 253.
struct OwnedColours {
  alignas(32) std::uint16_t table[256];
  const std::uint8_t* from = nullptr;
  int owner = -1;
  void Use(const std::uint8_t* colours, std::uint8_t ownerIndex) {
    if (colours == from && ownerIndex == owner) return;
    for (int i = 0; i < 256; i += 16)
      _mm256_store_si256(reinterpret_cast<__m256i*>(table + i),
                         _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + i))));
    table[253] |= 0xFF00;
    table[254] = colours[ownerIndex];
    from = colours, owner = ownerIndex;
  }
};

[[gnu::always_inline]] inline __m128i LookColours8(const std::uint8_t* pixels, const std::uint16_t* owned,
                                                   __m256i index, __m128i& transparent) {
  const __m128i low = _mm256_castsi256_si128(index), high = _mm256_extracti128_si256(index, 1);
  const std::uint64_t a = std::uint64_t(_mm_cvtsi128_si64(low)), b = std::uint64_t(_mm_extract_epi64(low, 1));
  const std::uint64_t c = std::uint64_t(_mm_cvtsi128_si64(high)), d = std::uint64_t(_mm_extract_epi64(high, 1));
  const std::uint64_t first = std::uint64_t(owned[pixels[std::uint32_t(a)]]) |
                              std::uint64_t(owned[pixels[a >> 32]]) << 16 |
                              std::uint64_t(owned[pixels[std::uint32_t(b)]]) << 32 |
                              std::uint64_t(owned[pixels[b >> 32]]) << 48;
  const std::uint64_t second = std::uint64_t(owned[pixels[std::uint32_t(c)]]) |
                               std::uint64_t(owned[pixels[c >> 32]]) << 16 |
                               std::uint64_t(owned[pixels[std::uint32_t(d)]]) << 32 |
                               std::uint64_t(owned[pixels[d >> 32]]) << 48;
  // The colours (low bytes) into the first eight bytes, the transparency (high
  // bytes) into the last eight.
  const __m128i words = _mm_insert_epi64(_mm_cvtsi64_si128(std::int64_t(first)), std::int64_t(second), 1);
  const __m128i split =
      _mm_shuffle_epi8(words, _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15));
  transparent = _mm_unpackhi_epi64(split, split);
  return split;
}

// Writes the eight colours (bytes) of the lanes in `pass` (those whose sign bit
// is set) whose texel is not transparent over out[0..7] and their depths over
// stored[0..7].
[[gnu::always_inline]] inline void PutBytes8(std::uint8_t* out, float* stored, __m128i colours, __m128i transparent,
                                             __m256i pass, __m256 depth, __m256 old) {
  const __m128i m16 = _mm_packs_epi32(_mm256_castsi256_si128(pass), _mm256_extracti128_si256(pass, 1));
  const __m128i m8 = _mm_andnot_si128(transparent, _mm_packs_epi16(m16, m16));
  const __m256i keep = _mm256_cvtepi8_epi32(m8);
  _mm256_storeu_ps(stored, _mm256_blendv_ps(old, depth, _mm256_castsi256_ps(keep)));
  const __m128i before = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_blendv_epi8(before, colours, m8));
}

OwnedColours g_owned;

// What stays the same over a triangle's affine runs.
struct AffineWalk {
  const std::uint8_t* pixels;
  std::uint32_t stepS, stepT, maskS, maskT;
  std::int32_t log2W;
  float stepDepth;
  __m256i laneS, laneT, step8S, step8T, vmaskS, vmaskT;
  __m128i shiftW;
  AffineWalk(const std::uint8_t* p, std::uint32_t ss, std::uint32_t st, std::uint32_t ms, std::uint32_t mt,
             std::int32_t log2Width, float dz)
      : pixels(p),
        stepS(ss),
        stepT(st),
        maskS(ms),
        maskT(mt),
        log2W(log2Width),
        stepDepth(dz),
        laneS(_mm256_mullo_epi32(Lanes(), _mm256_set1_epi32(int(ss)))),
        laneT(_mm256_mullo_epi32(Lanes(), _mm256_set1_epi32(int(st)))),
        step8S(_mm256_set1_epi32(int(ss * 8u))),
        step8T(_mm256_set1_epi32(int(st * 8u))),
        vmaskS(_mm256_set1_epi32(int(ms))),
        vmaskT(_mm256_set1_epi32(int(mt))),
        shiftW(_mm_cvtsi32_si128(log2Width)) {}
};

// One affine run of n pixels from out / stored, `room` pixels
// of both buffers from there.
[[gnu::always_inline]] inline void AffineRun(const AffineWalk& w, const std::uint8_t* colours, std::uint8_t owner,
                                             std::uint8_t* out, float* stored, int n, int room, std::uint32_t s,
                                             std::uint32_t t, float depth0) {
  Chain depth(depth0, w.stepDepth);
  g_owned.Use(colours, owner);
  // The lanes past the run's end: lane index minus pixels left, negative inside.
  __m256i left = _mm256_sub_epi32(Lanes(), _mm256_set1_epi32(n));
  const __m256i eight = _mm256_set1_epi32(8);
  __m256i S = _mm256_add_epi32(_mm256_set1_epi32(int(s)), w.laneS);
  __m256i T = _mm256_add_epi32(_mm256_set1_epi32(int(t)), w.laneT);
  int k = 0;
  for (; k < n && k + 8 <= room; k += 8, left = _mm256_add_epi32(left, eight)) {
    const __m256 d = depth.Take();
    const __m256 old = _mm256_loadu_ps(stored + k);
    // Only the sign bits count: set in the lanes inside the run that pass.
    const __m256i pass = _mm256_and_si256(left, _mm256_castps_si256(_mm256_cmp_ps(d, old, _CMP_LT_OQ)));
    if (!_mm256_testz_ps(_mm256_castsi256_ps(pass), _mm256_castsi256_ps(pass))) {
      const __m256i index =
          _mm256_add_epi32(_mm256_sll_epi32(_mm256_and_si256(_mm256_srli_epi32(T, 11), w.vmaskT), w.shiftW),
                           _mm256_and_si256(_mm256_srli_epi32(S, 11), w.vmaskS));
      __m128i transparent;
      const __m128i colour = LookColours8(w.pixels, g_owned.table, index, transparent);
      PutBytes8(out + k, stored + k, colour, transparent, pass, d, old);
    }
    S = _mm256_add_epi32(S, w.step8S);
    T = _mm256_add_epi32(T, w.step8T);
  }
  // Near the end of the buffers: one pixel at a time.
  for (; k < n; ++k) {
    const std::uint32_t sk = s + std::uint32_t(k) * w.stepS, tk = t + std::uint32_t(k) * w.stepT;
    const std::uint8_t texel = w.pixels[(((tk >> 11) & w.maskT) << w.log2W) + ((sk >> 11) & w.maskS)];
    PutOne(out + k, stored + k, colours, texel, owner, depth.TakeOne());
  }
}

// What stays the same over a triangle's perspective runs.
struct PerspectiveWalk {
  const std::uint8_t* pixels;
  const std::uint8_t* colours;
  float width, height;
  std::int32_t maskS, maskT, log2W;
  float stepSw, stepTw, stepIw, stepDepth;
  __m256 vwidth, vheight;
  __m256i vmaskS, vmaskT;
  __m128i shiftW;
  PerspectiveWalk(const std::uint8_t* p, std::int32_t w, std::int32_t h, std::int32_t log2Width,
                  const PerspectiveTriangle& tri)
      : pixels(p),
        colours(tri.colours),
        width(float(w)),
        height(float(h)),
        maskS(w - 1),
        maskT(h - 1),
        log2W(log2Width),
        stepSw(tri.stepSw),
        stepTw(tri.stepTw),
        stepIw(tri.stepIw),
        stepDepth(tri.stepDepth),
        vwidth(_mm256_set1_ps(float(w))),
        vheight(_mm256_set1_ps(float(h))),
        vmaskS(_mm256_set1_epi32(w - 1)),
        vmaskT(_mm256_set1_epi32(h - 1)),
        shiftW(_mm_cvtsi32_si128(log2Width)) {}
};

[[gnu::always_inline]] inline void PerspectiveRun(const PerspectiveWalk& w, std::uint8_t owner, std::uint8_t* out,
                                                  float* stored, int n, int room, float sw0, float tw0, float iw0,
                                                  float depth0) {
  Chain sw(sw0, w.stepSw), tw(tw0, w.stepTw), iw(iw0, w.stepIw), depth(depth0, w.stepDepth);
  g_owned.Use(w.colours, owner);
  const __m256 one = _mm256_set1_ps(1.0f);
  // 1 / w the same over the run: one division.
  const __m256 q0 = _mm256_div_ps(one, _mm256_set1_ps(iw0));
  __m256i left = _mm256_sub_epi32(Lanes(), _mm256_set1_epi32(n));  // negative inside the run
  const __m256i eight = _mm256_set1_epi32(8);
  int k = 0;
  for (; k < n && k + 8 <= room; k += 8, left = _mm256_add_epi32(left, eight)) {
    const __m256 d = depth.Take(), vs = sw.Take(), vt = tw.Take(), vw = iw.Take();
    const __m256 old = _mm256_loadu_ps(stored + k);
    // Only the sign bits count: set in the lanes inside the run that pass.
    const __m256i pass = _mm256_and_si256(left, _mm256_castps_si256(_mm256_cmp_ps(d, old, _CMP_LT_OQ)));
    if (_mm256_testz_ps(_mm256_castsi256_ps(pass), _mm256_castsi256_ps(pass))) continue;  // every pixel hidden
    const __m256 q = iw.constant ? q0 : _mm256_div_ps(one, vw);
    const __m256i col = _mm256_and_si256(TruncPixel8(_mm256_mul_ps(_mm256_mul_ps(vs, q), w.vwidth)), w.vmaskS);
    const __m256i line = _mm256_and_si256(TruncPixel8(_mm256_mul_ps(_mm256_mul_ps(vt, q), w.vheight)), w.vmaskT);
    const __m256i index = _mm256_add_epi32(_mm256_sll_epi32(line, w.shiftW), col);
    __m128i transparent;
    const __m128i colour = LookColours8(w.pixels, g_owned.table, index, transparent);
    PutBytes8(out + k, stored + k, colour, transparent, pass, d, old);
  }
  for (; k < n; ++k) {
    const float d = depth.TakeOne(), vs = sw.TakeOne(), vt = tw.TakeOne(), vw = iw.TakeOne();
    if (!(d < stored[k])) continue;
    const float q = 1.0f / vw;
    const std::int32_t col = TruncPixel(vs * q * w.width) & w.maskS;
    const std::int32_t line = TruncPixel(vt * q * w.height) & w.maskT;
    PutOne(out + k, stored + k, w.colours, w.pixels[(line << w.log2W) + col], owner, d);
  }
}

// A plane's values at four pixel centres, base + dx x + dy y in that order.
__m256d PlaneAt(const SpanPlane& p, __m256d x, __m256d y) {
  return _mm256_add_pd(_mm256_add_pd(_mm256_set1_pd(p.base), _mm256_mul_pd(_mm256_set1_pd(p.dx), x)),
                       _mm256_mul_pd(_mm256_set1_pd(p.dy), y));
}

// Asks for every row's depths (the first and last of the run's lines): the depth
// buffer is larger than the nearer caches, and a triangle's rows are all known
// before its first pixel is drawn.
void PrefetchDepths(const TriangleRows& rows) {
  for (int r = 0; r < rows.rows; ++r) {
    const float* depth = rows.depth + rows.line[r] * rows.depthPitch + rows.first[r];
    _mm_prefetch(reinterpret_cast<const char*>(depth), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(depth + rows.count[r] - 1), _MM_HINT_T0);
  }
}

}  // namespace

bool Built() { return true; }

void Affine(const AffineSpan& span) {
  const AffineWalk walk(span.pixels, span.stepS, span.stepT, span.maskS, span.maskT, span.log2W, span.stepDepth);
  g_owned.from = nullptr;
  AffineRun(walk, span.colours, span.owner, span.out, span.stored, span.count, span.room, span.s, span.t, span.depth);
}

void Perspective(const PerspectiveSpan& span) {
  PerspectiveTriangle steps{};
  steps.colours = span.colours;
  steps.stepSw = span.stepSw, steps.stepTw = span.stepTw, steps.stepIw = span.stepIw;
  steps.stepDepth = span.stepDepth;
  const PerspectiveWalk walk(span.pixels, span.maskS + 1, span.maskT + 1, span.log2W, steps);
  g_owned.from = nullptr;
  PerspectiveRun(walk, span.owner, span.out, span.stored, span.count, span.room, span.sw, span.tw, span.iw,
                 span.depth);
}

namespace {

// Rows from..to - 1 against one short edge (x from shortX, stepping shortStep),
// the long edge on the left or right: every row is written, and kept (n counts
// on) when it has a column, so that no branch waits for the edges' values.
template <bool kLongIsLeft>
int RowsAgainst(const TriangleEdges& e, int from, int to, std::int64_t longX, std::int64_t shortX,
                std::int64_t shortStep, int n, std::int32_t* line, std::int32_t* first, std::int32_t* count) {
  for (int i = from; i < to; ++i, longX += e.longStep, shortX += shortStep) {
    const std::int64_t xl = kLongIsLeft ? longX : shortX, xr = kLongIsLeft ? shortX : longX;
    std::int64_t c0 = (xl - 1) >> 11, c1 = ((xr - 1) >> 11) - 1;
    c0 = c0 < e.x0 ? e.x0 : c0;
    c1 = c1 > e.x1 ? e.x1 : c1;
    line[n] = e.firstRow + i, first[n] = std::int32_t(c0), count[n] = std::int32_t(c1 - c0 + 1);
    n += c1 >= c0;
  }
  return n;
}

}  // namespace

int RowsOf(const TriangleEdges& e, int from, int to, std::int32_t* line, std::int32_t* first, std::int32_t* count) {
  // The rows above the middle vertex against the upper edge, the others against the
  // lower one.
  const int split = e.upperRows < from ? from : e.upperRows > to ? to : e.upperRows;
  const std::int64_t longX = e.longX + e.longStep * from, longSplit = e.longX + e.longStep * split;
  const std::int64_t upperX = e.upperX + e.upperStep * (from < e.upperRows ? from : e.upperRows);
  const std::int64_t lowerX = e.lowerX + e.lowerStep * (split > e.upperRows ? split - e.upperRows : 0);
  if (e.longIsLeft) {
    const int n = RowsAgainst<true>(e, from, split, longX, upperX, e.upperStep, 0, line, first, count);
    return RowsAgainst<true>(e, split, to, longSplit, lowerX, e.lowerStep, n, line, first, count);
  }
  const int n = RowsAgainst<false>(e, from, split, longX, upperX, e.upperStep, 0, line, first, count);
  return RowsAgainst<false>(e, split, to, longSplit, lowerX, e.lowerStep, n, line, first, count);
}

void AffineRows(const AffineTriangle& tri) {
  const TriangleRows& rows = tri.rows;
  const std::uint32_t maskS = std::uint32_t(rows.width - 1), maskT = std::uint32_t(rows.height - 1);
  const AffineWalk walk(rows.pixels, tri.stepS, tri.stepT, maskS, maskT, rows.log2W, tri.stepDepth);
  const double limit = 4503599627370496.0;  // 2^52
  g_owned.from = nullptr;  // the tables may have been built anew since the last triangle
  PrefetchDepths(rows);
  // Four rows at a time: their centres, texture positions, depths and fog rows
  // in the portable filler's order of operations (the lists have room past
  // their last row); a position within +-2^31 truncates in the lanes, one
  // further out one row at a time.
  const __m256d half = _mm256_set1_pd(0.5), signBit = _mm256_set1_pd(-0.0), near = _mm256_set1_pd(2147483648.0);
  alignas(16) std::int32_t S4[4], T4[4], fog4[4];
  alignas(16) float depth4[4];
  for (int r0 = 0; r0 < rows.rows; r0 += 4) {
    const __m256d px = _mm256_add_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.first + r0))), half);
    const __m256d py = _mm256_add_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.line + r0))), half);
    const __m256d xs = _mm256_mul_pd(PlaneAt(tri.s, px, py), _mm256_set1_pd(tri.scaleS));
    const __m256d xt = _mm256_mul_pd(PlaneAt(tri.t, px, py), _mm256_set1_pd(tri.scaleT));
    const int quick = tri.quickStart ? _mm256_movemask_pd(_mm256_and_pd(
                                           _mm256_cmp_pd(_mm256_andnot_pd(signBit, xs), near, _CMP_LT_OQ),
                                           _mm256_cmp_pd(_mm256_andnot_pd(signBit, xt), near, _CMP_LT_OQ)))
                                     : 0;
    const __m128i bias = _mm_set1_epi32(1024);
    _mm_store_si128(reinterpret_cast<__m128i*>(S4), _mm_add_epi32(_mm256_cvttpd_epi32(xs), bias));
    _mm_store_si128(reinterpret_cast<__m128i*>(T4), _mm_add_epi32(_mm256_cvttpd_epi32(xt), bias));
    const __m128 z = _mm256_cvtpd_ps(PlaneAt(tri.z, px, py));
    _mm_store_ps(depth4, z);
    // trunc(clamp(depth x scale, 1, 1000)) >> 4 (a NaN kept as the scalar
    // comparisons keep it, its row then held to the table).
    __m128 f = _mm_mul_ps(z, _mm_set1_ps(tri.fogScale));
    f = _mm_min_ps(_mm_set1_ps(1000.0f), _mm_max_ps(_mm_set1_ps(1.0f), f));
    _mm_store_si128(reinterpret_cast<__m128i*>(fog4),
                    _mm_min_epi32(_mm_max_epi32(_mm_srai_epi32(_mm_cvttps_epi32(f), 4), _mm_setzero_si128()),
                                  _mm_set1_epi32(63)));
    const int end = rows.rows - r0 < 4 ? rows.rows - r0 : 4;
    for (int i = 0; i < end; ++i) {
      const int r = r0 + i;
      std::uint32_t S = std::uint32_t(S4[i]), T = std::uint32_t(T4[i]);
      if (!(quick >> i & 1)) {
        const double x = rows.first[r] + 0.5, y = rows.line[r] + 0.5;
        const double xs1 = (tri.s.base + tri.s.dx * x + tri.s.dy * y) * tri.scaleS;
        const double xt1 = (tri.t.base + tri.t.dx * x + tri.t.dy * y) * tri.scaleT;
        if (tri.quickStart && xs1 > -limit && xs1 < limit && xt1 > -limit && xt1 < limit) {
          S = std::uint32_t(std::int64_t(xs1)) + 1024u;
          T = std::uint32_t(std::int64_t(xt1)) + 1024u;
        } else {
          tri.start(tri.context, x, y, &S, &T);
        }
      }
      const std::int64_t at = std::int64_t(rows.line[r]) * rows.pitch + rows.first[r];
      const std::int64_t depthAt = std::int64_t(rows.line[r]) * rows.depthPitch + rows.first[r];
      const std::int64_t room = std::min(rows.surfaceSize - at, rows.depthSize - depthAt);
      AffineRun(walk, tri.fogShade[fog4[i]], rows.owner, rows.surface + at, rows.depth + depthAt, rows.count[r],
                std::int32_t(room < INT32_MAX ? room : INT32_MAX), S, T, depth4[i]);
    }
  }
}

void PerspectiveRows(const PerspectiveTriangle& tri) {
  const TriangleRows& rows = tri.rows;
  const PerspectiveWalk walk(rows.pixels, rows.width, rows.height, rows.log2W, tri);
  g_owned.from = nullptr;  // the tables may have been built anew since the last triangle
  PrefetchDepths(rows);
  for (int r = 0; r < rows.rows; ++r) {
    const double px = rows.first[r] + 0.5, py = rows.line[r] + 0.5;
    const float sw = float(tri.sw.base + tri.sw.dx * px + tri.sw.dy * py);
    const float tw = float(tri.tw.base + tri.tw.dx * px + tri.tw.dy * py);
    const float iw = float(tri.iw.base + tri.iw.dx * px + tri.iw.dy * py);
    const float depth = float(tri.z.base + tri.z.dx * px + tri.z.dy * py);
    const std::int64_t at = std::int64_t(rows.line[r]) * rows.pitch + rows.first[r];
    const std::int64_t depthAt = std::int64_t(rows.line[r]) * rows.depthPitch + rows.first[r];
    const std::int64_t room = std::min(rows.surfaceSize - at, rows.depthSize - depthAt);
    PerspectiveRun(walk, rows.owner, rows.surface + at, rows.depth + depthAt, rows.count[r],
                   std::int32_t(room < INT32_MAX ? room : INT32_MAX), sw, tw, iw, depth);
  }
}

}  // namespace spans::avx2

#else  // no AVX2 build here: the portable loops stand in

namespace spans::avx2 {
bool Built() { return false; }
void Affine(const AffineSpan& span) { portable::Affine(span); }
void Perspective(const PerspectiveSpan& span) { portable::Perspective(span); }
void AffineRows(const AffineTriangle&) {}
void PerspectiveRows(const PerspectiveTriangle&) {}
int RowsOf(const TriangleEdges&, int, int, std::int32_t*, std::int32_t*, std::int32_t*) { return 0; }
}  // namespace spans::avx2

#endif
