// The board stand-in's per-fragment pipeline: lines and points, and the reference
// that the span rasteriser of triangles (glide_raster.cpp) is tested against.
//
// A primitive is set up once (plane equations of every attribute, the stage
// functions for the modes in force); its pixels are cut into chunks of up to 16
// pixels, and each chunk runs through a fixed list of stages, each a loop over the
// chunk's pixels with no branch on a mode:
//   w and depth -> depth test -> texel fetch -> colour/alpha combine -> chroma key ->
//   fog -> blend and write.
// Modes select which instantiation of a stage runs, once per primitive (the texture
// level and filter once per chunk). Every fragment-level rule lives here, and the
// span rasteriser follows each of them to the bit:
//   - pixel centres are at (x + 0.5, y + 0.5); a triangle covers the centres on or
//     right of its left edges and strictly left of its right edges, on or below its
//     top and strictly above its bottom;
//   - colours and alpha are iterated linearly in screen space, s, t and 1/w
//     perspective-correctly (s/w, t/w and 1/w are linear), each attribute restarted
//     from its plane equation (in double) at the start of every chunk;
//   - the texture level comes from the s/t derivatives at each chunk's centre;
//   - the w-buffer stores DepthOfW(w); fog looks up the table at the pixel's w.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/glide/glide_internal.h"

namespace plat::Glide::detail {
namespace {

constexpr int kChunk = 16;

struct Frag {
  int n = 0;  // 1..kChunk
  int x = 0, y = 0;
  float w[kChunk];
  float s[kChunk], t[kChunk];
  std::uint16_t depth[kChunk];  // DepthOfW(w), before the bias
  std::uint16_t z[kChunk];      // value compared and stored
  std::uint8_t alive[kChunk];
  std::uint32_t tex[kChunk];    // 0xAARRGGBB
  std::uint32_t iter[kChunk];   // iterated colour 0xAARRGGBB
  std::uint32_t out[kChunk];    // combined colour 0xAARRGGBB
};

inline int Count(const Frag& f) { return f.n <= kChunk ? f.n : kChunk; }

struct Ctx;
using Stage = void (*)(const Ctx&, Frag&);
using Fetch = void (*)(const Ctx&, Frag&, int lod);

struct Ctx {
  // Buffers.
  std::uint16_t* color = nullptr;
  std::uint16_t* depth = nullptr;
  int stride = 0;
  // Pipeline values.
  std::uint32_t constant = 0;
  std::uint32_t chromaKey = 0;
  std::uint32_t fogColor = 0;
  std::uint16_t bias = 0;
  const std::uint8_t* fogLut = nullptr;
  // Texture.
  const TexUnit* unit = nullptr;
  const std::uint8_t* memory = nullptr;
  const std::uint32_t* lut = nullptr;
  int maskS = 0, maskT = 0;  // all ones for clamp
  // Attribute planes: value at pixel (x, y) centre = base + dx * x + dy * y.
  double oow[3], sow[3], tow[3];
  double rgba[4][3];
  // Stages.
  bool needW = false, needTexture = false, needIterated = false, textureLod = false;
  Stage depthStage = nullptr;
  Fetch fetchMin = nullptr, fetchMag = nullptr;
  Stage combine = nullptr;
  bool chroma = false, fog = false;
  Stage write = nullptr;
  int blendSrc = kBlendOne, blendDst = kBlendZero;  // for WriteGeneral
  // Fixed level for primitives without derivatives (lines, points).
  int fixedLevel = 0;
};

// ---- Small helpers ----------------------------------------------------------------

inline unsigned Mul255(unsigned a, unsigned b) {  // round(a * b / 255) for 0..255
  unsigned x = a * b + 128;
  return (x + (x >> 8)) >> 8;
}
inline unsigned Lerp255(unsigned a, unsigned b, unsigned f) {  // a + (b - a) * f / 255
  unsigned x = a * (255 - f) + b * f + 128;
  return (x + (x >> 8)) >> 8;
}
inline std::uint32_t Expand565(std::uint16_t c) {
  unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}
inline std::uint32_t Expand1555(std::uint16_t c) {
  unsigned r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
  return ((c & 0x8000) ? 0xFF000000u : 0u) | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
         ((b << 3) | (b >> 2));
}
inline std::uint32_t Expand4444(std::uint16_t c) {
  std::uint32_t v = c;
  std::uint32_t spread = (v & 0xF) | ((v & 0xF0) << 4) | ((v & 0xF00) << 8) | ((v & 0xF000) << 12);
  return spread | (spread << 4);
}
inline int ToFixed8(float v) {  // v * 256, kept to a range that converts safely
  constexpr float kLimit = 8388608.0f;
  v *= 256.0f;
  v = v > -kLimit ? (v < kLimit ? v : kLimit) : -kLimit;  // NaN goes to -kLimit
  return int(v);
}
// log2 to within 0.005: the exponent, and a quadratic for the mantissa.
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
inline std::uint32_t Lerp8888(std::uint32_t a, std::uint32_t b, unsigned f) {  // f 0..256
  std::uint32_t rb = ((a & 0x00FF00FFu) * (256 - f) + (b & 0x00FF00FFu) * f) >> 8;
  std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - f) + ((b >> 8) & 0x00FF00FFu) * f) >> 8;
  return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

// ---- Stage: depth test ------------------------------------------------------------

template <int Func>
inline bool Compare(unsigned z, unsigned stored) {
  if constexpr (Func == kCmpNever) return false;
  else if constexpr (Func == kCmpLess) return z < stored;
  else if constexpr (Func == kCmpEqual) return z == stored;
  else if constexpr (Func == kCmpLessEqual) return z <= stored;
  else if constexpr (Func == kCmpGreater) return z > stored;
  else if constexpr (Func == kCmpNotEqual) return z != stored;
  else if constexpr (Func == kCmpGreaterEqual) return z >= stored;
  else return true;
}

template <int Mode, int Func>
void DepthStage(const Ctx& c, Frag& f) {
  const std::uint16_t* stored = c.depth + std::size_t(f.y) * std::size_t(c.stride) + f.x;
  for (int i = 0, n = Count(f); i < n; ++i) {
    unsigned z;
    if constexpr (Mode == kDepthWBuffer) {
      int v = int(f.depth[i]) + int(std::int16_t(c.bias));
      z = unsigned(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v));
    } else {
      z = c.bias;
    }
    f.z[i] = std::uint16_t(z);
    f.alive[i] = Compare<Func>(z, stored[i]) ? 1 : 0;
  }
}

template <int Mode>
Stage PickDepth(int func) {
  switch (func) {
    case kCmpNever: return DepthStage<Mode, kCmpNever>;
    case kCmpLess: return DepthStage<Mode, kCmpLess>;
    case kCmpEqual: return DepthStage<Mode, kCmpEqual>;
    case kCmpLessEqual: return DepthStage<Mode, kCmpLessEqual>;
    case kCmpGreater: return DepthStage<Mode, kCmpGreater>;
    case kCmpNotEqual: return DepthStage<Mode, kCmpNotEqual>;
    case kCmpGreaterEqual: return DepthStage<Mode, kCmpGreaterEqual>;
    default: return DepthStage<Mode, kCmpAlways>;
  }
}

// ---- Stage: texel fetch -------------------------------------------------------------

enum TexelKind { kKindLut8, kKindSplit16, kKind565, kKind1555, kKind4444 };

template <int Kind>
inline std::uint32_t Texel(const std::uint8_t* base, const std::uint32_t* lut, unsigned index) {
  if constexpr (Kind == kKindLut8) {
    return lut[base[index]];
  } else {
    std::uint16_t v;
    std::memcpy(&v, base + std::size_t(index) * 2, 2);
    if constexpr (Kind == kKindSplit16) return (std::uint32_t(v >> 8) << 24) | (lut[v & 0xFF] & 0x00FFFFFFu);
    else if constexpr (Kind == kKind565) return Expand565(v);
    else if constexpr (Kind == kKind1555) return Expand1555(v);
    else return Expand4444(v);
  }
}

inline int Wrap(int v, int mask, int max) {  // wrap: mask = size - 1; clamp: mask = ~0
  v &= mask;
  return v < 0 ? 0 : (v > max ? max : v);
}

template <int Kind, bool Bilinear>
void FetchAt(const Ctx& c, Frag& f, int lod) {
  const Level& level = c.unit->levels[lod];
  const std::uint8_t* base = c.memory + level.offset;
  const float scale = level.scale;
  const int shift = level.widthShift;
  const int maskS = c.maskS | (level.width - 1);
  const int maskT = c.maskT | (level.height - 1);
  const int maxS = level.width - 1, maxT = level.height - 1;
  for (int i = 0, n = Count(f); i < n; ++i) {
    if constexpr (!Bilinear) {
      int u = ToFixed8(f.s[i] * scale) >> 8;
      int v = ToFixed8(f.t[i] * scale) >> 8;
      u = Wrap(u, maskS, maxS);
      v = Wrap(v, maskT, maxT);
      f.tex[i] = Texel<Kind>(base, c.lut, unsigned((v << shift) + u));
    } else if constexpr (Kind == kKind565) {
      // Filter 5:6:5 texels directly: each texel spread into one word with room
      // above every field (0x07E0F81F), weighted with 5-bit fractions, then folded
      // back and expanded once.
      int u = ToFixed8(f.s[i] * scale) - 128;
      int v = ToFixed8(f.t[i] * scale) - 128;
      const std::uint32_t fu = unsigned(u & 255) >> 3, fv = unsigned(v & 255) >> 3;
      int u0 = u >> 8, v0 = v >> 8;
      int u1 = Wrap(u0 + 1, maskS, maxS), v1 = Wrap(v0 + 1, maskT, maxT);
      u0 = Wrap(u0, maskS, maxS);
      v0 = Wrap(v0, maskT, maxT);
      const std::uint8_t* row0 = base + (std::size_t(v0) << shift) * 2;
      const std::uint8_t* row1 = base + (std::size_t(v1) << shift) * 2;
      auto spread = [](const std::uint8_t* p) {
        std::uint16_t c;
        std::memcpy(&c, p, 2);
        return (c | (std::uint32_t(c) << 16)) & 0x07E0F81Fu;
      };
      const std::uint32_t top = ((spread(row0 + u0 * 2) * (32 - fu) + spread(row0 + u1 * 2) * fu) >> 5) & 0x07E0F81Fu;
      const std::uint32_t bottom =
          ((spread(row1 + u0 * 2) * (32 - fu) + spread(row1 + u1 * 2) * fu) >> 5) & 0x07E0F81Fu;
      const std::uint32_t mixed = ((top * (32 - fv) + bottom * fv) >> 5) & 0x07E0F81Fu;
      f.tex[i] = Expand565(std::uint16_t(mixed | (mixed >> 16)));
    } else {
      int u = ToFixed8(f.s[i] * scale) - 128;
      int v = ToFixed8(f.t[i] * scale) - 128;
      unsigned fu = unsigned(u & 255), fv = unsigned(v & 255);
      int u0 = u >> 8, v0 = v >> 8;
      int u1 = Wrap(u0 + 1, maskS, maxS), v1 = Wrap(v0 + 1, maskT, maxT);
      u0 = Wrap(u0, maskS, maxS);
      v0 = Wrap(v0, maskT, maxT);
      std::uint32_t t00 = Texel<Kind>(base, c.lut, unsigned((v0 << shift) + u0));
      std::uint32_t t01 = Texel<Kind>(base, c.lut, unsigned((v0 << shift) + u1));
      std::uint32_t t10 = Texel<Kind>(base, c.lut, unsigned((v1 << shift) + u0));
      std::uint32_t t11 = Texel<Kind>(base, c.lut, unsigned((v1 << shift) + u1));
      f.tex[i] = Lerp8888(Lerp8888(t00, t01, fu), Lerp8888(t10, t11, fu), fv);
    }
  }
}

template <bool Bilinear>
Fetch PickFetch(int format) {
  switch (format) {
    case kTexRgb565: return FetchAt<kKind565, Bilinear>;
    case kTexArgb1555: return FetchAt<kKind1555, Bilinear>;
    case kTexArgb4444: return FetchAt<kKind4444, Bilinear>;
    case kTexArgb8332:
    case kTexAyiq8422:
    case kTexAlphaIntensity88:
    case kTexAlphaPalette88: return FetchAt<kKindSplit16, Bilinear>;
    default: return FetchAt<kKindLut8, Bilinear>;
  }
}

// ---- Stage: colour and alpha combine -------------------------------------------------

template <ColorForm CF, AlphaForm AF, bool Itrgb>
void CombineStage(const Ctx& c, Frag& f) {
  const std::uint32_t k = c.constant;
  const unsigned ka = k >> 24;
  for (int i = 0, n = Count(f); i < n; ++i) {
    const std::uint32_t t = f.tex[i];
    std::uint32_t local = f.iter[i];
    if constexpr (Itrgb) local = (t & 0x80000000u) ? k : local;  // texel alpha bit picks the constant
    unsigned r, g, b;
    if constexpr (CF == ColorForm::kZero) {
      r = g = b = 0;
    } else if constexpr (CF == ColorForm::kConstant) {
      r = (k >> 16) & 0xFF, g = (k >> 8) & 0xFF, b = k & 0xFF;
    } else if constexpr (CF == ColorForm::kIterated) {
      r = (local >> 16) & 0xFF, g = (local >> 8) & 0xFF, b = local & 0xFF;
    } else if constexpr (CF == ColorForm::kTexture) {
      r = (t >> 16) & 0xFF, g = (t >> 8) & 0xFF, b = t & 0xFF;
    } else {
      const std::uint32_t m = CF == ColorForm::kTextureTimesConstant ? k : local;
      r = Mul255((t >> 16) & 0xFF, (m >> 16) & 0xFF);
      g = Mul255((t >> 8) & 0xFF, (m >> 8) & 0xFF);
      b = Mul255(t & 0xFF, m & 0xFF);
    }
    unsigned a;
    const unsigned ta = t >> 24, ia = f.iter[i] >> 24;
    if constexpr (AF == AlphaForm::kZero) a = 0;
    else if constexpr (AF == AlphaForm::kConstant) a = ka;
    else if constexpr (AF == AlphaForm::kIterated) a = ia;
    else if constexpr (AF == AlphaForm::kTexture) a = ta;
    else if constexpr (AF == AlphaForm::kTextureTimesOneMinusConstant) a = Mul255(ta, 255 - ka);
    else if constexpr (AF == AlphaForm::kTextureTimesConstant) a = Mul255(ta, ka);
    else a = Mul255(ta, ia);
    f.out[i] = (a << 24) | (r << 16) | (g << 8) | b;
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

// ---- Stage: blend and write -------------------------------------------------------

template <bool DepthWrite>
void WriteOpaque(const Ctx& c, Frag& f) {
  std::size_t row = std::size_t(f.y) * std::size_t(c.stride) + f.x;
  std::uint16_t* dst = c.color + row;
  std::uint16_t* zb = c.depth + row;
  for (int i = 0, n = Count(f); i < n; ++i) {
    std::uint16_t v = To565(f.out[i]);
    dst[i] = f.alive[i] ? v : dst[i];
    if constexpr (DepthWrite) zb[i] = f.alive[i] ? f.z[i] : zb[i];
  }
}

template <bool DepthWrite>
void WriteAlpha(const Ctx& c, Frag& f) {
  std::size_t row = std::size_t(f.y) * std::size_t(c.stride) + f.x;
  std::uint16_t* dst = c.color + row;
  std::uint16_t* zb = c.depth + row;
  for (int i = 0, n = Count(f); i < n; ++i) {
    std::uint32_t s = f.out[i], d = Expand565(dst[i]);
    unsigned a = s >> 24;
    std::uint32_t v = (Lerp255((d >> 16) & 0xFF, (s >> 16) & 0xFF, a) << 16) |
                      (Lerp255((d >> 8) & 0xFF, (s >> 8) & 0xFF, a) << 8) | Lerp255(d & 0xFF, s & 0xFF, a);
    dst[i] = f.alive[i] ? To565(v) : dst[i];
    if constexpr (DepthWrite) zb[i] = f.alive[i] ? f.z[i] : zb[i];
  }
}

// Any other pair of factors (not used by the module's forms, kept general).
inline unsigned Factor(int factor, unsigned sc, unsigned dc, unsigned sa, bool forSource) {
  switch (factor) {
    case kBlendZero: return 0;
    case kBlendSrcAlpha: return sa;
    case kBlendSrcColor: return forSource ? dc : sc;  // the source factor uses the other colour
    case kBlendDstAlpha: return 255;                   // no destination alpha: taken as one
    case kBlendOne: return 255;
    case kBlendOneMinusSrcAlpha: return 255 - sa;
    case kBlendOneMinusSrcColor: return 255 - (forSource ? dc : sc);
    default: return 0;  // one minus destination alpha
  }
}
template <bool DepthWrite>
void WriteGeneral(const Ctx& c, Frag& f) {
  std::size_t row = std::size_t(f.y) * std::size_t(c.stride) + f.x;
  std::uint16_t* dst = c.color + row;
  std::uint16_t* zb = c.depth + row;
  for (int i = 0, n = Count(f); i < n; ++i) {
    std::uint32_t s = f.out[i], d = Expand565(dst[i]);
    unsigned sa = s >> 24, v[3];
    for (int ch = 0; ch < 3; ++ch) {
      unsigned sc = (s >> (16 - 8 * ch)) & 0xFF, dc = (d >> (16 - 8 * ch)) & 0xFF;
      unsigned sum = Mul255(sc, Factor(c.blendSrc, sc, dc, sa, true)) + Mul255(dc, Factor(c.blendDst, sc, dc, sa, false));
      v[ch] = sum > 255 ? 255 : sum;
    }
    std::uint32_t out = (v[0] << 16) | (v[1] << 8) | v[2];
    dst[i] = f.alive[i] ? To565(out) : dst[i];
    if constexpr (DepthWrite) zb[i] = f.alive[i] ? f.z[i] : zb[i];
  }
}

// ---- Chunk driver --------------------------------------------------------------------

inline float Plane(const double p[3], double x, double y) { return float(p[0] + p[1] * x + p[2] * y); }

// Runs the stages over one chunk. With `derivatives` the texture level comes from
// the s/t derivatives at the chunk's centre, else it is the largest level.
void RunChunk(const Ctx& c, Frag& f, bool derivatives) {
  const double cy = f.y + 0.5, cx0 = f.x + 0.5;
  if (c.needW) {
    const float o0 = Plane(c.oow, cx0, cy), od = float(c.oow[1]);
    for (int i = 0, n = Count(f); i < n; ++i) {
      float o = o0 + od * float(i);
      o = o > 1e-30f ? o : 1e-30f;
      f.w[i] = 1.0f / o;
    }
    for (int i = 0, n = Count(f); i < n; ++i) {
      float w = f.w[i];
      std::uint32_t bits;
      std::memcpy(&bits, &w, 4);
      // Rounded to the nearest 12-bit mantissa step, so that 1 / (1 / w) of a w on a
      // step gives that step back although the reciprocals were rounded twice.
      int v = int(bits - 0x3F800000u + 0x400u) >> 11;
      v = w < 1.0f ? 0 : v;
      f.depth[i] = std::uint16_t(v > 0xFFFF ? 0xFFFF : v);
    }
  }
  if (c.depthStage) {
    c.depthStage(c, f);
  } else {
    for (int i = 0, n = Count(f); i < n; ++i) f.alive[i] = 1;
  }
  if (c.needTexture) {
    const float s0 = Plane(c.sow, cx0, cy), sd = float(c.sow[1]);
    const float t0 = Plane(c.tow, cx0, cy), td = float(c.tow[1]);
    for (int i = 0, n = Count(f); i < n; ++i) {
      f.s[i] = (s0 + sd * float(i)) * f.w[i];
      f.t[i] = (t0 + td * float(i)) * f.w[i];
    }
    const TexUnit& u = *c.unit;
    int level = c.fixedLevel;
    bool magnify = true;
    if (derivatives) {
      const double mx = f.x + 0.5 + 0.5 * (f.n - 1);
      const double oow = std::max(c.oow[0] + c.oow[1] * mx + c.oow[2] * cy, 1e-30);
      const double w = 1.0 / oow;
      const double s = (c.sow[0] + c.sow[1] * mx + c.sow[2] * cy) * w;
      const double t = (c.tow[0] + c.tow[1] * mx + c.tow[2] * cy) * w;
      const double dsdx = w * (c.sow[1] - s * c.oow[1]), dtdx = w * (c.tow[1] - t * c.oow[1]);
      const double dsdy = w * (c.sow[2] - s * c.oow[2]), dtdy = w * (c.tow[2] - t * c.oow[2]);
      const float rho2 = float(std::max(dsdx * dsdx + dtdx * dtdx, dsdy * dsdy + dtdy * dtdy));
      double lod = rho2 > 1e-30f && rho2 < 1e30f ? 0.5 * FastLog2(rho2) + u.lodBias : -100.0;
      magnify = lod < double(u.largeLod);
      if (u.mipMode != kMipMapDisable) {
        double nearest = std::floor(lod + 0.5);
        level = int(std::clamp(nearest, double(u.largeLod), double(u.smallLod)));
      }
    }
    (magnify ? c.fetchMag : c.fetchMin)(c, f, level);
  } else {
    for (int i = 0, n = Count(f); i < n; ++i) f.tex[i] = 0;
  }
  if (c.needIterated) {
    int start[4], step[4];
    for (int ch = 0; ch < 4; ++ch) {
      double v = c.rgba[ch][0] + c.rgba[ch][1] * cx0 + c.rgba[ch][2] * cy;
      v = std::clamp(v, -1024.0, 1024.0);
      start[ch] = int(v * 65536.0);
      step[ch] = int(std::clamp(c.rgba[ch][1], -1024.0, 1024.0) * 65536.0);
    }
    for (int i = 0, n = Count(f); i < n; ++i) f.iter[i] = 0;
    for (int ch = 0; ch < 4; ++ch) {
      const int shift = ch == 3 ? 24 : 16 - 8 * ch;
      const int s0 = start[ch], sd = step[ch];
      for (int i = 0, n = Count(f); i < n; ++i) {
        int v = (s0 + sd * i) >> 16;
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        f.iter[i] |= std::uint32_t(v) << shift;
      }
    }
  }
  c.combine(c, f);
  if (c.chroma) {
    for (int i = 0, n = Count(f); i < n; ++i) f.alive[i] &= ((f.tex[i] ^ c.chromaKey) & 0x00FFFFFFu) != 0 ? 1 : 0;
  }
  if (c.fog) {
    const std::uint32_t fc = c.fogColor;
    for (int i = 0, n = Count(f); i < n; ++i) {
      unsigned k = c.fogLut[f.depth[i]];
      k += k >> 7;  // 0..256
      const std::uint32_t o = f.out[i];
      f.out[i] = (o & 0xFF000000u) | (Lerp8888(o, fc, k) & 0x00FFFFFFu);
    }
  }
  c.write(c, f);
}

// Builds the context for the modes now in force. False when nothing can be drawn.
bool Prepare(Ctx& c) {
  Device& b = B();
  const Pipeline& p = b.p;
  c.color = b.Target();
  if (!c.color) return false;
  c.depth = b.depth.data();
  c.stride = b.width;
  c.constant = p.constant;
  c.chromaKey = p.chromaKey;
  c.fogColor = p.fogColor;
  c.bias = p.depthBias;
  c.chroma = p.chroma;
  c.fog = p.fogMode == kFogWithTable;
  if (c.fog) {
    EnsureFogLut();
    c.fogLut = b.fogLut.data();
  }
  const bool writeDepth = p.depthMask && p.depthMode != kDepthDisable;
  if (p.depthMode == kDepthWBuffer) c.depthStage = PickDepth<kDepthWBuffer>(p.depthFunc);
  else if (p.depthMode == kDepthWBufferCompareToBias) c.depthStage = PickDepth<kDepthWBufferCompareToBias>(p.depthFunc);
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
    c.fetchMin = unit.minFilter == kFilterBilinear ? PickFetch<true>(unit.format) : PickFetch<false>(unit.format);
    c.fetchMag = unit.magFilter == kFilterBilinear ? PickFetch<true>(unit.format) : PickFetch<false>(unit.format);
    c.fixedLevel = unit.largeLod;
  }
  c.needW = c.depthStage || c.fog || c.needTexture;
  c.needIterated = p.color == ColorForm::kIterated || p.color == ColorForm::kTextureTimesIterated ||
                   p.alpha == AlphaForm::kIterated || p.alpha == AlphaForm::kTextureTimesIterated;
  // With no texture the texel is 0: lighting then always takes the iterated colour.
  c.combine = PickCombine(p.color, p.alpha, p.itrgbLighting && c.needTexture);
  if (p.blendSrc == kBlendOne && p.blendDst == kBlendZero) {
    c.write = writeDepth ? WriteOpaque<true> : WriteOpaque<false>;
  } else if (p.blendSrc == kBlendSrcAlpha && p.blendDst == kBlendOneMinusSrcAlpha) {
    c.write = writeDepth ? WriteAlpha<true> : WriteAlpha<false>;
  } else {
    c.blendSrc = p.blendSrc;
    c.blendDst = p.blendDst;
    c.write = writeDepth ? WriteGeneral<true> : WriteGeneral<false>;
  }
  return true;
}

// Fills plane p for attribute values v0..v2 at the three vertices.
void SetPlane(double p[3], const double x[3], const double y[3], double v0, double v1, double v2, double area) {
  double dx = ((v1 - v0) * (y[2] - y[0]) - (v2 - v0) * (y[1] - y[0])) / area;
  double dy = ((v2 - v0) * (x[1] - x[0]) - (v1 - v0) * (x[2] - x[0])) / area;
  p[1] = dx;
  p[2] = dy;
  p[0] = v0 - dx * x[0] - dy * y[0];
}

void SetConstantPlanes(Ctx& c, const Vertex& v) {
  auto flat = [](double p[3], double value) { p[0] = value, p[1] = 0, p[2] = 0; };
  flat(c.oow, v.oow);
  flat(c.sow, v.tmu[0].sow);
  flat(c.tow, v.tmu[0].tow);
  flat(c.rgba[0], v.r);
  flat(c.rgba[1], v.g);
  flat(c.rgba[2], v.b);
  flat(c.rgba[3], v.a);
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

void RefTriangle(const Vertex& a, const Vertex& bv, const Vertex& cv) {
  Device& board = B();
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

  Ctx c;
  if (!Prepare(c)) return;
  const Vertex* v[3] = {&a, &bv, &cv};
  SetPlane(c.oow, x, y, a.oow, bv.oow, cv.oow, area);
  SetPlane(c.sow, x, y, a.tmu[0].sow, bv.tmu[0].sow, cv.tmu[0].sow, area);
  SetPlane(c.tow, x, y, a.tmu[0].tow, bv.tmu[0].tow, cv.tmu[0].tow, area);
  SetPlane(c.rgba[0], x, y, a.r, bv.r, cv.r, area);
  SetPlane(c.rgba[1], x, y, a.g, bv.g, cv.g, area);
  SetPlane(c.rgba[2], x, y, a.b, bv.b, cv.b, area);
  SetPlane(c.rgba[3], x, y, a.a, bv.a, cv.a, area);

  // Sort by y (then x) for the edges.
  int order[3] = {0, 1, 2};
  std::sort(order, order + 3, [&](int l, int r) { return y[l] < y[r] || (y[l] == y[r] && x[l] < x[r]); });
  const double x0 = v[order[0]]->x, y0 = v[order[0]]->y;
  const double x1 = v[order[1]]->x, y1 = v[order[1]]->y;
  const double x2 = v[order[2]]->x, y2 = v[order[2]]->y;
  Edge longEdge(x0, y0, x2, y2), upper(x0, y0, x1, y1), lower(x1, y1, x2, y2);
  // Which side the long edge is on: the middle vertex left or right of it.
  const bool longOnLeft = (x1 - longEdge.At(y1)) > 0;

  int rowBegin = int(std::max(std::ceil(y0 - 0.5), double(p.clipMinY)));
  int rowEnd = int(std::min(std::ceil(y2 - 0.5), double(p.clipMaxY)));
  Frag f;
  for (int row = rowBegin; row < rowEnd; ++row) {
    const double cy = row + 0.5;
    const double xl0 = longEdge.At(cy);
    const double xs0 = cy < y1 ? upper.At(cy) : lower.At(cy);
    const double left = longOnLeft ? xl0 : xs0, right = longOnLeft ? xs0 : xl0;
    int xb = int(std::max(std::ceil(left - 0.5), double(p.clipMinX)));
    int xe = int(std::min(std::ceil(right - 0.5), double(p.clipMaxX)));
    f.y = row;
    for (int xs = xb; xs < xe; xs += kChunk) {
      f.x = xs;
      f.n = std::min(kChunk, xe - xs);
      RunChunk(c, f, true);
    }
  }
}

void RasterPoint(const Vertex& v) {
  const Pipeline& p = B().p;
  double fx = std::floor(double(v.x)), fy = std::floor(double(v.y));
  if (fx < p.clipMinX || fx >= p.clipMaxX || fy < p.clipMinY || fy >= p.clipMaxY) return;
  Ctx c;
  if (!Prepare(c)) return;
  SetConstantPlanes(c, v);
  Frag f;
  f.x = int(fx);
  f.y = int(fy);
  f.n = 1;
  RunChunk(c, f, false);
}

void RasterLine(const Vertex& a, const Vertex& b) {
  const Pipeline& p = B().p;
  const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  if (std::fabs(ax) > 1e6 || std::fabs(ay) > 1e6 || std::fabs(bx) > 1e6 || std::fabs(by) > 1e6) return;
  // Pixels from the start pixel up to, not including, the end pixel along the major
  // axis; the minor coordinate is taken at each major pixel's centre.
  const bool xMajor = std::fabs(bx - ax) >= std::fabs(by - ay);
  const double m0 = std::floor(xMajor ? ax : ay), m1 = std::floor(xMajor ? bx : by);
  const double length = xMajor ? bx - ax : by - ay;
  if (m0 == m1) return;
  Ctx c;
  if (!Prepare(c)) return;
  const int step = m1 > m0 ? 1 : -1;
  const int count = int(std::fabs(m1 - m0));
  Frag f;
  f.n = 1;
  Vertex pv = a;
  for (int k = 0; k < count; ++k) {
    const double m = m0 + double(k * step);
    double t = (m + 0.5 - (xMajor ? ax : ay)) / length;
    t = std::clamp(t, 0.0, 1.0);
    const double minor = xMajor ? ay + (by - ay) * t : ax + (bx - ax) * t;
    const double px = xMajor ? m : std::floor(minor), py = xMajor ? std::floor(minor) : m;
    if (px < p.clipMinX || px >= p.clipMaxX || py < p.clipMinY || py >= p.clipMaxY) continue;
    auto mix = [t](float u, float w) { return float(u + (w - u) * t); };
    pv.r = mix(a.r, b.r), pv.g = mix(a.g, b.g), pv.b = mix(a.b, b.b), pv.a = mix(a.a, b.a);
    pv.oow = mix(a.oow, b.oow);
    pv.tmu[0].sow = mix(a.tmu[0].sow, b.tmu[0].sow);
    pv.tmu[0].tow = mix(a.tmu[0].tow, b.tmu[0].tow);
    SetConstantPlanes(c, pv);
    f.x = int(px);
    f.y = int(py);
    RunChunk(c, f, false);
  }
}

}  // namespace plat::Glide::detail
