// The board stand-in's triangle rasteriser: spans run through vector stages.
//
// A triangle is set up once: plane equations of its attributes (in double), the
// stage functions for the modes in force, and, when it is the same for the whole
// triangle, its texture level and filter. Its rows are cut into chunks of up to 16
// pixels; every attribute restarts from its plane at the start of a chunk and steps
// in float or 16.16 fixed point across it, exactly as the reference pipeline of
// glide_raster_ref.cpp does, so both give the same bits. Up to eight chunks (from
// successive rows) are gathered into a block, and the stages then run over the
// block eight pixels at a time with the operations of glide_simd.h:
//   w, depth and the depth test -> texel fetch -> colour/alpha combine (with the
//   iterated colour) -> chroma key -> fog, blend and write.
// A stage never branches on a mode (the mode picked the stage's instantiation) and
// skips the groups of eight pixels the depth test or the chroma key left empty.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/glide_internal.h"
#include "platform/glide_simd.h"

namespace plat::Glide::detail {
namespace {

using namespace simd;

constexpr int kChunk = 16;       // pixels between restarts of the attributes
constexpr int kBlockChunks = 8;  // chunks gathered before the stages run
constexpr int kBlockPixels = kChunk * kBlockChunks;
constexpr int kGroups = kBlockPixels / 8;

alignas(16) constexpr float kLaneF[kChunk] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
alignas(16) constexpr std::uint16_t kLaneMask[9][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0xFFFF, 0, 0, 0, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0},
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
};

struct Chunk {
  int x, y, n;
  float o0, s0, t0;      // 1/w, s/w and t/w at the chunk's first pixel
  std::int32_t iter[4];  // iterated r, g, b, a there, 16.16
  int level;             // texture level and filter when they vary over the triangle
  bool magnify;
};

// Everything a block's pixels carry between stages: lane i of group g is pixel
// (g & 1) * 8 + i of chunk g / 2.
struct Block {
  int chunks = 0;
  Chunk chunk[kBlockChunks];
  alignas(16) float w[kBlockPixels];
  alignas(16) std::uint16_t depth[kBlockPixels];    // DepthOfW(w), before the bias
  alignas(16) std::uint16_t z[kBlockPixels];        // value compared and stored
  alignas(16) std::uint16_t alive[kBlockPixels];    // 0xFFFF while the pixel is drawn
  alignas(16) std::uint16_t tex[4][kBlockPixels];   // texel r, g, b, a, 0..255
  alignas(16) std::uint16_t out[4][kBlockPixels];   // combined r, g, b, a
  std::uint8_t lanes[kGroups];    // pixels of each group, 0..8
  std::uint32_t offset[kGroups];  // index of each group's first pixel in the buffers
  bool groupAlive[kGroups];
};

Block g_block;  // the stand-in runs on one thread


struct Tri;
using Stage = void (*)(const Tri&, Block&);
using Fetch = void (*)(const Tri&, Block&, int chunkBegin, int chunkEnd, int level);

struct Tri {
  // Buffers.
  std::uint16_t* color = nullptr;
  std::uint16_t* depth = nullptr;
  int stride = 0;
  // Pipeline values.
  std::uint32_t constant = 0;
  std::uint16_t chromaKey[3] = {};
  std::uint16_t fogColor[3] = {};
  std::uint16_t bias = 0, biasAdd = 0, biasSub = 0;
  std::uint16_t passLess = 0, passEqual = 0, passGreater = 0;  // depth compare as masks
  const std::uint8_t* fogLut = nullptr;
  // Texture.
  const TexUnit* unit = nullptr;
  const std::uint8_t* memory = nullptr;
  const std::uint32_t* lut = nullptr;
  int maskS = 0, maskT = 0;  // all ones for clamp
  // Attribute planes: value at pixel (x, y) centre = p[0] + p[1] * x + p[2] * y.
  double oow[3], sow[3], tow[3];
  double iter0[4], iterDx[4], iterDy[4];  // r, g, b, a
  float od = 0, sd = 0, td = 0;        // steps along x
  std::int32_t iterStep[4][kChunk];  // iterated step x i, 16.16
  // Stages.
  bool needW = false, needTexture = false, needIterated = false;
  int iterFirst = 0, iterEnd = 0;  // iterated channels used: r, g, b and/or a
  Stage depthStage = nullptr;
  Fetch fetchMin = nullptr, fetchMag = nullptr;
  Stage combine = nullptr;
  bool chroma = false, fog = false;
  Stage write = nullptr;
  int blendSrc = kBlendOne, blendDst = kBlendZero;  // for WriteGeneral
  // The texture level and filter of every chunk, when they are the same.
  bool constantLod = false;
  int level = 0;
  bool magnify = true;
};


struct Rgba {
  U16 r, g, b, a;
};

inline Rgba Expand565(U16 t) {
  const U16 r = Srl16<11>(t), g = And16(Srl16<5>(t), Set16(63)), b = And16(t, Set16(31));
  return {Or16(Sll16<3>(r), Srl16<2>(r)), Or16(Sll16<2>(g), Srl16<4>(g)), Or16(Sll16<3>(b), Srl16<2>(b)), Set16(255)};
}
inline U16 To565(U16 r, U16 g, U16 b) {
  return Or16(Or16(And16(Sll16<8>(r), Set16(0xF800)), And16(Sll16<3>(g), Set16(0x07E0))), Srl16<3>(b));
}

// ---- Stage: w, depth and the depth test ----------------------------------------------

// w of the group's pixels into the block, and DepthOfW(w).
inline U16 GroupW(const Tri& c, Block& b, int g) {
  const F4 od = SetF(c.od), o0 = SetF(b.chunk[g >> 1].o0), one = SetF(1.0f);
  I4 d[2];
  for (int h = 0; h < 2; ++h) {
    const F4 o = MaxF(Add(o0, Mul(od, LoadF(kLaneF + (g & 1) * 8 + h * 4))), SetF(1e-30f));
    const F4 w = Div(one, o);
    StoreF(b.w + g * 8 + h * 4, w);
    // Rounded to the nearest 12-bit mantissa step, so that 1 / (1 / w) of a w on a
    // step gives that step back although the reciprocals were rounded twice.
    const I4 v = SraI<11>(AddI(BitsF(w), SetI(std::int32_t(0x400u - 0x3F800000u))));
    d[h] = SubI(AndNotI(LessF(w, one), v), SetI(32768));
  }
  // Clamped to 0..0xFFFF through the signed pack.
  const U16 depth = Xor16(PackS(d[0], d[1]), Set16(0x8000));
  Store16(b.depth + g * 8, depth);
  return depth;
}

// Without a depth test: every pixel of the block is drawn.
void AllAlive(const Tri&, Block& b) {
  for (int g = 0, groups = b.chunks * 2; g < groups; ++g) {
    const int n = b.lanes[g];
    Store16(b.alive + g * 8, Load16(kLaneMask[n]));
    b.groupAlive[g] = n > 0;
  }
}
void WStage(const Tri& c, Block& b) {
  AllAlive(c, b);
  for (int g = 0, groups = b.chunks * 2; g < groups; ++g)
    if (b.lanes[g]) GroupW(c, b, g);
}

template <int Mode>
void DepthStage(const Tri& c, Block& b) {
  const U16 less = Set16(c.passLess), equal = Set16(c.passEqual), greater = Set16(c.passGreater);
  for (int g = 0, groups = b.chunks * 2; g < groups; ++g) {
    const int n = b.lanes[g];
    if (!n) {
      b.groupAlive[g] = false;
      continue;
    }
    const U16 depth = GroupW(c, b, g);
    const U16 stored = Load16(c.depth + b.offset[g]);
    U16 z;
    if constexpr (Mode == kDepthWBuffer) z = SubSatU16(AddSatU16(depth, Set16(c.biasAdd)), Set16(c.biasSub));
    else z = Set16(c.bias);
    const U16 atMost = Eq16(SubSatU16(z, stored), Set16(0)), atLeast = Eq16(SubSatU16(stored, z), Set16(0));
    const U16 pass = Or16(Or16(AndNot16(atLeast, less), And16(And16(atMost, atLeast), equal)), AndNot16(atMost, greater));
    const U16 alive = And16(pass, Load16(kLaneMask[n]));
    Store16(b.z + g * 8, z);
    Store16(b.alive + g * 8, alive);
    b.groupAlive[g] = Any16(alive);
  }
}

// ---- Stage: texel fetch -------------------------------------------------------------

enum TexelKind { kKindLut8, kKindSplit16, kKind565, kKind1555, kKind4444 };

// One texel as 0xAARRGGBB, for the kinds decoded through the 8-bit table.
template <int Kind>
inline std::uint32_t TableTexel(const std::uint8_t* base, const std::uint32_t* lut, unsigned index) {
  if constexpr (Kind == kKindLut8) {
    return lut[base[index]];
  } else {
    std::uint16_t v;
    std::memcpy(&v, base + std::size_t(index) * 2, 2);
    return (std::uint32_t(v >> 8) << 24) | (lut[v & 0xFF] & 0x00FFFFFFu);
  }
}

// The texels at eight indexes, as channels.
template <int Kind>
inline Rgba GatherTexels(const std::uint8_t* base, const std::uint32_t* lut, const std::uint16_t* index) {
  if constexpr (Kind == kKindLut8 || Kind == kKindSplit16) {
    alignas(16) std::int32_t t[8];
    for (int i = 0; i < 8; ++i) t[i] = std::int32_t(TableTexel<Kind>(base, lut, index[i]));
    const I4 lo = LoadI(t), hi = LoadI(t + 4), byte = SetI(255);
    return {PackS(AndI(SrlI<16>(lo), byte), AndI(SrlI<16>(hi), byte)),
            PackS(AndI(SrlI<8>(lo), byte), AndI(SrlI<8>(hi), byte)), PackS(AndI(lo, byte), AndI(hi, byte)),
            PackS(SrlI<24>(lo), SrlI<24>(hi))};
  } else {
    const U16 t = Gather16(base, index);
    if constexpr (Kind == kKind565) {
      return Expand565(t);
    } else if constexpr (Kind == kKind1555) {
      const U16 r = And16(Srl16<10>(t), Set16(31)), g = And16(Srl16<5>(t), Set16(31)), b = And16(t, Set16(31));
      return {Or16(Sll16<3>(r), Srl16<2>(r)), Or16(Sll16<3>(g), Srl16<2>(g)), Or16(Sll16<3>(b), Srl16<2>(b)),
              And16(Sub16(Set16(0), Srl16<15>(t)), Set16(255))};
    } else {
      const U16 nibble = Set16(15), seventeen = Set16(17);
      return {Mul16(And16(Srl16<8>(t), nibble), seventeen), Mul16(And16(Srl16<4>(t), nibble), seventeen),
              Mul16(And16(t, nibble), seventeen), Mul16(Srl16<12>(t), seventeen)};
    }
  }
}

// Texel coordinates: (s * scale) in 24.8 fixed point, kept to a range that converts
// safely (NaN goes to the low end). The scale is a power of two, so s * (scale * 256)
// rounds as (s * scale) * 256 does.
inline I4 ToFixed8(F4 v, F4 scale256) {
  return TruncF(MinF(MaxF(Mul(v, scale256), SetF(-8388608.0f)), SetF(8388608.0f)));
}

// Wrap (mask = size - 1) or clamp (mask = all ones, then 0..max).
template <bool Clamp>
inline U16 WrapCoord(I4 lo, I4 hi, I4 mask, U16 max) {
  const U16 v = PackS(AndI(lo, mask), AndI(hi, mask));
  if constexpr (Clamp) return MinS16(MaxS16(v, Set16(0)), max);
  else return v;
}

template <int Kind, bool Bilinear, bool Clamp>
void FetchStage(const Tri& c, Block& b, int chunkBegin, int chunkEnd, int lod) {
  const Level& level = c.unit->levels[lod];
  const std::uint8_t* base = c.memory + level.offset;
  const F4 scale = SetF(level.scale * 256.0f), sd = SetF(c.sd), td = SetF(c.td);
  const I4 maskS = SetI(c.maskS | (level.width - 1)), maskT = SetI(c.maskT | (level.height - 1));
  const U16 maxS = Set16(std::uint16_t(level.width - 1)), maxT = Set16(std::uint16_t(level.height - 1));
  const int shift = level.widthShift;
  for (int g = chunkBegin * 2; g < chunkEnd * 2; ++g) {
    if (!b.groupAlive[g]) continue;
    const Chunk& ch = b.chunk[g >> 1];
    const F4 s0 = SetF(ch.s0), t0 = SetF(ch.t0);
    I4 u[2], v[2];
    for (int h = 0; h < 2; ++h) {
      const F4 lane = LoadF(kLaneF + (g & 1) * 8 + h * 4), w = LoadF(b.w + g * 8 + h * 4);
      u[h] = ToFixed8(Mul(Add(s0, Mul(sd, lane)), w), scale);
      v[h] = ToFixed8(Mul(Add(t0, Mul(td, lane)), w), scale);
    }
    Rgba out;
    if constexpr (!Bilinear) {
      const U16 s = WrapCoord<Clamp>(SraI<8>(u[0]), SraI<8>(u[1]), maskS, maxS);
      const U16 t = WrapCoord<Clamp>(SraI<8>(v[0]), SraI<8>(v[1]), maskT, maxT);
      alignas(16) std::uint16_t index[8];
      Store16(index, Add16(Sll16(t, shift), s));
      out = GatherTexels<Kind>(base, c.lut, index);
    } else {
      const I4 half = SetI(128), one = SetI(1), byte = SetI(255);
      for (int h = 0; h < 2; ++h) u[h] = SubI(u[h], half), v[h] = SubI(v[h], half);
      U16 fu = PackS(AndI(u[0], byte), AndI(u[1], byte)), fv = PackS(AndI(v[0], byte), AndI(v[1], byte));
      const I4 u00 = SraI<8>(u[0]), u01 = SraI<8>(u[1]), v00 = SraI<8>(v[0]), v01 = SraI<8>(v[1]);
      const U16 s0w = WrapCoord<Clamp>(u00, u01, maskS, maxS);
      const U16 s1w = WrapCoord<Clamp>(AddI(u00, one), AddI(u01, one), maskS, maxS);
      const U16 row0 = Sll16(WrapCoord<Clamp>(v00, v01, maskT, maxT), shift);
      const U16 row1 = Sll16(WrapCoord<Clamp>(AddI(v00, one), AddI(v01, one), maskT, maxT), shift);
      alignas(16) std::uint16_t index[4][8];
      Store16(index[0], Add16(row0, s0w));
      Store16(index[1], Add16(row0, s1w));
      Store16(index[2], Add16(row1, s0w));
      Store16(index[3], Add16(row1, s1w));
      if constexpr (Kind == kKind565) {
        // Filtered on the 5:6:5 fields with 5-bit fractions, then expanded once.
        fu = Srl16<3>(fu), fv = Srl16<3>(fv);
        const U16 t00 = Gather16(base, index[0]), t01 = Gather16(base, index[1]);
        const U16 t10 = Gather16(base, index[2]), t11 = Gather16(base, index[3]);
        auto filter = [&](auto field) {
          return Lerp32(Lerp32(field(t00), field(t01), fu), Lerp32(field(t10), field(t11), fu), fv);
        };
        const U16 r = filter([](U16 t) { return Srl16<11>(t); });
        const U16 gr = filter([](U16 t) { return And16(Srl16<5>(t), Set16(63)); });
        const U16 bl = filter([](U16 t) { return And16(t, Set16(31)); });
        out = {Or16(Sll16<3>(r), Srl16<2>(r)), Or16(Sll16<2>(gr), Srl16<4>(gr)), Or16(Sll16<3>(bl), Srl16<2>(bl)),
               Set16(255)};
      } else {
        const Rgba t00 = GatherTexels<Kind>(base, c.lut, index[0]), t01 = GatherTexels<Kind>(base, c.lut, index[1]);
        const Rgba t10 = GatherTexels<Kind>(base, c.lut, index[2]), t11 = GatherTexels<Kind>(base, c.lut, index[3]);
        auto filter = [&](U16 Rgba::*channel) {
          return Lerp256(Lerp256(t00.*channel, t01.*channel, fu), Lerp256(t10.*channel, t11.*channel, fu), fv);
        };
        out = {filter(&Rgba::r), filter(&Rgba::g), filter(&Rgba::b), filter(&Rgba::a)};
      }
    }
    Store16(b.tex[0] + g * 8, out.r);
    Store16(b.tex[1] + g * 8, out.g);
    Store16(b.tex[2] + g * 8, out.b);
    Store16(b.tex[3] + g * 8, out.a);
  }
}

template <bool Bilinear, bool Clamp>
Fetch PickFetch3(int format) {
  switch (format) {
    case kTexRgb565: return FetchStage<kKind565, Bilinear, Clamp>;
    case kTexArgb1555: return FetchStage<kKind1555, Bilinear, Clamp>;
    case kTexArgb4444: return FetchStage<kKind4444, Bilinear, Clamp>;
    case kTexArgb8332:
    case kTexAyiq8422:
    case kTexAlphaIntensity88:
    case kTexAlphaPalette88: return FetchStage<kKindSplit16, Bilinear, Clamp>;
    default: return FetchStage<kKindLut8, Bilinear, Clamp>;
  }
}
Fetch PickFetch(int format, bool bilinear, bool clamp) {
  if (bilinear) return clamp ? PickFetch3<true, true>(format) : PickFetch3<true, false>(format);
  return clamp ? PickFetch3<false, true>(format) : PickFetch3<false, false>(format);
}

void ZeroTexels(const Tri&, Block& b) {
  for (auto& channel : b.tex) std::fill(channel, channel + b.chunks * kChunk, std::uint16_t(0));
}

// ---- Iterated colour --------------------------------------------------------------

// Channel k (r, g, b, a) of the group's iterated colour, 0..255.
inline U16 Iterated(const Tri& c, const Block& b, int g, int k) {
  const I4 start = SetI(b.chunk[g >> 1].iter[k]);
  const int lane = (g & 1) * 8;
  const I4 lo = SraI<16>(AddI(start, LoadI(c.iterStep[k] + lane)));
  const I4 hi = SraI<16>(AddI(start, LoadI(c.iterStep[k] + lane + 4)));
  return MinS16(MaxS16(PackS(lo, hi), Set16(0)), Set16(255));
}

// ---- Stage: colour and alpha combine -------------------------------------------------

template <ColorForm CF, AlphaForm AF, bool Itrgb>
void CombineStage(const Tri& c, Block& b) {
  const std::uint32_t k = c.constant;
  const U16 kr = Set16((k >> 16) & 0xFF), kg = Set16((k >> 8) & 0xFF), kb = Set16(k & 0xFF), ka = Set16(k >> 24);
  constexpr bool colorTexture = CF == ColorForm::kTexture || CF == ColorForm::kTextureTimesConstant ||
                                CF == ColorForm::kTextureTimesIterated;
  constexpr bool colorLocal = CF == ColorForm::kIterated || CF == ColorForm::kTextureTimesIterated;
  for (int g = 0, groups = b.chunks * 2; g < groups; ++g) {
    if (!b.groupAlive[g]) continue;
    const int o = g * 8;
    U16 r = Set16(0), gr = Set16(0), bl = Set16(0), a = Set16(0);
    if constexpr (CF == ColorForm::kConstant) {
      r = kr, gr = kg, bl = kb;
    } else if constexpr (colorTexture || colorLocal) {
      U16 lr = Set16(0), lg = Set16(0), lb = Set16(0);
      if constexpr (colorLocal) {
        lr = Iterated(c, b, g, 0), lg = Iterated(c, b, g, 1), lb = Iterated(c, b, g, 2);
        if constexpr (Itrgb) {  // texel alpha bit picks the constant
          const U16 pick = GtS16(Load16(b.tex[3] + o), Set16(127));
          lr = Select16(pick, kr, lr), lg = Select16(pick, kg, lg), lb = Select16(pick, kb, lb);
        }
      }
      if constexpr (CF == ColorForm::kIterated) {
        r = lr, gr = lg, bl = lb;
      } else {
        const U16 tr = Load16(b.tex[0] + o), tg = Load16(b.tex[1] + o), tb = Load16(b.tex[2] + o);
        if constexpr (CF == ColorForm::kTexture) r = tr, gr = tg, bl = tb;
        else if constexpr (CF == ColorForm::kTextureTimesConstant)
          r = Mul255(tr, kr), gr = Mul255(tg, kg), bl = Mul255(tb, kb);
        else r = Mul255(tr, lr), gr = Mul255(tg, lg), bl = Mul255(tb, lb);
      }
    }
    if constexpr (AF == AlphaForm::kConstant) a = ka;
    else if constexpr (AF == AlphaForm::kIterated) a = Iterated(c, b, g, 3);
    else if constexpr (AF == AlphaForm::kTexture) a = Load16(b.tex[3] + o);
    else if constexpr (AF == AlphaForm::kTextureTimesOneMinusConstant)
      a = Mul255(Load16(b.tex[3] + o), Sub16(Set16(255), ka));
    else if constexpr (AF == AlphaForm::kTextureTimesConstant) a = Mul255(Load16(b.tex[3] + o), ka);
    else if constexpr (AF == AlphaForm::kTextureTimesIterated) a = Mul255(Load16(b.tex[3] + o), Iterated(c, b, g, 3));
    Store16(b.out[0] + o, r);
    Store16(b.out[1] + o, gr);
    Store16(b.out[2] + o, bl);
    Store16(b.out[3] + o, a);
  }
}

template <ColorForm CF, AlphaForm AF>
Stage PickCombine3(bool itrgb) {
  return itrgb ? CombineStage<CF, AF, true> : CombineStage<CF, AF, false>;
}
template <ColorForm CF>
Stage PickCombine2(AlphaForm af, bool itrgb) {
  switch (af) {
    case AlphaForm::kZero: return PickCombine3<CF, AlphaForm::kZero>(itrgb);
    case AlphaForm::kConstant: return PickCombine3<CF, AlphaForm::kConstant>(itrgb);
    case AlphaForm::kIterated: return PickCombine3<CF, AlphaForm::kIterated>(itrgb);
    case AlphaForm::kTexture: return PickCombine3<CF, AlphaForm::kTexture>(itrgb);
    case AlphaForm::kTextureTimesOneMinusConstant:
      return PickCombine3<CF, AlphaForm::kTextureTimesOneMinusConstant>(itrgb);
    case AlphaForm::kTextureTimesConstant: return PickCombine3<CF, AlphaForm::kTextureTimesConstant>(itrgb);
    default: return PickCombine3<CF, AlphaForm::kTextureTimesIterated>(itrgb);
  }
}
Stage PickCombine(ColorForm cf, AlphaForm af, bool itrgb) {
  switch (cf) {
    case ColorForm::kZero: return PickCombine2<ColorForm::kZero>(af, itrgb);
    case ColorForm::kConstant: return PickCombine2<ColorForm::kConstant>(af, itrgb);
    case ColorForm::kIterated: return PickCombine2<ColorForm::kIterated>(af, itrgb);
    case ColorForm::kTexture: return PickCombine2<ColorForm::kTexture>(af, itrgb);
    case ColorForm::kTextureTimesConstant: return PickCombine2<ColorForm::kTextureTimesConstant>(af, itrgb);
    default: return PickCombine2<ColorForm::kTextureTimesIterated>(af, itrgb);
  }
}

// ---- Stage: chroma key -------------------------------------------------------

void ChromaStage(const Tri& c, Block& b) {
  const U16 kr = Set16(c.chromaKey[0]), kg = Set16(c.chromaKey[1]), kb = Set16(c.chromaKey[2]);
  for (int g = 0, groups = b.chunks * 2; g < groups; ++g) {
    if (!b.groupAlive[g]) continue;
    const int o = g * 8;
    const U16 keyed =
        And16(And16(Eq16(Load16(b.tex[0] + o), kr), Eq16(Load16(b.tex[1] + o), kg)), Eq16(Load16(b.tex[2] + o), kb));
    const U16 alive = AndNot16(keyed, Load16(b.alive + o));
    Store16(b.alive + o, alive);
    b.groupAlive[g] = Any16(alive);
  }
}

// ---- Stage: blend and write -------------------------------------------------------

enum BlendKind { kBlendOpaque, kBlendAlpha, kBlendGeneral };

// A blend factor of one channel, 0..255 (the source factor uses the other colour).
inline U16 Factor(int factor, U16 sc, U16 dc, U16 sa, bool forSource) {
  const U16 full = Set16(255);
  switch (factor) {
    case kBlendZero: return Set16(0);
    case kBlendSrcAlpha: return sa;
    case kBlendSrcColor: return forSource ? dc : sc;
    case kBlendDstAlpha: return full;  // no destination alpha: taken as one
    case kBlendOne: return full;
    case kBlendOneMinusSrcAlpha: return Sub16(full, sa);
    case kBlendOneMinusSrcColor: return Sub16(full, forSource ? dc : sc);
    default: return Set16(0);  // one minus destination alpha
  }
}

// Fog (towards the fog colour by the table's value at the pixel's depth), blend with
// the pixel there, write the pixels still drawn.
template <int Blend, bool DepthWrite, bool Fog>
void WriteStage(const Tri& c, Block& b) {
  const U16 fr = Set16(c.fogColor[0]), fg = Set16(c.fogColor[1]), fb = Set16(c.fogColor[2]);
  for (int g = 0, groups = b.chunks * 2; g < groups; ++g) {
    if (!b.groupAlive[g]) continue;
    const int o = g * 8;
    const std::size_t at = b.offset[g];
    const U16 alive = Load16(b.alive + o);
    const U16 old = Load16(c.color + at);
    U16 sr = Load16(b.out[0] + o), sg = Load16(b.out[1] + o), sb = Load16(b.out[2] + o);
    if constexpr (Fog) {
      U16 k = Gather8(c.fogLut, b.depth + o);
      k = Add16(k, Srl16<7>(k));  // 0..256
      sr = Lerp256(sr, fr, k), sg = Lerp256(sg, fg, k), sb = Lerp256(sb, fb, k);
    }
    U16 value;
    if constexpr (Blend == kBlendOpaque) {
      value = To565(sr, sg, sb);
    } else {
      const Rgba d = Expand565(old);
      const U16 sa = Load16(b.out[3] + o);
      if constexpr (Blend == kBlendAlpha) {
        value = To565(Lerp255(d.r, sr, sa), Lerp255(d.g, sg, sa), Lerp255(d.b, sb, sa));
      } else {
        auto blend = [&](U16 s, U16 dc) {
          const U16 sum = Add16(Mul255(s, Factor(c.blendSrc, s, dc, sa, true)),
                                Mul255(dc, Factor(c.blendDst, s, dc, sa, false)));
          return MinS16(sum, Set16(255));
        };
        value = To565(blend(sr, d.r), blend(sg, d.g), blend(sb, d.b));
      }
    }
    Store16(c.color + at, Select16(alive, value, old));
    if constexpr (DepthWrite) {
      Store16(c.depth + at, Select16(alive, Load16(b.z + o), Load16(c.depth + at)));
    }
  }
}

template <int Blend>
Stage PickWrite(bool depthWrite, bool fog) {
  if (fog) return depthWrite ? WriteStage<Blend, true, true> : WriteStage<Blend, false, true>;
  return depthWrite ? WriteStage<Blend, true, false> : WriteStage<Blend, false, false>;
}

// ---- Texture level -------------------------------------------------------------------

// log2 to within 0.008: the exponent, and a quadratic for the mantissa (as the
// reference pipeline computes it).
inline float FastLog2(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  const float e = float(int(bits >> 23) - 127);
  std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  std::memcpy(&m, &mantissaBits, 4);
  const float x = m - 1.0f;
  return e + x * (1.3466f - 0.3466f * x);
}

// The level and filter of one chunk, from the s/t derivatives at its centre.
void ChunkLod(const Tri& c, Chunk& ch, double cy) {
  const TexUnit& u = *c.unit;
  const double mx = ch.x + 0.5 + 0.5 * (ch.n - 1);
  const double oow = std::max(c.oow[0] + c.oow[1] * mx + c.oow[2] * cy, 1e-30);
  const double w = 1.0 / oow;
  const double s = (c.sow[0] + c.sow[1] * mx + c.sow[2] * cy) * w;
  const double t = (c.tow[0] + c.tow[1] * mx + c.tow[2] * cy) * w;
  const double dsdx = w * (c.sow[1] - s * c.oow[1]), dtdx = w * (c.tow[1] - t * c.oow[1]);
  const double dsdy = w * (c.sow[2] - s * c.oow[2]), dtdy = w * (c.tow[2] - t * c.oow[2]);
  const float rho2 = float(std::max(dsdx * dsdx + dtdx * dtdx, dsdy * dsdy + dtdy * dtdy));
  const double lod = rho2 > 1e-30f && rho2 < 1e30f ? 0.5 * FastLog2(rho2) + u.lodBias : -100.0;
  ch.magnify = lod < double(u.largeLod);
  ch.level = u.largeLod;
  if (u.mipMode != kMipMapDisable) {
    const double nearest = std::floor(lod + 0.5);
    ch.level = int(std::clamp(nearest, double(u.largeLod), double(u.smallLod)));
  }
}

// Whether every chunk of the triangle gets the same level and filter from ChunkLod,
// and which. With S = s/w and o = 1/w (linear in x and y):
//   ds/dx = (S_x o - S o_x) / o^2,   ds/dy = (S_y o - S o_y) / o^2,
// and the same for t. The numerators along x depend on y only and those along y on
// x only, linearly; o is linear. So their bounds over the triangle's bounding box
// (grown by a pixel) bound the derivative lengths, and with them the level, to
// within the rounding of ChunkLod (a generous margin covers it and its log2).
bool ConstantLod(Tri& c, double xmin, double xmax, double ymin, double ymax) {
  const TexUnit& u = *c.unit;
  const bool oneFilter = c.fetchMin == c.fetchMag;
  const bool mip = u.mipMode != kMipMapDisable;
  c.level = u.largeLod;
  c.magnify = true;
  if (!mip && oneFilter) return true;
  xmin -= 1, xmax += 1, ymin -= 1, ymax += 1;
  const double* O = c.oow;
  const double* S = c.sow;
  const double* T = c.tow;
  double omin = std::numeric_limits<double>::infinity(), omax = 0;
  double scaleX = 0, scaleY = 0;  // sizes of the numerators' terms, for their rounding
  for (double x : {xmin, xmax})
    for (double y : {ymin, ymax}) {
      const double o = O[0] + O[1] * x + O[2] * y;
      const double s = S[0] + S[1] * x + S[2] * y, t = T[0] + T[1] * x + T[2] * y;
      omin = std::min(omin, o), omax = std::max(omax, o);
      scaleX = std::max(scaleX, std::fabs(S[1] * o) + std::fabs(s * O[1]) + std::fabs(T[1] * o) + std::fabs(t * O[1]) +
                                    std::fabs(S[1] * O[0]) + std::fabs(S[0] * O[1]) + std::fabs(T[1] * O[0]) +
                                    std::fabs(T[0] * O[1]) + std::fabs((S[1] * O[2] - S[2] * O[1]) * y) +
                                    std::fabs((T[1] * O[2] - T[2] * O[1]) * y));
      scaleY = std::max(scaleY, std::fabs(S[2] * o) + std::fabs(s * O[2]) + std::fabs(T[2] * o) + std::fabs(t * O[2]) +
                                    std::fabs(S[2] * O[0]) + std::fabs(S[0] * O[2]) + std::fabs(T[2] * O[0]) +
                                    std::fabs(T[0] * O[2]) + std::fabs((S[2] * O[1] - S[1] * O[2]) * x) +
                                    std::fabs((T[2] * O[1] - T[1] * O[2]) * x));
    }
  if (!(omin > 1e-20) || !(omax < 1e20)) return false;
  // Range of sqrt((a1 + b1 v)^2 + (a2 + b2 v)^2) for v in lo..hi.
  auto range = [](double a1, double b1, double a2, double b2, double lo, double hi, double slack, double& least,
                  double& most) {
    auto q = [&](double v) { return std::hypot(a1 + b1 * v, a2 + b2 * v); };
    const double den = b1 * b1 + b2 * b2;
    const double at = den > 0 ? std::clamp(-(a1 * b1 + a2 * b2) / den, lo, hi) : lo;
    least = std::max(0.0, std::min({q(lo), q(hi), q(at)}) - slack);
    most = std::max(q(lo), q(hi)) + slack;
  };
  const double slackX = 1e-9 * scaleX, slackY = 1e-9 * scaleY;
  double xLeast, xMost, yLeast, yMost;
  range(S[1] * O[0] - S[0] * O[1], S[1] * O[2] - S[2] * O[1], T[1] * O[0] - T[0] * O[1], T[1] * O[2] - T[2] * O[1],
        ymin, ymax, slackX, xLeast, xMost);
  range(S[2] * O[0] - S[0] * O[2], S[2] * O[1] - S[1] * O[2], T[2] * O[0] - T[0] * O[2], T[2] * O[1] - T[1] * O[2],
        xmin, xmax, slackY, yLeast, yMost);
  const double least = std::max(xLeast, yLeast) / (omax * omax), most = std::max(xMost, yMost) / (omin * omin);
  if (!(least >= 0) || !(most >= least) || !(most * most < 1e29)) return false;
  constexpr double kMargin = 0.02;
  const double bias = u.lodBias;
  // Below 1e-30 ChunkLod takes -100: the largest level, magnified, as any low lod.
  const double lodLeast = least * least > 1e-29 ? 0.5 * std::log2(least * least) + bias - kMargin : -1e9;
  const double lodMost = 0.5 * std::log2(std::max(most * most, 1e-300)) + bias + kMargin;
  const bool allMagnify = lodMost < double(u.largeLod), noneMagnify = lodLeast >= double(u.largeLod);
  if (!oneFilter && !allMagnify && !noneMagnify) return false;
  c.magnify = allMagnify;
  if (mip) {
    auto levelOf = [&](double lod) {
      return int(std::clamp(std::floor(lod + 0.5), double(u.largeLod), double(u.smallLod)));
    };
    if (levelOf(lodLeast) != levelOf(lodMost)) return false;
    c.level = levelOf(lodLeast);
  }
  return true;
}

// ---- Set-up and driver ---------------------------------------------------------------

// Builds the context for the modes now in force. False when nothing can be drawn.
bool Prepare(Tri& c) {
  Device& b = B();
  const Pipeline& p = b.p;
  c.color = b.Target();
  if (!c.color) return false;
  c.depth = b.depth.data();
  c.stride = b.width;
  c.constant = p.constant;
  for (int k = 0; k < 3; ++k) {
    c.chromaKey[k] = std::uint16_t((p.chromaKey >> (16 - 8 * k)) & 0xFF);
    c.fogColor[k] = std::uint16_t((p.fogColor >> (16 - 8 * k)) & 0xFF);
  }
  c.bias = p.depthBias;
  const int signedBias = std::int16_t(p.depthBias);
  c.biasAdd = std::uint16_t(signedBias > 0 ? signedBias : 0);
  c.biasSub = std::uint16_t(signedBias < 0 ? -signedBias : 0);
  const int f = p.depthFunc;
  c.passLess = (f == kCmpLess || f == kCmpLessEqual || f == kCmpNotEqual || f == kCmpAlways) ? 0xFFFF : 0;
  c.passEqual = (f == kCmpEqual || f == kCmpLessEqual || f == kCmpGreaterEqual || f == kCmpAlways) ? 0xFFFF : 0;
  c.passGreater = (f == kCmpGreater || f == kCmpNotEqual || f == kCmpGreaterEqual || f == kCmpAlways) ? 0xFFFF : 0;
  c.chroma = p.chroma;
  c.fog = p.fogMode == kFogWithTable;
  if (c.fog) {
    EnsureFogLut();
    c.fogLut = b.fogLut.data();
  }
  const bool writeDepth = p.depthMask && p.depthMode != kDepthDisable;
  if (p.depthMode == kDepthWBuffer) c.depthStage = DepthStage<kDepthWBuffer>;
  else if (p.depthMode == kDepthWBufferCompareToBias) c.depthStage = DepthStage<kDepthWBufferCompareToBias>;
  else c.depthStage = nullptr;

  const bool colorUsesTexture = p.color == ColorForm::kTexture || p.color == ColorForm::kTextureTimesConstant ||
                                p.color == ColorForm::kTextureTimesIterated;
  const bool alphaUsesTexture = p.alpha != AlphaForm::kZero && p.alpha != AlphaForm::kConstant &&
                                p.alpha != AlphaForm::kIterated;
  TexUnit& unit = b.tmu[0];
  const bool textureWanted = colorUsesTexture || alphaUsesTexture || p.chroma || p.itrgbLighting;
  c.needTexture = textureWanted && unit.sourceValid;
  if (c.needTexture) {
    if (unit.lutDirty) RebuildLut(unit);
    c.unit = &unit;
    c.memory = unit.memory.data();
    c.lut = unit.lut8.data();
    c.maskS = unit.clampS == kClampClamp ? ~0 : 0;
    c.maskT = unit.clampT == kClampClamp ? ~0 : 0;
    const bool clamp = unit.clampS == kClampClamp || unit.clampT == kClampClamp;
    c.fetchMin = PickFetch(unit.format, unit.minFilter == kFilterBilinear, clamp);
    c.fetchMag = PickFetch(unit.format, unit.magFilter == kFilterBilinear, clamp);
  }
  c.needW = c.depthStage || c.fog || c.needTexture;
  const bool colorIterated = p.color == ColorForm::kIterated || p.color == ColorForm::kTextureTimesIterated;
  const bool alphaIterated = p.alpha == AlphaForm::kIterated || p.alpha == AlphaForm::kTextureTimesIterated;
  c.needIterated = colorIterated || alphaIterated;
  c.iterFirst = colorIterated ? 0 : 3;
  c.iterEnd = alphaIterated ? 4 : 3;
  // With no texture the texel is 0: lighting then always takes the iterated colour.
  c.combine = PickCombine(p.color, p.alpha, p.itrgbLighting && c.needTexture);
  if (p.blendSrc == kBlendOne && p.blendDst == kBlendZero) {
    c.write = PickWrite<kBlendOpaque>(writeDepth, c.fog);
  } else if (p.blendSrc == kBlendSrcAlpha && p.blendDst == kBlendOneMinusSrcAlpha) {
    c.write = PickWrite<kBlendAlpha>(writeDepth, c.fog);
  } else {
    c.blendSrc = p.blendSrc;
    c.blendDst = p.blendDst;
    c.write = PickWrite<kBlendGeneral>(writeDepth, c.fog);
  }
  return true;
}

// Runs the stages over the block's chunks and empties it.
void Flush(const Tri& c, Block& b) {
  (c.depthStage ? c.depthStage : c.needW ? WStage : AllAlive)(c, b);
  bool any = false;
  for (int g = 0, groups = b.chunks * 2; g < groups; ++g) any |= b.groupAlive[g];
  if (any) {
    if (!c.needTexture) {
      ZeroTexels(c, b);
    } else if (c.constantLod) {
      (c.magnify ? c.fetchMag : c.fetchMin)(c, b, 0, b.chunks, c.level);
    } else {
      for (int first = 0, next; first < b.chunks; first = next) {
        const Chunk& ch = b.chunk[first];
        for (next = first + 1; next < b.chunks && b.chunk[next].level == ch.level &&
                               b.chunk[next].magnify == ch.magnify;
             ++next) {
        }
        (ch.magnify ? c.fetchMag : c.fetchMin)(c, b, first, next, ch.level);
      }
    }
    c.combine(c, b);
    if (c.chroma) ChromaStage(c, b);
    c.write(c, b);
  }
  b.chunks = 0;
}

inline float Plane(const double p[3], double x, double y) { return float(p[0] + p[1] * x + p[2] * y); }

inline void Prefetch(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p, 1);
#else
  (void)p;
#endif
}

// ceil(v) for |v| within the int range (the vertices are within a million pixels).
inline int CeilToInt(double v) {
  const int i = int(v);
  return i + (double(i) < v ? 1 : 0);
}

// Fills plane p for attribute values v0..v2 at the three vertices.
void SetPlane(double p[3], const double x[3], const double y[3], double v0, double v1, double v2, double area) {
  double dx = ((v1 - v0) * (y[2] - y[0]) - (v2 - v0) * (y[1] - y[0])) / area;
  double dy = ((v2 - v0) * (x[1] - x[0]) - (v1 - v0) * (x[2] - x[0])) / area;
  p[1] = dx;
  p[2] = dy;
  p[0] = v0 - dx * x[0] - dy * y[0];
}

// The edge from the upper vertex (xa, ya) to the lower (xb, yb): the x it crosses at
// height y. The same two end points always give the same x, so triangles sharing
// an edge neither overlap nor leave a gap there.
struct Edge {
  double xa, ya, slope;
  Edge(double x0, double y0, double x1, double y1) : xa(x0), ya(y0), slope(y1 > y0 ? (x1 - x0) / (y1 - y0) : 0.0) {}
  double At(double y) const { return xa + (y - ya) * slope; }
};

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
  b.fogLut.resize(65536);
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

void RasterTriangle(const Vertex& a, const Vertex& bv, const Vertex& cv) {
  Device& board = B();
  if (board.controls.referenceRaster) return RefTriangle(a, bv, cv);
  const Pipeline& p = board.p;
  double x[3] = {a.x, bv.x, cv.x}, y[3] = {a.y, bv.y, cv.y};
  // Signed area, y down: positive for the module's front-facing winding.
  double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (!(area != 0.0)) return;
  if (p.cull == kCullNegative && area < 0) return;
  if (p.cull == kCullPositive && area > 0) return;
  // Beyond any screen: such vertices are a caller's fault; nothing sensible to draw.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(x[i]) > 1e6 || std::fabs(y[i]) > 1e6) return;
  if (p.clipMinX >= p.clipMaxX || p.clipMinY >= p.clipMaxY) return;

  // Sort by y (then x) for the edges.
  const Vertex* v[3] = {&a, &bv, &cv};
  int order[3] = {0, 1, 2};
  auto above = [&](int l, int r) { return y[l] < y[r] || (y[l] == y[r] && x[l] < x[r]); };
  if (above(order[1], order[0])) std::swap(order[0], order[1]);
  if (above(order[2], order[1])) std::swap(order[1], order[2]);
  if (above(order[1], order[0])) std::swap(order[0], order[1]);
  const double x0 = v[order[0]]->x, y0 = v[order[0]]->y;
  const double x1 = v[order[1]]->x, y1 = v[order[1]]->y;
  const double x2 = v[order[2]]->x, y2 = v[order[2]]->y;
  const int rowBegin = std::max(CeilToInt(y0 - 0.5), p.clipMinY);
  const int rowEnd = std::min(CeilToInt(y2 - 0.5), p.clipMaxY);
  if (rowBegin >= rowEnd) return;

  Tri c;
  if (!Prepare(c)) return;
  if (c.needW) {
    SetPlane(c.oow, x, y, a.oow, bv.oow, cv.oow, area);
    c.od = float(c.oow[1]);
  }
  if (c.needTexture) {
    SetPlane(c.sow, x, y, a.tmu[0].sow, bv.tmu[0].sow, cv.tmu[0].sow, area);
    SetPlane(c.tow, x, y, a.tmu[0].tow, bv.tmu[0].tow, cv.tmu[0].tow, area);
    c.sd = float(c.sow[1]);
    c.td = float(c.tow[1]);
    c.constantLod = ConstantLod(c, std::min({x[0], x[1], x[2]}), std::max({x[0], x[1], x[2]}), y0, y2);
  }
  if (c.needIterated) {
    const float values[4][3] = {{a.r, bv.r, cv.r}, {a.g, bv.g, cv.g}, {a.b, bv.b, cv.b}, {a.a, bv.a, cv.a}};
    for (int k = 0; k < 4; ++k) {
      double plane[3];
      SetPlane(plane, x, y, values[k][0], values[k][1], values[k][2], area);
      c.iter0[k] = plane[0], c.iterDx[k] = plane[1], c.iterDy[k] = plane[2];
      const std::int32_t step = std::int32_t(std::clamp(plane[1], -1024.0, 1024.0) * 65536.0);
      for (int i = 0; i < kChunk; ++i) c.iterStep[k][i] = step * i;
    }
  }

  Edge longEdge(x0, y0, x2, y2), upper(x0, y0, x1, y1), lower(x1, y1, x2, y2);
  // Which side the long edge is on: the middle vertex left or right of it.
  const bool longOnLeft = (x1 - longEdge.At(y1)) > 0;
  Block& b = g_block;
  b.chunks = 0;
  for (int row = rowBegin; row < rowEnd; ++row) {
    const double cy = row + 0.5;
    const double xl0 = longEdge.At(cy);
    const double xs0 = cy < y1 ? upper.At(cy) : lower.At(cy);
    const double left = longOnLeft ? xl0 : xs0, right = longOnLeft ? xs0 : xl0;
    const int xb = std::max(CeilToInt(left - 0.5), p.clipMinX);
    const int xe = std::min(CeilToInt(right - 0.5), p.clipMaxX);
    for (int xs = xb; xs < xe; xs += kChunk) {
      const int index = b.chunks++;
      Chunk& ch = b.chunk[index];
      ch.x = xs;
      ch.y = row;
      ch.n = std::min(kChunk, xe - xs);
      b.lanes[2 * index] = std::uint8_t(std::min(ch.n, 8));
      b.lanes[2 * index + 1] = std::uint8_t(std::max(ch.n - 8, 0));
      // The block's pixels are read only when it is full: fetch their lines meanwhile.
      const std::size_t at = std::size_t(row) * std::size_t(c.stride) + std::size_t(xs);
      b.offset[2 * index] = std::uint32_t(at);
      b.offset[2 * index + 1] = std::uint32_t(at + 8);
      Prefetch(c.depth + at), Prefetch(c.depth + at + std::size_t(ch.n - 1));
      Prefetch(c.color + at), Prefetch(c.color + at + std::size_t(ch.n - 1));
      const double cx0 = xs + 0.5;
      if (c.needW) ch.o0 = Plane(c.oow, cx0, cy);
      if (c.needTexture) {
        ch.s0 = Plane(c.sow, cx0, cy);
        ch.t0 = Plane(c.tow, cx0, cy);
        if (!c.constantLod) ChunkLod(c, ch, cy);
      }
      if (c.needIterated)
        for (int k = 0; k < 4; ++k) {
          const double value = std::clamp(c.iter0[k] + c.iterDx[k] * cx0 + c.iterDy[k] * cy, -1024.0, 1024.0);
          ch.iter[k] = std::int32_t(value * 65536.0);
        }
      if (b.chunks == kBlockChunks) Flush(c, b);
    }
  }
  if (b.chunks) Flush(c, b);
}

}  // namespace plat::Glide::detail
