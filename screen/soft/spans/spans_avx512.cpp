// The pixel loops of the depth-tested texture fillers, sixteen pixels at a time
// with AVX-512 (F, BW, VL, DQ and VBMI; compiled for them, chosen at run time where
// the processor has them), and whole triangles at once.
//
// Every value is the one the portable fillers and loops compute, to the bit:
// depths and perspective values are stepped sixteen pixels at a time by
// additions in turn (`Chain`), in scalar registers. A run's last
// pixels go through the same sixteen-pixel code under a mask (masked loads and
// stores touch nothing outside the run), so most rows of a triangle take one or
// two groups and no scalar tail; the 256 colours a texel is drawn in sit in four
// registers and are looked up with two byte permutes; the texels of a group that
// lie on one line of a picture at most 64 texels wide are picked from that line,
// loaded whole, by one byte permute, the others gathered.
//
// Whole triangles (`RowsOf`, `AffineRows`, `PerspectiveRows`): the rows' runs
// come from the edges eight rows at a time, and their start values from the
// planes in double precision, eight rows at a time in the portable fillers' order
// of operations; only rows whose texture position lies too far out for the quick
// truncation ask the filler for theirs.
//
// Only records and functions of this file are compiled here (no inline function
// of a shared header with outside linkage), so that no AVX-512 code can take the
// place of the baseline's.
#include "screen/soft/spans/spans.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__) && defined(__AVX512DQ__) && \
    defined(__AVX512VBMI__)
#include "common/math/simd_intrinsics.h"

namespace spans::avx512 {
namespace {

// A value stepped per pixel as the portable loop's `v += step` steps it, sixteen
// pixels at a time: lane i takes i additions in turn (each rounded), so every
// lane holds exactly the portable loop's value, whatever the values and steps
// (powers of two crossed, ties, infinities, NaN). A step of zero leaves every
// value but a zero as it is: one value throughout.
struct Chain {
  float next;  // the value at the group's first pixel
  float step;
  bool constant;
  Chain(float v0, float d) : next(v0), step(d), constant(d == 0.0f && v0 != 0.0f) {}
  // The group's sixteen values; `next` moves on to the following group's first.
  [[gnu::always_inline]] inline __m512 Take() {
    if (constant) return _mm512_set1_ps(next);
    // In turn in scalar registers: the next group waits on the additions alone,
    // not on a lane moved out of the vector as well.
    alignas(64) float v[16];
    v[0] = next;
    for (int j = 1; j < 16; ++j) v[j] = v[j - 1] + step;
    next = v[15] + step;
    return _mm512_load_ps(v);
  }
};

// The 256 colours a texel is drawn in, in four registers, texel 254's taken as
// the owner's.
struct Colours {
  __m512i t0, t1, t2, t3;
  Colours(const std::uint8_t* c, std::uint8_t owner)
      : t0(_mm512_loadu_si512(c)),
        t1(_mm512_loadu_si512(c + 64)),
        t2(_mm512_loadu_si512(c + 128)),
        t3(_mm512_mask_set1_epi8(_mm512_loadu_si512(c + 192), __mmask64(1) << (254 - 192), char(c[owner]))) {}
  // colours[texel] for the low sixteen bytes.
  __m128i Of(__m128i texel) const {
    const __m512i index = _mm512_castsi128_si512(texel);
    const __m512i low = _mm512_permutex2var_epi8(t0, index, t1);
    const __m512i high = _mm512_permutex2var_epi8(t2, index, t3);
    return _mm512_castsi512_si128(_mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high));
  }
};

// A picture's texels for sixteen indexes (line << log2W) + column of the lanes in
// `active`, as bytes.
struct Picture {
  const std::uint8_t* pixels;
  std::int32_t log2W;
  bool narrow;               // at most 64 texels wide: a line fits one register
  __mmask64 lineMask;        // the bytes of one line
  std::int32_t bytes;        // width x height
  bool usable;               // see MakePicture
  // One line of a narrow picture, loaded whole.
  __m512i Line(std::int32_t line) const {
    return _mm512_maskz_loadu_epi8(lineMask, pixels + (std::size_t(line) << log2W));
  }
  // The texels of sixteen columns of that line.
  static __m128i OnLine(__m512i row, __m512i column) {
    return _mm512_castsi512_si128(_mm512_permutexvar_epi8(_mm512_castsi128_si512(_mm512_cvtepi32_epi8(column)), row));
  }
  __m128i Of(__m512i line, __m512i column, __mmask16 active) const {
    if (narrow) {
      // The first active lane's line.
      const __m512i at = _mm512_set1_epi32(int(__builtin_ctz(unsigned(active))));
      const std::int32_t first = _mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_permutexvar_epi32(at, line)));
      if (_mm512_mask_cmpneq_epi32_mask(active, line, _mm512_set1_epi32(first)) == 0) return OnLine(Line(first), column);
    }
    // Gathered as the aligned four bytes that hold each texel (inside the picture:
    // its size is a power of two, at least four, so a multiple of four), then
    // shifted down.
    const __m512i index = _mm512_add_epi32(_mm512_sllv_epi32(line, _mm512_set1_epi32(log2W)), column);
    const __m512i words = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), active,
                                                      _mm512_andnot_si512(_mm512_set1_epi32(3), index), pixels, 1);
    const __m512i shift = _mm512_slli_epi32(_mm512_and_si512(index, _mm512_set1_epi32(3)), 3);
    return _mm512_cvtepi32_epi8(_mm512_srlv_epi32(words, shift));
  }
};

// Writes the colours of the sixteen texels into the lanes in `pass` that are not
// transparent (253), and their depths.
void Put16(std::uint8_t* out, float* stored, const Colours& colours, __m128i texel, __mmask16 pass, __m512 depth) {
  pass &= _mm_cmpneq_epi8_mask(texel, _mm_set1_epi8(char(253)));
  _mm_mask_storeu_epi8(out, pass, colours.Of(texel));
  _mm512_mask_storeu_ps(stored, pass, depth);
}

__m512i TruncPixel16(__m512 v) {
  const __mmask16 inside =
      _mm512_cmp_ps_mask(v, _mm512_set1_ps(-2.0e9f), _CMP_GT_OQ) & _mm512_cmp_ps_mask(v, _mm512_set1_ps(2.0e9f), _CMP_LT_OQ);
  return _mm512_maskz_cvttps_epi32(inside, v);
}

__m512i Lanes() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

// The lanes of a group starting at pixel k that lie inside a run of n pixels.
__mmask16 InRun(int k, int n) { return n - k >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - k)) - 1); }

Picture MakePicture(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t log2W) {
  Picture p;
  p.pixels = pixels;
  p.log2W = log2W;
  p.narrow = width <= 64;
  p.lineMask = width >= 64 ? ~__mmask64(0) : ((__mmask64(1) << width) - 1);
  p.bytes = width * height;
  // Powers of two, the lines log2W apart and at least four bytes: every index is
  // inside the picture, and so is the aligned word that holds it.
  p.usable = width >= 1 && height >= 1 && width <= 65536 && height <= 65536 && (width & (width - 1)) == 0 &&
             (height & (height - 1)) == 0 && log2W >= 0 && log2W < 17 && (1 << log2W) == width && p.bytes >= 4;
  return p;
}

// What stays the same over a triangle's (or one span's) affine runs.
struct AffineWalk {
  Picture picture;
  __m512i laneS, laneT;  // lane x the steps
  __m512i step16S, step16T, maskS, maskT;
  float stepDepth;
  bool oneLine;  // a narrow picture walked along its lines: each run reads one
  std::uint32_t lines;  // the line mask
  AffineWalk(const Picture& p, std::uint32_t stepS, std::uint32_t stepT, std::uint32_t ms, std::uint32_t mt,
             float dz)
      : picture(p),
        laneS(_mm512_mullo_epi32(Lanes(), _mm512_set1_epi32(int(stepS)))),
        laneT(_mm512_mullo_epi32(Lanes(), _mm512_set1_epi32(int(stepT)))),
        step16S(_mm512_set1_epi32(int(stepS * 16u))),
        step16T(_mm512_set1_epi32(int(stepT * 16u))),
        maskS(_mm512_set1_epi32(int(ms))),
        maskT(_mm512_set1_epi32(int(mt))),
        stepDepth(dz),
        oneLine(p.narrow && stepT == 0),
        lines(mt) {}
};

// One affine run of n pixels from out / stored.
[[gnu::always_inline]] inline void AffineRun(const AffineWalk& w, const Colours& colours, std::uint8_t* out,
                                             float* stored, int n, std::uint32_t s, std::uint32_t t, float depth0) {
  Chain depth(depth0, w.stepDepth);
  __m512i S = _mm512_add_epi32(_mm512_set1_epi32(int(s)), w.laneS);
  __m512i T = _mm512_add_epi32(_mm512_set1_epi32(int(t)), w.laneT);
  // Along one line of a narrow picture: that line, loaded once.
  const __m512i row = w.oneLine ? w.picture.Line(std::int32_t((t >> 11) & w.lines)) : _mm512_setzero_si512();
  for (int k = 0; k < n; k += 16) {
    const __mmask16 run = InRun(k, n);
    const __m512 d = depth.Take();
    const __m512 old = _mm512_maskz_loadu_ps(run, stored + k);
    const __mmask16 pass = _mm512_mask_cmp_ps_mask(run, d, old, _CMP_LT_OQ);
    if (pass) {
      const __m512i column = _mm512_and_si512(_mm512_srli_epi32(S, 11), w.maskS);
      const __m128i texel =
          w.oneLine ? Picture::OnLine(row, column)
                    : w.picture.Of(_mm512_and_si512(_mm512_srli_epi32(T, 11), w.maskT), column, pass);
      Put16(out + k, stored + k, colours, texel, pass, d);
    }
    S = _mm512_add_epi32(S, w.step16S);
    T = _mm512_add_epi32(T, w.step16T);
  }
}

// What stays the same over a triangle's perspective runs.
struct PerspectiveWalk {
  Picture picture;
  __m512 width, height;
  __m512i maskS, maskT;
  float stepSw, stepTw, stepIw, stepDepth;
};

[[gnu::always_inline]] inline void PerspectiveRun(const PerspectiveWalk& w, const Colours& colours, std::uint8_t* out,
                                                  float* stored, int n, float sw0, float tw0, float iw0, float depth0) {
  Chain sw(sw0, w.stepSw), tw(tw0, w.stepTw), iw(iw0, w.stepIw), depth(depth0, w.stepDepth);
  const __m512 one = _mm512_set1_ps(1.0f);
  // 1 / w the same over the run: one division, and with t / w the same too one
  // line of the picture.
  const __m512 q0 = _mm512_div_ps(one, _mm512_set1_ps(iw0));
  const bool oneLine = iw.constant && tw.constant && w.picture.narrow;
  const __m512 vt0 = _mm512_set1_ps(tw0);
  const __m512i line0 = _mm512_and_si512(TruncPixel16(_mm512_mul_ps(_mm512_mul_ps(vt0, q0), w.height)), w.maskT);
  const __m512i row = oneLine ? w.picture.Line(_mm_cvtsi128_si32(_mm512_castsi512_si128(line0))) : _mm512_setzero_si512();
  for (int k = 0; k < n; k += 16) {
    const __mmask16 run = InRun(k, n);
    const __m512 d = depth.Take(), vs = sw.Take(), vt = tw.Take(), vw = iw.Take();
    const __m512 old = _mm512_maskz_loadu_ps(run, stored + k);
    const __mmask16 pass = _mm512_mask_cmp_ps_mask(run, d, old, _CMP_LT_OQ);
    if (!pass) continue;
    const __m512 q = iw.constant ? q0 : _mm512_div_ps(one, vw);
    const __m512i column = _mm512_and_si512(TruncPixel16(_mm512_mul_ps(_mm512_mul_ps(vs, q), w.width)), w.maskS);
    __m128i texel;
    if (oneLine) {
      texel = Picture::OnLine(row, column);
    } else {
      const __m512i line = _mm512_and_si512(TruncPixel16(_mm512_mul_ps(_mm512_mul_ps(vt, q), w.height)), w.maskT);
      texel = w.picture.Of(line, column, pass);
    }
    Put16(out + k, stored + k, colours, texel, pass, d);
  }
}

// A plane's values at the pixel centres of eight rows' first pixels.
__m512d PlaneAt(const SpanPlane& p, __m512d x, __m512d y) {
  return _mm512_add_pd(_mm512_add_pd(_mm512_set1_pd(p.base), _mm512_mul_pd(_mm512_set1_pd(p.dx), x)),
                       _mm512_mul_pd(_mm512_set1_pd(p.dy), y));
}

// Eight rows from row r of a triangle: their centres' x and y and the lanes in use.
struct RowBlock {
  __mmask8 lanes;
  __m512d x, y;
  RowBlock(const TriangleRows& rows, int r) {
    lanes = rows.rows - r >= 8 ? __mmask8(0xFF) : __mmask8((1u << (rows.rows - r)) - 1);
    const __m256i line = _mm256_maskz_loadu_epi32(lanes, rows.line + r);
    const __m256i first = _mm256_maskz_loadu_epi32(lanes, rows.first + r);
    x = _mm512_add_pd(_mm512_cvtepi32_pd(first), _mm512_set1_pd(0.5));
    y = _mm512_add_pd(_mm512_cvtepi32_pd(line), _mm512_set1_pd(0.5));
  }
};

std::uint8_t* SurfaceAt(const TriangleRows& rows, int r) {
  return rows.surface + rows.line[r] * rows.pitch + rows.first[r];
}
float* DepthAt(const TriangleRows& rows, int r) { return rows.depth + rows.line[r] * rows.depthPitch + rows.first[r]; }

// Asks for every row's depths (the first and last of the run's lines): the depth
// buffer is larger than the nearer caches, and a triangle's rows are all known
// before its first pixel is drawn.
void PrefetchDepths(const TriangleRows& rows) {
  for (int r = 0; r < rows.rows; ++r) {
    const float* depth = DepthAt(rows, r);
    _mm_prefetch(reinterpret_cast<const char*>(depth), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(depth + rows.count[r] - 1), _MM_HINT_T0);
  }
}

}  // namespace

bool Built() { return true; }

void Affine(const AffineSpan& span) {
  const int n = span.count;
  const Picture picture = MakePicture(span.pixels, std::int32_t(span.maskS + 1), std::int32_t(span.maskT + 1), span.log2W);
  if (!picture.usable) {
    portable::Affine(span);
    return;
  }
  const AffineWalk walk(picture, span.stepS, span.stepT, span.maskS, span.maskT, span.stepDepth);
  AffineRun(walk, Colours(span.colours, span.owner), span.out, span.stored, n, span.s, span.t, span.depth);
}

void Perspective(const PerspectiveSpan& span) {
  const int n = span.count;
  const Picture picture = MakePicture(span.pixels, span.maskS + 1, span.maskT + 1, span.log2W);
  if (!picture.usable) {
    portable::Perspective(span);
    return;
  }
  const PerspectiveWalk walk{picture,
                             _mm512_set1_ps(span.width),
                             _mm512_set1_ps(span.height),
                             _mm512_set1_epi32(span.maskS),
                             _mm512_set1_epi32(span.maskT),
                             span.stepSw,
                             span.stepTw,
                             span.stepIw,
                             span.stepDepth};
  PerspectiveRun(walk, Colours(span.colours, span.owner), span.out, span.stored, n, span.sw, span.tw, span.iw, span.depth);
}

int RowsOf(const TriangleEdges& e, int from, int to, std::int32_t* line, std::int32_t* first, std::int32_t* count) {
  int n = 0;
  const __m512i lanes = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7), one = _mm512_set1_epi64(1);
  const __m512i upperRows = _mm512_set1_epi64(e.upperRows);
  for (int i = from; i < to; i += 8) {
    const __mmask8 inside = to - i >= 8 ? __mmask8(0xFF) : __mmask8((1u << (to - i)) - 1);
    const __m512i row = _mm512_add_epi64(_mm512_set1_epi64(i), lanes);
    const __m512i longX = _mm512_add_epi64(_mm512_set1_epi64(e.longX), _mm512_mullo_epi64(_mm512_set1_epi64(e.longStep), row));
    const __m512i upperX =
        _mm512_add_epi64(_mm512_set1_epi64(e.upperX), _mm512_mullo_epi64(_mm512_set1_epi64(e.upperStep), row));
    const __m512i lowerX = _mm512_add_epi64(
        _mm512_set1_epi64(e.lowerX), _mm512_mullo_epi64(_mm512_set1_epi64(e.lowerStep), _mm512_sub_epi64(row, upperRows)));
    const __m512i shortX = _mm512_mask_blend_epi64(_mm512_cmplt_epi64_mask(row, upperRows), lowerX, upperX);
    const __m512i left = e.longIsLeft ? longX : shortX, right = e.longIsLeft ? shortX : longX;
    const __m512i c0 = _mm512_max_epi64(_mm512_srai_epi64(_mm512_sub_epi64(left, one), 11), _mm512_set1_epi64(e.x0));
    const __m512i c1 = _mm512_min_epi64(_mm512_sub_epi64(_mm512_srai_epi64(_mm512_sub_epi64(right, one), 11), one),
                                        _mm512_set1_epi64(e.x1));
    const __mmask8 keep = inside & _mm512_cmpge_epi64_mask(c1, c0);
    const __m256i lines = _mm512_cvtepi64_epi32(_mm512_add_epi64(row, _mm512_set1_epi64(e.firstRow)));
    const __m256i counts = _mm512_cvtepi64_epi32(_mm512_add_epi64(_mm512_sub_epi64(c1, c0), one));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + n), _mm256_maskz_compress_epi32(keep, lines));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + n),
                        _mm256_maskz_compress_epi32(keep, _mm512_cvtepi64_epi32(c0)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(count + n), _mm256_maskz_compress_epi32(keep, counts));
    n += __builtin_popcount(unsigned(keep));
  }
  return n;
}

void AffineRows(const AffineTriangle& tri) {
  const TriangleRows& rows = tri.rows;
  const Picture picture = MakePicture(rows.pixels, rows.width, rows.height, rows.log2W);
  const std::uint32_t maskS = std::uint32_t(rows.width - 1), maskT = std::uint32_t(rows.height - 1);
  AffineSpan span{};  // for the runs the portable loop takes
  span.pixels = rows.pixels;
  span.stepS = tri.stepS, span.stepT = tri.stepT, span.maskS = maskS, span.maskT = maskT;
  span.log2W = rows.log2W, span.stepDepth = tri.stepDepth, span.owner = rows.owner;
  const AffineWalk walk(picture, tri.stepS, tri.stepT, maskS, maskT, tri.stepDepth);
  const __m512d limit = _mm512_set1_pd(4503599627370496.0);  // 2^52
  int fog = -1;
  Colours colours(tri.fogShade[0], rows.owner);
  alignas(32) std::uint32_t S[8], T[8];
  alignas(32) std::int32_t fogRow[8];
  alignas(32) float depth[8];
  PrefetchDepths(rows);
  for (int r = 0; r < rows.rows; r += 8) {
    const RowBlock block(rows, r);
    const __m512d xs = _mm512_mul_pd(PlaneAt(tri.s, block.x, block.y), _mm512_set1_pd(tri.scaleS));
    const __m512d xt = _mm512_mul_pd(PlaneAt(tri.t, block.x, block.y), _mm512_set1_pd(tri.scaleT));
    const __m256i half = _mm256_set1_epi32(1024);
    _mm256_store_si256(reinterpret_cast<__m256i*>(S),
                       _mm256_add_epi32(_mm512_cvtepi64_epi32(_mm512_cvttpd_epi64(xs)), half));
    _mm256_store_si256(reinterpret_cast<__m256i*>(T),
                       _mm256_add_epi32(_mm512_cvtepi64_epi32(_mm512_cvttpd_epi64(xt)), half));
    __mmask8 quick = _mm512_cmp_pd_mask(_mm512_abs_pd(xs), limit, _CMP_LT_OQ) &
                     _mm512_cmp_pd_mask(_mm512_abs_pd(xt), limit, _CMP_LT_OQ);
    if (!tri.quickStart) quick = 0;
    const __m256 z = _mm512_cvtpd_ps(PlaneAt(tri.z, block.x, block.y));
    _mm256_store_ps(depth, z);
    __m256 f = _mm256_mul_ps(z, _mm256_set1_ps(tri.fogScale));
    f = _mm256_blendv_ps(f, _mm256_set1_ps(1.0f), _mm256_cmp_ps(f, _mm256_set1_ps(1.0f), _CMP_LT_OQ));
    f = _mm256_blendv_ps(f, _mm256_set1_ps(1000.0f), _mm256_cmp_ps(_mm256_set1_ps(1000.0f), f, _CMP_LT_OQ));
    const __m256i fr = _mm256_srai_epi32(_mm256_cvttps_epi32(f), 4);
    _mm256_store_si256(reinterpret_cast<__m256i*>(fogRow),
                       _mm256_min_epi32(_mm256_max_epi32(fr, _mm256_setzero_si256()), _mm256_set1_epi32(63)));
    const int end = rows.rows - r < 8 ? rows.rows - r : 8;
    for (int i = 0; i < end; ++i) {
      const int row = r + i;
      if (!(quick >> i & 1)) tri.start(tri.context, rows.first[row] + 0.5, rows.line[row] + 0.5, &S[i], &T[i]);
      if (fogRow[i] != fog) {
        fog = fogRow[i];
        colours = Colours(tri.fogShade[fog], rows.owner);
      }
      std::uint8_t* out = SurfaceAt(rows, row);
      float* stored = DepthAt(rows, row);
      const int n = rows.count[row];
      if (picture.usable) {
        AffineRun(walk, colours, out, stored, n, S[i], T[i], depth[i]);
      } else {
        span.out = out, span.stored = stored, span.colours = tri.fogShade[fog];
        span.s = S[i], span.t = T[i], span.depth = depth[i], span.count = n;
        portable::Affine(span);
      }
    }
  }
}

void PerspectiveRows(const PerspectiveTriangle& tri) {
  const TriangleRows& rows = tri.rows;
  const Picture picture = MakePicture(rows.pixels, rows.width, rows.height, rows.log2W);
  const PerspectiveWalk walk{picture,
                             _mm512_set1_ps(float(rows.width)),
                             _mm512_set1_ps(float(rows.height)),
                             _mm512_set1_epi32(rows.width - 1),
                             _mm512_set1_epi32(rows.height - 1),
                             tri.stepSw,
                             tri.stepTw,
                             tri.stepIw,
                             tri.stepDepth};
  PerspectiveSpan span{};
  span.pixels = rows.pixels, span.colours = tri.colours;
  span.width = float(rows.width), span.height = float(rows.height);
  span.maskS = rows.width - 1, span.maskT = rows.height - 1, span.log2W = rows.log2W;
  span.stepSw = tri.stepSw, span.stepTw = tri.stepTw, span.stepIw = tri.stepIw, span.stepDepth = tri.stepDepth;
  span.owner = rows.owner;
  const Colours colours(tri.colours, rows.owner);
  alignas(32) float sw[8], tw[8], iw[8], depth[8];
  PrefetchDepths(rows);
  for (int r = 0; r < rows.rows; r += 8) {
    const RowBlock block(rows, r);
    _mm256_store_ps(sw, _mm512_cvtpd_ps(PlaneAt(tri.sw, block.x, block.y)));
    _mm256_store_ps(tw, _mm512_cvtpd_ps(PlaneAt(tri.tw, block.x, block.y)));
    _mm256_store_ps(iw, _mm512_cvtpd_ps(PlaneAt(tri.iw, block.x, block.y)));
    _mm256_store_ps(depth, _mm512_cvtpd_ps(PlaneAt(tri.z, block.x, block.y)));
    const int end = rows.rows - r < 8 ? rows.rows - r : 8;
    for (int i = 0; i < end; ++i) {
      const int row = r + i;
      std::uint8_t* out = SurfaceAt(rows, row);
      float* stored = DepthAt(rows, row);
      const int n = rows.count[row];
      if (picture.usable) {
        PerspectiveRun(walk, colours, out, stored, n, sw[i], tw[i], iw[i], depth[i]);
      } else {
        span.out = out, span.stored = stored, span.count = n;
        span.sw = sw[i], span.tw = tw[i], span.iw = iw[i], span.depth = depth[i];
        portable::Perspective(span);
      }
    }
  }
}

}  // namespace spans::avx512

#else  // no AVX-512 build here: never chosen

namespace spans::avx512 {
bool Built() { return false; }
void Affine(const AffineSpan& span) { portable::Affine(span); }
void Perspective(const PerspectiveSpan& span) { portable::Perspective(span); }
void AffineRows(const AffineTriangle&) {}
void PerspectiveRows(const PerspectiveTriangle&) {}
int RowsOf(const TriangleEdges&, int, int, std::int32_t*, std::int32_t*, std::int32_t*) { return 0; }
}  // namespace spans::avx512

#endif
