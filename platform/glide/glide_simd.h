// The few vector operations the board stand-in's span stages are written in: four
// floats, four 32-bit integers, eight 16-bit integers. On x86-64 they are SSE2
// instructions; elsewhere (or with TARVEX_GLIDE_PORTABLE defined) plain loops over
// arrays with the same results lane for lane, so every stage has one source and
// gives the same pixels on either path.
//
// Every operation is exact: floats round as the scalar operations do (no fused
// multiply-add), integer lanes wrap as unsigned arithmetic of their width, the
// saturating operations clamp as their names say.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(TARVEX_GLIDE_PORTABLE)
#define TARVEX_GLIDE_SSE2 1
#include <emmintrin.h>
#endif

// Each instruction set gets its own inline namespace, so that the builds of the
// span pipeline for different instruction sets never share an out-of-line copy.
#if TARVEX_GLIDE_SSE2 && defined(__AVX2__)
#define TARVEX_GLIDE_AVX2 1
#include "common/math/simd_intrinsics.h"
#define TARVEX_GLIDE_SIMD_ISA isa_avx2
#elif TARVEX_GLIDE_SSE2
#define TARVEX_GLIDE_SIMD_ISA isa_sse2
#else
#define TARVEX_GLIDE_SIMD_ISA isa_portable
#endif

namespace plat::Glide::simd {
inline namespace TARVEX_GLIDE_SIMD_ISA {

#if TARVEX_GLIDE_SSE2

struct F4 {
  __m128 v;
};
struct I4 {
  __m128i v;
};
struct U16 {
  __m128i v;
};

// ---- Four floats ----
inline F4 LoadF(const float* p) { return {_mm_loadu_ps(p)}; }
inline void StoreF(float* p, F4 a) { _mm_storeu_ps(p, a.v); }
inline F4 SetF(float x) { return {_mm_set1_ps(x)}; }
inline F4 Add(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 Mul(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 Div(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline F4 MaxF(F4 a, F4 b) { return {_mm_max_ps(a.v, b.v)}; }  // a > b ? a : b (b when either is NaN)
inline F4 MinF(F4 a, F4 b) { return {_mm_min_ps(a.v, b.v)}; }  // a < b ? a : b (b when either is NaN)
inline I4 LessF(F4 a, F4 b) { return {_mm_castps_si128(_mm_cmplt_ps(a.v, b.v))}; }
inline I4 BitsF(F4 a) { return {_mm_castps_si128(a.v)}; }
inline I4 TruncF(F4 a) { return {_mm_cvttps_epi32(a.v)}; }  // lanes within the int range

// ---- Four 32-bit integers ----
inline I4 LoadI(const std::int32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline void StoreI(std::int32_t* p, I4 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline I4 SetI(std::int32_t x) { return {_mm_set1_epi32(x)}; }
inline I4 AddI(I4 a, I4 b) { return {_mm_add_epi32(a.v, b.v)}; }
inline I4 SubI(I4 a, I4 b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline I4 AndI(I4 a, I4 b) { return {_mm_and_si128(a.v, b.v)}; }
inline I4 AndNotI(I4 a, I4 b) { return {_mm_andnot_si128(a.v, b.v)}; }  // ~a & b
inline I4 OrI(I4 a, I4 b) { return {_mm_or_si128(a.v, b.v)}; }
template <int N> inline I4 SraI(I4 a) { return {_mm_srai_epi32(a.v, N)}; }
template <int N> inline I4 SrlI(I4 a) { return {_mm_srli_epi32(a.v, N)}; }
template <int N> inline I4 SllI(I4 a) { return {_mm_slli_epi32(a.v, N)}; }
// Eight lanes of 16 bits from two of four, each clamped to -32768..32767.
inline U16 PackS(I4 lo, I4 hi) { return {_mm_packs_epi32(lo.v, hi.v)}; }

// ---- Eight 16-bit integers ----
inline U16 Load16(const std::uint16_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
inline void Store16(std::uint16_t* p, U16 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
inline U16 Set16(std::uint16_t x) { return {_mm_set1_epi16(std::int16_t(x))}; }
inline U16 Add16(U16 a, U16 b) { return {_mm_add_epi16(a.v, b.v)}; }
inline U16 Sub16(U16 a, U16 b) { return {_mm_sub_epi16(a.v, b.v)}; }
inline U16 Mul16(U16 a, U16 b) { return {_mm_mullo_epi16(a.v, b.v)}; }  // low 16 bits of the product
template <int N> inline U16 Srl16(U16 a) { return {_mm_srli_epi16(a.v, N)}; }
template <int N> inline U16 Sll16(U16 a) { return {_mm_slli_epi16(a.v, N)}; }
inline U16 Sll16(U16 a, int n) { return {_mm_sll_epi16(a.v, _mm_cvtsi32_si128(n))}; }
inline U16 And16(U16 a, U16 b) { return {_mm_and_si128(a.v, b.v)}; }
inline U16 Or16(U16 a, U16 b) { return {_mm_or_si128(a.v, b.v)}; }
inline U16 Xor16(U16 a, U16 b) { return {_mm_xor_si128(a.v, b.v)}; }
inline U16 AndNot16(U16 a, U16 b) { return {_mm_andnot_si128(a.v, b.v)}; }  // ~a & b
inline U16 Eq16(U16 a, U16 b) { return {_mm_cmpeq_epi16(a.v, b.v)}; }
inline U16 GtS16(U16 a, U16 b) { return {_mm_cmpgt_epi16(a.v, b.v)}; }  // signed
inline U16 MinS16(U16 a, U16 b) { return {_mm_min_epi16(a.v, b.v)}; }
inline U16 MaxS16(U16 a, U16 b) { return {_mm_max_epi16(a.v, b.v)}; }
inline U16 AddSatU16(U16 a, U16 b) { return {_mm_adds_epu16(a.v, b.v)}; }
inline U16 SubSatU16(U16 a, U16 b) { return {_mm_subs_epu16(a.v, b.v)}; }
inline bool Any16(U16 a) { return _mm_movemask_epi8(a.v) != 0; }
// The gathers read whole 32-bit words where the processor gathers them: a table
// read through them has 4 bytes readable past its last entry.
#if TARVEX_GLIDE_AVX2
inline __m256i Widen(const std::uint16_t* index) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(index)));
}
// The low 16 bits of eight 32-bit lanes, in order.
inline __m128i Low16(__m256i v) {
  const __m256i s = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
  return _mm_packs_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
}
inline U16 Gather16(const std::uint8_t* table16, const std::uint16_t* index) {
  return {Low16(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table16), Widen(index), 2))};
}
inline U16 Gather8(const std::uint8_t* table, const std::uint16_t* index) {
  const __m256i v = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(table), Widen(index), 1),
                                     _mm256_set1_epi32(0xFF));
  return {_mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1))};
}
// The 32-bit words at table16 + index[i] * 2: entries index[i] and index[i] + 1 of a
// 16-bit table, low and high half; lanes 0..3 in lo, 4..7 in hi.
inline void GatherPairs(const std::uint8_t* table16, const std::uint16_t* index, I4& lo, I4& hi) {
  const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table16), Widen(index), 2);
  lo = {_mm256_castsi256_si128(v)};
  hi = {_mm256_extracti128_si256(v, 1)};
}
#else
inline void GatherPairs(const std::uint8_t* table16, const std::uint16_t* index, I4& lo, I4& hi) {
  auto at = [&](int i) {
    std::int32_t v;
    std::memcpy(&v, table16 + std::size_t(index[i]) * 2, 4);
    return v;
  };
  lo = {_mm_setr_epi32(at(0), at(1), at(2), at(3))};
  hi = {_mm_setr_epi32(at(4), at(5), at(6), at(7))};
}
// Each 16-bit lane gathered from table[index lane].
inline U16 Gather16(const std::uint8_t* table16, const std::uint16_t* index) {
  auto at = [&](int i) {
    std::uint16_t v;
    std::memcpy(&v, table16 + std::size_t(index[i]) * 2, 2);
    return int(v);
  };
  __m128i r = _mm_cvtsi32_si128(at(0));
  r = _mm_insert_epi16(r, at(1), 1);
  r = _mm_insert_epi16(r, at(2), 2);
  r = _mm_insert_epi16(r, at(3), 3);
  r = _mm_insert_epi16(r, at(4), 4);
  r = _mm_insert_epi16(r, at(5), 5);
  r = _mm_insert_epi16(r, at(6), 6);
  r = _mm_insert_epi16(r, at(7), 7);
  return {r};
}
inline U16 Gather8(const std::uint8_t* table, const std::uint16_t* index) {
  __m128i r = _mm_cvtsi32_si128(table[index[0]]);
  r = _mm_insert_epi16(r, table[index[1]], 1);
  r = _mm_insert_epi16(r, table[index[2]], 2);
  r = _mm_insert_epi16(r, table[index[3]], 3);
  r = _mm_insert_epi16(r, table[index[4]], 4);
  r = _mm_insert_epi16(r, table[index[5]], 5);
  r = _mm_insert_epi16(r, table[index[6]], 6);
  r = _mm_insert_epi16(r, table[index[7]], 7);
  return {r};
}
#endif

#else  // portable

struct F4 {
  float v[4];
};
struct I4 {
  std::int32_t v[4];
};
struct U16 {
  std::uint16_t v[8];
};

template <typename T, typename Op>
inline T Map(const T& a, Op op) {
  T r;
  for (unsigned i = 0; i < sizeof(a.v) / sizeof(a.v[0]); ++i) r.v[i] = op(a.v[i]);
  return r;
}
template <typename T, typename Op>
inline T Map(const T& a, const T& b, Op op) {
  T r;
  for (unsigned i = 0; i < sizeof(a.v) / sizeof(a.v[0]); ++i) r.v[i] = op(a.v[i], b.v[i]);
  return r;
}

inline F4 LoadF(const float* p) { F4 r; std::memcpy(r.v, p, sizeof r.v); return r; }
inline void StoreF(float* p, F4 a) { std::memcpy(p, a.v, sizeof a.v); }
inline F4 SetF(float x) { return {{x, x, x, x}}; }
inline F4 Add(F4 a, F4 b) { return Map(a, b, [](float x, float y) { return x + y; }); }
inline F4 Mul(F4 a, F4 b) { return Map(a, b, [](float x, float y) { return x * y; }); }
inline F4 Div(F4 a, F4 b) { return Map(a, b, [](float x, float y) { return x / y; }); }
inline F4 MaxF(F4 a, F4 b) { return Map(a, b, [](float x, float y) { return x > y ? x : y; }); }
inline F4 MinF(F4 a, F4 b) { return Map(a, b, [](float x, float y) { return x < y ? x : y; }); }
inline I4 LessF(F4 a, F4 b) {
  I4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] < b.v[i] ? -1 : 0;
  return r;
}
inline I4 BitsF(F4 a) { I4 r; std::memcpy(r.v, a.v, sizeof r.v); return r; }
inline I4 TruncF(F4 a) {
  I4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = std::int32_t(a.v[i]);
  return r;
}

inline I4 LoadI(const std::int32_t* p) { I4 r; std::memcpy(r.v, p, sizeof r.v); return r; }
inline void StoreI(std::int32_t* p, I4 a) { std::memcpy(p, a.v, sizeof a.v); }
inline I4 SetI(std::int32_t x) { return {{x, x, x, x}}; }
inline I4 AddI(I4 a, I4 b) {
  return Map(a, b, [](std::int32_t x, std::int32_t y) { return std::int32_t(std::uint32_t(x) + std::uint32_t(y)); });
}
inline I4 SubI(I4 a, I4 b) {
  return Map(a, b, [](std::int32_t x, std::int32_t y) { return std::int32_t(std::uint32_t(x) - std::uint32_t(y)); });
}
inline I4 AndI(I4 a, I4 b) { return Map(a, b, [](std::int32_t x, std::int32_t y) { return x & y; }); }
inline I4 AndNotI(I4 a, I4 b) { return Map(a, b, [](std::int32_t x, std::int32_t y) { return ~x & y; }); }
inline I4 OrI(I4 a, I4 b) { return Map(a, b, [](std::int32_t x, std::int32_t y) { return x | y; }); }
template <int N> inline I4 SraI(I4 a) { return Map(a, [](std::int32_t x) { return std::int32_t(x >> N); }); }
template <int N> inline I4 SrlI(I4 a) {
  return Map(a, [](std::int32_t x) { return std::int32_t(std::uint32_t(x) >> N); });
}
template <int N> inline I4 SllI(I4 a) {
  return Map(a, [](std::int32_t x) { return std::int32_t(std::uint32_t(x) << N); });
}
inline U16 PackS(I4 lo, I4 hi) {
  U16 r;
  auto clamp = [](std::int32_t x) { return std::uint16_t(std::int16_t(x < -32768 ? -32768 : (x > 32767 ? 32767 : x))); };
  for (int i = 0; i < 4; ++i) r.v[i] = clamp(lo.v[i]), r.v[i + 4] = clamp(hi.v[i]);
  return r;
}

inline U16 Load16(const std::uint16_t* p) { U16 r; std::memcpy(r.v, p, sizeof r.v); return r; }
inline void Store16(std::uint16_t* p, U16 a) { std::memcpy(p, a.v, sizeof a.v); }
inline U16 Set16(std::uint16_t x) { U16 r; for (auto& e : r.v) e = x; return r; }
using W = std::uint16_t;
inline U16 Add16(U16 a, U16 b) { return Map(a, b, [](W x, W y) { return W(x + y); }); }
inline U16 Sub16(U16 a, U16 b) { return Map(a, b, [](W x, W y) { return W(x - y); }); }
inline U16 Mul16(U16 a, U16 b) { return Map(a, b, [](W x, W y) { return W(unsigned(x) * unsigned(y)); }); }
template <int N> inline U16 Srl16(U16 a) { return Map(a, [](W x) { return W(x >> N); }); }
template <int N> inline U16 Sll16(U16 a) { return Map(a, [](W x) { return W(unsigned(x) << N); }); }
inline U16 Sll16(U16 a, int n) { return Map(a, [n](W x) { return W(n < 16 ? unsigned(x) << n : 0u); }); }
inline U16 And16(U16 a, U16 b) { return Map(a, b, [](W x, W y) { return W(x & y); }); }
inline U16 Or16(U16 a, U16 b) { return Map(a, b, [](W x, W y) { return W(x | y); }); }
inline U16 Xor16(U16 a, U16 b) { return Map(a, b, [](W x, W y) { return W(x ^ y); }); }
inline U16 AndNot16(U16 a, U16 b) { return Map(a, b, [](W x, W y) { return W(~x & y); }); }
inline U16 Eq16(U16 a, U16 b) { return Map(a, b, [](W x, W y) { return W(x == y ? 0xFFFF : 0); }); }
inline U16 GtS16(U16 a, U16 b) {
  return Map(a, b, [](W x, W y) { return W(std::int16_t(x) > std::int16_t(y) ? 0xFFFF : 0); });
}
inline U16 MinS16(U16 a, U16 b) { return Map(a, b, [](W x, W y) { return std::int16_t(x) < std::int16_t(y) ? x : y; }); }
inline U16 MaxS16(U16 a, U16 b) { return Map(a, b, [](W x, W y) { return std::int16_t(x) > std::int16_t(y) ? x : y; }); }
inline U16 AddSatU16(U16 a, U16 b) {
  return Map(a, b, [](W x, W y) { return W(unsigned(x) + y > 0xFFFF ? 0xFFFF : x + y); });
}
inline U16 SubSatU16(U16 a, U16 b) { return Map(a, b, [](W x, W y) { return W(x > y ? x - y : 0); }); }
inline bool Any16(U16 a) {
  unsigned any = 0;
  for (W x : a.v) any |= x;
  return any != 0;
}
inline U16 Gather16(const std::uint8_t* table16, const std::uint16_t* index) {
  U16 r;
  for (int i = 0; i < 8; ++i) std::memcpy(&r.v[i], table16 + std::size_t(index[i]) * 2, 2);
  return r;
}
inline U16 Gather8(const std::uint8_t* table, const std::uint16_t* index) {
  U16 r;
  for (int i = 0; i < 8; ++i) r.v[i] = table[index[i]];
  return r;
}
inline void GatherPairs(const std::uint8_t* table16, const std::uint16_t* index, I4& lo, I4& hi) {
  auto at = [&](int i) {
    std::uint16_t e[2];
    std::memcpy(e, table16 + std::size_t(index[i]) * 2, 4);
    return std::int32_t(std::uint32_t(e[0]) | (std::uint32_t(e[1]) << 16));
  };
  for (int i = 0; i < 4; ++i) lo.v[i] = at(i), hi.v[i] = at(i + 4);
}

#endif

// ---- Built from the above, the same on both paths ----

// The low and the high 16 bits of eight 32-bit lanes (lo: lanes 0..3, hi: 4..7).
inline U16 Low16(I4 lo, I4 hi) { return PackS(SraI<16>(SllI<16>(lo)), SraI<16>(SllI<16>(hi))); }
inline U16 High16(I4 lo, I4 hi) { return PackS(SraI<16>(lo), SraI<16>(hi)); }

// mask ? a : b, lane by lane (mask lanes all ones or all zeros).
inline U16 Select16(U16 mask, U16 a, U16 b) { return Or16(And16(mask, a), AndNot16(mask, b)); }
inline I4 SelectI(I4 mask, I4 a, I4 b) { return OrI(AndI(mask, a), AndNotI(mask, b)); }
// Unsigned 16-bit a < b.
inline U16 LtU16(U16 a, U16 b) { return GtS16(Xor16(b, Set16(0x8000)), Xor16(a, Set16(0x8000))); }
// round(a * b / 255) for a, b in 0..255.
inline U16 Mul255(U16 a, U16 b) {
  const U16 x = Add16(Mul16(a, b), Set16(128));
  return Srl16<8>(Add16(x, Srl16<8>(x)));
}
// a + (b - a) * f / 255, rounded, for a, b, f in 0..255.
inline U16 Lerp255(U16 a, U16 b, U16 f) {
  const U16 x = Add16(Add16(Mul16(a, Sub16(Set16(255), f)), Mul16(b, f)), Set16(128));
  return Srl16<8>(Add16(x, Srl16<8>(x)));
}
// (a * (256 - f) + b * f) >> 8 for a, b in 0..255 and f in 0..256.
inline U16 Lerp256(U16 a, U16 b, U16 f) {
  return Srl16<8>(Add16(Mul16(a, Sub16(Set16(256), f)), Mul16(b, f)));
}
// (a * (32 - f) + b * f) >> 5 for a, b in 0..63 and f in 0..32.
inline U16 Lerp32(U16 a, U16 b, U16 f) { return Srl16<5>(Add16(Mul16(a, Sub16(Set16(32), f)), Mul16(b, f))); }

}  // namespace TARVEX_GLIDE_SIMD_ISA
}  // namespace plat::Glide::simd
