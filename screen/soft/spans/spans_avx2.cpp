// The pixel loops of the depth-tested texture fillers, eight pixels at a time
// with AVX2 (compiled for AVX2, chosen at run time where the processor has it).
//
// Every value is the one the portable loop computes, to the bit. Texture
// positions are whole numbers, stepped with wrap-around as there. A depth, or a
// perspective value, is stepped there one pixel at a time in single precision
// (v[k] = v[k - 1] + step, each sum rounded): while every value and every sum
// stays within one power-of-two range (one exponent, so one spacing u of
// representable values) and the step is no exact half-way multiple of u, each
// sum rounds to the previous value plus r, the step rounded to a multiple of u;
// then v[k] = v[0] + k r, and k r and the sum are exact in single precision, so
// eight values come from one multiply and one add. Otherwise the values are
// stepped one by one into a buffer first.
//
// Only records and functions of this file are compiled here (no inline function
// of a shared header), so that no AVX2 code can take the place of the
// baseline's.
#include "screen/soft/spans/spans.h"

#if defined(__AVX2__)
#include "common/math/simd_intrinsics.h"

#include "screen/soft/spans/span_steps.h"

namespace spans::avx2 {
namespace {

constexpr int kMaxRun = 2048;  // longer runs take the portable loop
constexpr int kMinRun = 12;    // and shorter ones, for which setting up the lanes costs more than it saves
alignas(32) float g_values[4][kMaxRun + 8];

// Values k .. k + 7 (lanes `lane`, as floats `laneF`).
__m256 StepsAt(const Steps& s, int k, __m256 laneF) {
  if (s.linear) return _mm256_add_ps(_mm256_set1_ps(s.v0), _mm256_mul_ps(laneF, _mm256_set1_ps(s.r)));
  return _mm256_loadu_ps(s.values + k);
}
float StepAt(const Steps& s, int k) { return s.linear ? s.v0 + float(k) * s.r : s.values[k]; }

// bytes[index] for eight indexes, by eight scalar loads: cheaper than a gather
// on processors whose gathers are slow, and the same on the others. The bytes are
// gathered in a register: stored one by one and read back as one word, they would
// wait for the stores to reach the cache (a word read cannot take eight bytes
// stored apart from the store buffer).
__m256i Look8(const std::uint8_t* bytes, __m256i index) {
  const __m128i low = _mm256_castsi256_si128(index), high = _mm256_extracti128_si256(index, 1);
  const std::uint64_t a = std::uint64_t(_mm_cvtsi128_si64(low)), b = std::uint64_t(_mm_extract_epi64(low, 1));
  const std::uint64_t c = std::uint64_t(_mm_cvtsi128_si64(high)), d = std::uint64_t(_mm_extract_epi64(high, 1));
  const std::uint64_t got = std::uint64_t(bytes[std::uint32_t(a)]) | std::uint64_t(bytes[a >> 32]) << 8 |
                            std::uint64_t(bytes[std::uint32_t(b)]) << 16 | std::uint64_t(bytes[b >> 32]) << 24 |
                            std::uint64_t(bytes[std::uint32_t(c)]) << 32 | std::uint64_t(bytes[c >> 32]) << 40 |
                            std::uint64_t(bytes[std::uint32_t(d)]) << 48 | std::uint64_t(bytes[d >> 32]) << 56;
  return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(std::int64_t(got)));
}

// Writes the eight colours (0..255) of the lanes in `pass` (all bits set) over
// out[0..7] and their depths over stored[0..7]; the other lanes keep what is
// there.
void Put8(std::uint8_t* out, float* stored, __m256i colours, __m256i pass, __m256 depth, __m256 old) {
  _mm256_storeu_ps(stored, _mm256_blendv_ps(old, depth, _mm256_castsi256_ps(pass)));
  const __m128i c16 = _mm_packs_epi32(_mm256_castsi256_si128(colours), _mm256_extracti128_si256(colours, 1));
  const __m128i m16 = _mm_packs_epi32(_mm256_castsi256_si128(pass), _mm256_extracti128_si256(pass, 1));
  const __m128i c8 = _mm_packus_epi16(c16, c16), m8 = _mm_packs_epi16(m16, m16);
  const __m128i before = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_blendv_epi8(before, c8, m8));
}

// The texel's colour for eight texels: 253 fails the lane, 254 is the owner's.
__m256i Colour8(const std::uint8_t* colours, __m256i texel, std::uint8_t owner, __m256i& pass) {
  pass = _mm256_andnot_si256(_mm256_cmpeq_epi32(texel, _mm256_set1_epi32(253)), pass);
  texel = _mm256_blendv_epi8(texel, _mm256_set1_epi32(owner), _mm256_cmpeq_epi32(texel, _mm256_set1_epi32(254)));
  return Look8(colours, texel);
}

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

}  // namespace

bool Built() { return true; }

void Affine(const AffineSpan& span) {
  const int n = span.count;
  if (n > kMaxRun || n < kMinRun) {
    portable::Affine(span);
    return;
  }
  const Steps depth = StepValues(span.depth, span.stepDepth, n, g_values[0]);
  const __m256i laneIndex = Lanes();
  __m256i S = _mm256_add_epi32(_mm256_set1_epi32(int(span.s)),
                               _mm256_mullo_epi32(laneIndex, _mm256_set1_epi32(int(span.stepS))));
  __m256i T = _mm256_add_epi32(_mm256_set1_epi32(int(span.t)),
                               _mm256_mullo_epi32(laneIndex, _mm256_set1_epi32(int(span.stepT))));
  const __m256i step8S = _mm256_set1_epi32(int(span.stepS * 8u)), step8T = _mm256_set1_epi32(int(span.stepT * 8u));
  const __m256i maskS = _mm256_set1_epi32(int(span.maskS)), maskT = _mm256_set1_epi32(int(span.maskT));
  const __m128i shiftW = _mm_cvtsi32_si128(span.log2W);
  const __m256i count = _mm256_set1_epi32(n);
  int k = 0;
  for (; k < n && k + 8 <= span.room; k += 8) {
    const __m256i lane = _mm256_add_epi32(_mm256_set1_epi32(k), laneIndex);
    const __m256 d = StepsAt(depth, k, _mm256_cvtepi32_ps(lane));
    const __m256 old = _mm256_loadu_ps(span.stored + k);
    __m256i pass =
        _mm256_and_si256(_mm256_cmpgt_epi32(count, lane), _mm256_castps_si256(_mm256_cmp_ps(d, old, _CMP_LT_OQ)));
    if (_mm256_testz_si256(pass, pass)) {  // every pixel hidden
      S = _mm256_add_epi32(S, step8S);
      T = _mm256_add_epi32(T, step8T);
      continue;
    }
    const __m256i index = _mm256_add_epi32(_mm256_sll_epi32(_mm256_and_si256(_mm256_srli_epi32(T, 11), maskT), shiftW),
                                           _mm256_and_si256(_mm256_srli_epi32(S, 11), maskS));
    const __m256i colour = Colour8(span.colours, Look8(span.pixels, index), span.owner, pass);
    Put8(span.out + k, span.stored + k, colour, pass, d, old);
    S = _mm256_add_epi32(S, step8S);
    T = _mm256_add_epi32(T, step8T);
  }
  // Near the end of the buffers: one pixel at a time.
  for (; k < n; ++k) {
    const std::uint32_t s = span.s + std::uint32_t(k) * span.stepS, t = span.t + std::uint32_t(k) * span.stepT;
    const std::uint8_t texel = span.pixels[(((t >> 11) & span.maskT) << span.log2W) + ((s >> 11) & span.maskS)];
    PutOne(span.out + k, span.stored + k, span.colours, texel, span.owner, StepAt(depth, k));
  }
}

void Perspective(const PerspectiveSpan& span) {
  const int n = span.count;
  if (n > kMaxRun || n < kMinRun) {
    portable::Perspective(span);
    return;
  }
  const Steps sw = StepValues(span.sw, span.stepSw, n, g_values[0]);
  const Steps tw = StepValues(span.tw, span.stepTw, n, g_values[1]);
  const Steps iw = StepValues(span.iw, span.stepIw, n, g_values[2]);
  const Steps depth = StepValues(span.depth, span.stepDepth, n, g_values[3]);
  const __m256 width = _mm256_set1_ps(span.width), height = _mm256_set1_ps(span.height), one = _mm256_set1_ps(1.0f);
  const __m256i maskS = _mm256_set1_epi32(span.maskS), maskT = _mm256_set1_epi32(span.maskT);
  const __m128i shiftW = _mm_cvtsi32_si128(span.log2W);
  const __m256i count = _mm256_set1_epi32(n), laneIndex = Lanes();
  int k = 0;
  for (; k < n && k + 8 <= span.room; k += 8) {
    const __m256i lane = _mm256_add_epi32(_mm256_set1_epi32(k), laneIndex);
    const __m256 laneF = _mm256_cvtepi32_ps(lane);
    const __m256 d = StepsAt(depth, k, laneF);
    const __m256 old = _mm256_loadu_ps(span.stored + k);
    __m256i pass =
        _mm256_and_si256(_mm256_cmpgt_epi32(count, lane), _mm256_castps_si256(_mm256_cmp_ps(d, old, _CMP_LT_OQ)));
    if (_mm256_testz_si256(pass, pass)) continue;  // every pixel hidden
    const __m256 q = _mm256_div_ps(one, StepsAt(iw, k, laneF));
    const __m256i col =
        _mm256_and_si256(TruncPixel8(_mm256_mul_ps(_mm256_mul_ps(StepsAt(sw, k, laneF), q), width)), maskS);
    const __m256i line =
        _mm256_and_si256(TruncPixel8(_mm256_mul_ps(_mm256_mul_ps(StepsAt(tw, k, laneF), q), height)), maskT);
    const __m256i index = _mm256_add_epi32(_mm256_sll_epi32(line, shiftW), col);
    const __m256i colour = Colour8(span.colours, Look8(span.pixels, index), span.owner, pass);
    Put8(span.out + k, span.stored + k, colour, pass, d, old);
  }
  for (; k < n; ++k) {
    const float d = StepAt(depth, k);
    if (!(d < span.stored[k])) continue;
    const float q = 1.0f / StepAt(iw, k);
    const std::int32_t col = TruncPixel(StepAt(sw, k) * q * span.width) & span.maskS;
    const std::int32_t line = TruncPixel(StepAt(tw, k) * q * span.height) & span.maskT;
    PutOne(span.out + k, span.stored + k, span.colours, span.pixels[(line << span.log2W) + col], span.owner, d);
  }
}

}  // namespace spans::avx2

#else  // no AVX2 build here: the portable loops stand in

namespace spans::avx2 {
bool Built() { return false; }
void Affine(const AffineSpan& span) { portable::Affine(span); }
void Perspective(const PerspectiveSpan& span) { portable::Perspective(span); }
}  // namespace spans::avx2

#endif
