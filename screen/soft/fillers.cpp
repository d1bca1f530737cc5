#include "screen/soft/fillers.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "screen/core/draw/draw_state.h"
#include "screen/soft/palette_tables.h"
#include "screen/soft/pictures.h"
#include "screen/soft/rasteriser.h"
#include "screen/soft/spans/spans.h"

bool g_perspectiveOn = true;

namespace {

// Span work areas of the span path.
std::uint32_t g_spanColours[kSpanMax];
float g_spanDepths[kSpanMax];
std::uint8_t g_spanMask[kSpanMax];

constexpr float kMaxCoordinate = 262144.0f;  // keeps every fixed-point position well inside 32 bits

std::int32_t ToFixedX(float x) { return std::int32_t((std::clamp(x, -kMaxCoordinate, kMaxCoordinate) + 0.5f) * 2048.0f); }
std::int32_t ToFixedY(float y) { return std::int32_t((std::clamp(y, -kMaxCoordinate, kMaxCoordinate) - 0.5f) * 2048.0f); }

// Truncation toward zero of values that may be far out of range (garbage texture
// coordinates): those give 0 instead of undefined behaviour.
std::int64_t Trunc64(double v) { return (v > -4.0e18 && v < 4.0e18) ? std::int64_t(v) : 0; }

struct Edge {
  std::int64_t x = 0, step = 0;
};

Edge MakeEdge(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t firstRowY) {
  Edge e;
  const double slope = double(x1 - x0) / double(y1 - y0);
  e.x = x0 + Trunc64(slope * double(firstRowY - y0));
  e.step = Trunc64(slope * 2048.0);
  return e;
}

// A linear attribute over the screen: value = base + dx * x + dy * y.
struct Plane {
  double dx = 0, dy = 0, base = 0;
  double At(double x, double y) const { return base + dx * x + dy * y; }
};

struct Triangle {
  const RasterVertexEntry* v[3];  // top, middle, bottom
  double area = 0;
  Plane MakePlane(float at, float am, float ab) const {
    const RasterVertexEntry &t = *v[0], &m = *v[1], &b = *v[2];
    Plane p;
    p.dx = (double(ab - at) * (m.y - t.y) - double(am - at) * (b.y - t.y)) / area;
    p.dy = (double(am - at) * (b.x - t.x) - double(ab - at) * (m.x - t.x)) / area;
    p.base = at - p.dx * t.x - p.dy * t.y;
    return p;
  }
};

// The common set-up: the triangle's edges as the edge walk steps them and the
// rows from..to - 1 of it that lie in the clip rectangle. False when the
// triangle is dropped (area between -1 and 1, or no row).
bool PrepareScan(int a, int b, int c, Triangle& tri, TriangleEdges& edges, int& from, int& to) {
  const RasterVertexEntry* v[3] = {&g_raster.vertices[a], &g_raster.vertices[b], &g_raster.vertices[c]};
  // Order by y, top first; equal y keep their given order.
  if (v[1]->y < v[0]->y) std::swap(v[0], v[1]);
  if (v[2]->y < v[1]->y) {
    std::swap(v[1], v[2]);
    if (v[1]->y < v[0]->y) std::swap(v[0], v[1]);
  }
  const RasterVertexEntry &t = *v[0], &m = *v[1], &bo = *v[2];
  const double area = double(m.y - t.y) * (bo.x - t.x) - double(m.x - t.x) * (bo.y - t.y);
  if (!(area <= -1.0 || area >= 1.0)) return false;
  tri.v[0] = v[0];
  tri.v[1] = v[1];
  tri.v[2] = v[2];
  tri.area = area;

  const std::int32_t xt = ToFixedX(t.x), yt = ToFixedY(t.y);
  const std::int32_t xm = ToFixedX(m.x), ym = ToFixedY(m.y);
  const std::int32_t xb = ToFixedX(bo.x), yb = ToFixedY(bo.y);
  const std::int32_t firstY = (yt + 2047) & ~2047;
  const int rows = (yb - firstY + 2047) >> 11;
  if (rows < 1) return false;
  const int upperRows = std::clamp((ym - firstY + 2047) >> 11, 0, rows);
  const std::int32_t lowerY = (ym + 2047) & ~2047;
  const int lowerRows = (yb - lowerY + 2047) >> 11;

  const Edge longEdge = MakeEdge(xt, yt, xb, yb, firstY);
  const Edge upper = upperRows > 0 ? MakeEdge(xt, yt, xm, ym, firstY) : Edge{};
  const Edge lower = lowerRows > 0 ? MakeEdge(xm, ym, xb, yb, lowerY) : Edge{};
  edges.longX = longEdge.x, edges.longStep = longEdge.step;
  edges.upperX = upper.x, edges.upperStep = upper.step;
  edges.lowerX = lower.x, edges.lowerStep = lower.step;
  edges.upperRows = upperRows;
  edges.longIsLeft = area < 0;
  edges.firstRow = firstY >> 11;
  edges.x0 = g_depthBuffer.x0, edges.x1 = g_depthBuffer.x1;
  from = std::max(0, g_depthBuffer.y0 - edges.firstRow);
  to = std::min(rows, g_depthBuffer.y1 - edges.firstRow + 1);
  return true;
}

// The common set-up and edge walk: calls span(row, firstColumn, lastColumn) for
// every row's run of covered pixels, cut to the clip rectangle. False when the
// triangle is dropped (area between -1 and 1, or no row).
template <typename Span>
bool ScanTriangle(int a, int b, int c, Triangle& tri, Span&& span) {
  TriangleEdges e;
  int from, to;
  if (!PrepareScan(a, b, c, tri, e, from, to)) return false;
  if (from >= to) return true;
  std::int64_t longX = e.longX + e.longStep * from;
  std::int64_t upperX = e.upperX + e.upperStep * std::min(from, e.upperRows);
  std::int64_t lowerX = e.lowerX + e.lowerStep * std::max(0, from - e.upperRows);
  for (int i = from; i < to; ++i) {
    const std::int64_t shortX = i < e.upperRows ? upperX : lowerX;
    const std::int64_t xl = e.longIsLeft ? longX : shortX;
    const std::int64_t xr = e.longIsLeft ? shortX : longX;
    std::int64_t c0 = (xl - 1) >> 11;
    std::int64_t c1 = ((xr - 1) >> 11) - 1;
    c0 = std::max<std::int64_t>(c0, e.x0);
    c1 = std::min<std::int64_t>(c1, e.x1);
    if (c1 >= c0) span(e.firstRow + i, int(c0), int(c1));
    longX += e.longStep;
    if (i < e.upperRows)
      upperX += e.upperStep;
    else
      lowerX += e.lowerStep;
  }
  return true;
}

// The active texture's picture, or null.
const TextureLevel* ActiveLevel() {
  const TextureObject* object = g_raster.activeTexture;
  if (!object || !object->complete || !object->level || !object->level->pixels) return nullptr;
  const TextureLevel* level = object->level;
  if (level->width < 1 || level->height < 1) return nullptr;
  return level;
}

// Affine texture stepping: 11 fraction bits, wrapping by masks. Carried as
// unsigned words, whose wrap-around keeps the low bits the masks read.
struct AffineTexture {
  const std::uint8_t* pixels;
  std::uint32_t maskS, maskT;
  int log2W;
  Plane s, t;
  double scaleS, scaleT;
  std::uint32_t stepS, stepT;

  AffineTexture(const TextureLevel& level, const Triangle& tri) {
    pixels = level.pixels;
    maskS = std::uint32_t(level.width - 1);
    maskT = std::uint32_t(level.height - 1);
    log2W = level.log2Width;
    s = tri.MakePlane(tri.v[0]->s, tri.v[1]->s, tri.v[2]->s);
    t = tri.MakePlane(tri.v[0]->t, tri.v[1]->t, tri.v[2]->t);
    scaleS = double(level.width) * 2048.0;
    scaleT = double(level.height) * 2048.0;
    remS = Remainder(scaleS);
    remT = Remainder(scaleT);
    stepS = std::uint32_t(Trunc64(std::clamp(s.dx * scaleS, -2.0e9, 2.0e9)));
    stepT = std::uint32_t(Trunc64(std::clamp(t.dx * scaleT, -2.0e9, 2.0e9)));
  }
  // Start values at a pixel centre, half a texel high so that truncation picks the
  // nearest texel.
  void Start(double px, double py, std::uint32_t& S, std::uint32_t& T) const {
    S = StartOf(s.At(px, py) * scaleS, remS);
    T = StartOf(t.At(px, py) * scaleT, remT);
  }
  // fmod(x, m). For a power of two m the quotient (x times 1 / m, exact, and rounded
  // as x / m is), its whole part and their product are exact, and so is the
  // difference: the same value as fmod's (NaN for NaN and infinities too), without
  // its call or a division.
  struct Remainder {
    double m = 1, inverse = 1;
    bool powerOfTwo = true;
    bool dividesWord = true;  // a power of two up to 2^32
    explicit Remainder(double modulus) : m(modulus) {
      const std::uint64_t whole = m >= 1.0 && m < 1e18 ? std::uint64_t(m) : 0;
      powerOfTwo = whole != 0 && double(whole) == m && (whole & (whole - 1)) == 0;
      dividesWord = powerOfTwo && whole <= (std::uint64_t(1) << 32);
      inverse = 1.0 / m;
    }
    double Of(double x) const { return powerOfTwo ? x - Whole(x * inverse) * m : std::fmod(x, m); }
    // std::trunc without its library call: below 2^52 the conversion through a
    // 64-bit integer is exact, beyond it every double is whole (and NaN or an
    // infinity stays as it is). A zero may lose its sign, which the difference
    // above and the truncation after it do not see.
    static double Whole(double v) {
      return v > -4503599627370496.0 && v < 4503599627370496.0 ? double(std::int64_t(v)) : v;
    }
  };
  // The start value of a position x (texture units times 2048), reduced modulo the
  // picture's size m: trunc(fmod(x, m)) + 1024. For a power of two m dividing 2^32
  // the reduction only changes bits from log2(m) up, which the texel look-up's mask
  // never reads (and the steps, added with wrap-around, never carry down into):
  // below 2^52 x is truncated as it is, one conversion instead of the remainder's
  // five operations, and the texels walked are the same.
  static std::uint32_t StartOf(double x, const Remainder& rem) {
    if (rem.dividesWord && x > -4503599627370496.0 && x < 4503599627370496.0)
      return std::uint32_t(std::int64_t(x)) + 1024u;
    return std::uint32_t(Trunc64(rem.Of(x))) + 1024u;
  }
  Remainder remS{1.0}, remT{1.0};
  std::uint8_t Texel(std::uint32_t S, std::uint32_t T) const {
    return pixels[(((T >> 11) & maskT) << log2W) + ((S >> 11) & maskS)];
  }
};

int FogRow(float depth) {
  const float d = std::clamp(depth * DetailDistanceScaleInverse, 1.0f, 1000.0f);
  return int(d) >> 4;
}

bool SurfaceReady() { return g_surfaceLock.locked && g_surfaceLock.desc.pixels; }
std::uint8_t* PixelRow(int row) { return g_surfaceLock.desc.pixels + std::size_t(row) * g_surfaceLock.desc.pitch; }
float* DepthRow(int row) { return g_depthBuffer.depth.data() + std::size_t(row) * g_depthBuffer.width; }

// How many pixels from (column, row) on lie both in the locked surface and in the
// depth buffer: what a span loop may read and write back unchanged past a run's end.
std::int32_t RoomFrom(int row, int column) {
  const plat::SurfaceDesc& d = g_surfaceLock.desc;
  const std::int64_t surface = std::int64_t(d.pitch) * d.height - (std::int64_t(row) * d.pitch + column);
  const std::int64_t depth = std::int64_t(g_depthBuffer.depth.size()) -
                             (std::int64_t(row) * g_depthBuffer.width + column);
  return std::int32_t(std::clamp<std::int64_t>(std::min(surface, depth), 0, INT32_MAX));
}

// The rows of one triangle gathered for the whole-triangle loops: the edge walk
// fills them, `planes` runs before the first row is kept, and `draw` takes them
// whenever the list is full and at the end.
constexpr int kTriangleRows = 1024;
std::int32_t g_rowLine[kTriangleRows + kRowsOfSlack], g_rowFirst[kTriangleRows + kRowsOfSlack],
    g_rowCount[kTriangleRows + kRowsOfSlack];

TriangleRows TriangleRowsOf(const TextureLevel& level) {
  TriangleRows rows{};
  rows.surface = g_surfaceLock.desc.pixels;
  rows.pitch = g_surfaceLock.desc.pitch;
  rows.depth = g_depthBuffer.depth.data();
  rows.depthPitch = g_depthBuffer.width;
  rows.line = g_rowLine, rows.first = g_rowFirst, rows.count = g_rowCount;
  rows.pixels = level.pixels;
  rows.width = level.width, rows.height = level.height, rows.log2W = level.log2Width;
  rows.owner = CurrentColorIndex;
  return rows;
}

SpanPlane SpanPlaneOf(const Plane& p) { return {p.dx, p.dy, p.base}; }

template <class Planes, class Draw>
void WalkRows(int a, int b, int c, Triangle& tri, TriangleRows& rows, RowsOfFn rowsOf, Planes planes, Draw draw) {
  TriangleEdges edges;
  int from, to;
  if (!PrepareScan(a, b, c, tri, edges, from, to)) return;
  for (int i = from; i < to; i += kTriangleRows) {
    rows.rows = rowsOf(edges, i, std::min(to, i + kTriangleRows), g_rowLine, g_rowFirst, g_rowCount);
    if (rows.rows == 0) continue;
    planes();
    draw();
  }
}

// Scans the triangle with its texture walked affinely: `row` gets each span's row
// and columns, the texture walk, its position and the depth (and depth step) at the
// span's first pixel centre.
template <class Row>
void AffineRows(const TextureLevel& level, int a, int b, int c, Row row) {
  Triangle tri;
  std::optional<AffineTexture> tex;
  Plane z;
  ScanTriangle(a, b, c, tri, [&](int y, int c0, int c1) {
    if (!tex) {
      tex.emplace(level, tri);
      z = tri.MakePlane(tri.v[0]->depth, tri.v[1]->depth, tri.v[2]->depth);
    }
    const double px = c0 + 0.5, py = y + 0.5;
    std::uint32_t S, T;
    tex->Start(px, py, S, T);
    row(y, c0, c1, *tex, S, T, float(z.At(px, py)), float(z.dx));
  });
}

// The affine walk with the depth test into the locked surface: `put` writes each
// texel that passes (not transparent, owner colour resolved) through the fog row of
// its span (its index into the fog tables) and answers whether its depth is stored.
template <class Put>
void ScanAffine(int a, int b, int c, Put put) {
  const TextureLevel* level = ActiveLevel();
  if (!level || !SurfaceReady()) return;
  AffineRows(*level, a, b, c,
             [&](int row, int c0, int c1, const AffineTexture& tex, std::uint32_t S, std::uint32_t T, float depth,
                 float dz) {
               const int fog = FogRow(depth);
               std::uint8_t* out = PixelRow(row);
               float* stored = DepthRow(row);
               for (int x = c0; x <= c1; ++x, S += tex.stepS, T += tex.stepT, depth += dz) {
                 if (!(depth < stored[x])) continue;
                 std::uint8_t texel = tex.Texel(S, T);
                 if (texel == kTexelTransparent) continue;
                 if (texel == kTexelOwnerColour) texel = CurrentColorIndex;
                 if (put(out[x], texel, fog)) stored[x] = depth;
               }
             });
}

}  // namespace

void ResetFillWorkAreas() {
  std::fill(std::begin(g_spanColours), std::end(g_spanColours), 0u);
  std::fill(std::begin(g_spanDepths), std::end(g_spanDepths), 0.0f);
  std::fill(std::begin(g_spanMask), std::end(g_spanMask), std::uint8_t(0));
}

void SelectTriangleFiller() {
  if (g_raster.renderMode != kGlRender || g_raster.activeFiller) return;
  const TextureObject* object = g_raster.activeTexture;
  if (!g_raster.texture2d || !object || !object->complete) {
    g_raster.activeFiller = FillFlatSpans;
    return;
  }
  if (object->minFilter != kGlNearest || object->magFilter != kGlNearest || object->wrapS != kGlRepeat ||
      object->wrapT != kGlRepeat || (g_raster.textureEnv != kGlModulate && g_raster.textureEnv != kGlReplace))
    return;  // no filler: triangles draw nothing
  const bool nicest = g_raster.perspectiveHint == kGlNicest;
  if (g_raster.fragmentFlags == kFragmentDepth) {
    g_raster.activeFiller = nicest ? FillDepthTextured : FillTexturedSpans;
    return;
  }
  if (nicest && g_raster.fog && g_raster.fogHint == kGlNicest && g_raster.depthTest)
    g_raster.activeFiller = FillDepthTextured;
  else
    g_raster.activeFiller = FillPlain;
}

void FillDepthTextured(int a, int b, int c, int d) {
  const RasterVertexEntry* v = g_raster.vertices;
  const float nearest = std::clamp(std::min({v[a].depth, v[b].depth, v[c].depth}), 1.0f, 1000.0f);
  LockSurface();
  if (!SurfaceReady()) return;
  if (nearest < 300.0f * DetailDistanceScale && g_perspectiveOn)
    FillPerspective(a, b, c, d);
  else
    FillAffine(a, b, c, d);
  UnlockSurface();
}

// Each pixel in FogTable[fog][ShadeTable[0][texel]], one look-up of FogShadeTable,
// by the span loop of the processor's instruction set.
void FillAffine(int a, int b, int c, int) {
  const TextureLevel* level = ActiveLevel();
  if (!level || !SurfaceReady()) return;
  if (const AffineTriangleFn whole = spans::CurrentAffineTriangle()) {
    AffineTriangle triangle{};
    triangle.rows = TriangleRowsOf(*level);
    triangle.start = [](const void* context, double px, double py, std::uint32_t* S, std::uint32_t* T) {
      static_cast<const AffineTexture*>(context)->Start(px, py, *S, *T);
    };
    triangle.fogShade = FogShadeTable;
    triangle.fogScale = DetailDistanceScaleInverse;
    Triangle tri;
    std::optional<AffineTexture> tex;
    WalkRows(a, b, c, tri, triangle.rows, spans::CurrentRowsOf(), [&] {
      if (tex) return;
      tex.emplace(*level, tri);
      const Plane z = tri.MakePlane(tri.v[0]->depth, tri.v[1]->depth, tri.v[2]->depth);
      triangle.s = SpanPlaneOf(tex->s), triangle.t = SpanPlaneOf(tex->t), triangle.z = SpanPlaneOf(z);
      triangle.scaleS = tex->scaleS, triangle.scaleT = tex->scaleT;
      triangle.quickStart = tex->remS.dividesWord && tex->remT.dividesWord;
      triangle.context = &*tex;
      triangle.stepS = tex->stepS, triangle.stepT = tex->stepT;
      triangle.stepDepth = float(z.dx);
    }, [&] { whole(triangle); });
    return;
  }
  const AffineSpanFn fill = spans::CurrentAffine();
  AffineSpan span{};
  span.pixels = level->pixels;
  span.owner = CurrentColorIndex;
  AffineRows(*level, a, b, c,
             [&](int row, int c0, int c1, const AffineTexture& tex, std::uint32_t S, std::uint32_t T, float depth,
                 float dz) {
               span.out = PixelRow(row) + c0;
               span.stored = DepthRow(row) + c0;
               span.colours = FogShadeTable[FogRow(depth)];
               span.s = S, span.t = T;
               span.stepS = tex.stepS, span.stepT = tex.stepT;
               span.maskS = tex.maskS, span.maskT = tex.maskT;
               span.log2W = tex.log2W;
               span.depth = depth, span.stepDepth = dz;
               span.count = c1 - c0 + 1;
               span.room = RoomFrom(row, c0);
               fill(span);
             });
}

void FillPerspective(int a, int b, int c, int d) {
  const TextureLevel* level = ActiveLevel();
  if (!level || !SurfaceReady()) return;
  if (const PerspectiveTriangleFn whole = spans::CurrentPerspectiveTriangle()) {
    PerspectiveTriangle triangle{};
    triangle.rows = TriangleRowsOf(*level);
    triangle.colours = ShadeTable[0];
    Triangle tri;
    bool planes = false;
    WalkRows(a, b, c, tri, triangle.rows, spans::CurrentRowsOf(), [&] {
      if (planes) return;
      const RasterVertexEntry &t = *tri.v[0], &m = *tri.v[1], &bo = *tri.v[2];
      const Plane sw = tri.MakePlane(t.s * t.invW, m.s * m.invW, bo.s * bo.invW);
      const Plane tw = tri.MakePlane(t.t * t.invW, m.t * m.invW, bo.t * bo.invW);
      const Plane iw = tri.MakePlane(t.invW, m.invW, bo.invW);
      const Plane z = tri.MakePlane(t.depth, m.depth, bo.depth);
      triangle.sw = SpanPlaneOf(sw), triangle.tw = SpanPlaneOf(tw), triangle.iw = SpanPlaneOf(iw);
      triangle.z = SpanPlaneOf(z);
      triangle.stepSw = float(sw.dx), triangle.stepTw = float(tw.dx), triangle.stepIw = float(iw.dx);
      triangle.stepDepth = float(z.dx);
      planes = true;
    }, [&] { whole(triangle); });
    return;
  }
  const PerspectiveSpanFn fill = spans::CurrentPerspective();
  PerspectiveSpan span{};
  span.pixels = level->pixels;
  span.colours = ShadeTable[0];
  span.width = float(level->width), span.height = float(level->height);
  span.maskS = level->width - 1, span.maskT = level->height - 1;
  span.log2W = level->log2Width;
  span.owner = CurrentColorIndex;
  Triangle tri;
  bool planes = false;
  Plane sw, tw, iw, z;
  ScanTriangle(a, b, c, tri, [&](int row, int c0, int c1) {
    if (!planes) {
      const RasterVertexEntry &t = *tri.v[0], &m = *tri.v[1], &bo = *tri.v[2];
      sw = tri.MakePlane(t.s * t.invW, m.s * m.invW, bo.s * bo.invW);
      tw = tri.MakePlane(t.t * t.invW, m.t * m.invW, bo.t * bo.invW);
      iw = tri.MakePlane(t.invW, m.invW, bo.invW);
      z = tri.MakePlane(t.depth, m.depth, bo.depth);
      span.stepSw = float(sw.dx), span.stepTw = float(tw.dx), span.stepIw = float(iw.dx);
      span.stepDepth = float(z.dx);
      planes = true;
    }
    const double px = c0 + 0.5, py = row + 0.5;
    span.sw = float(sw.At(px, py)), span.tw = float(tw.At(px, py)), span.iw = float(iw.At(px, py));
    span.depth = float(z.At(px, py));
    span.out = PixelRow(row) + c0;
    span.stored = DepthRow(row) + c0;
    span.count = c1 - c0 + 1;
    span.room = RoomFrom(row, c0);
    fill(span);
  });
  (void)d;
}

// Blends over what is there and leaves the depth buffer as it is.
void FillTranslucent(int a, int b, int c, int) {
  const std::uint8_t* constant = BlendTable[g_raster.constantIndex];
  ScanAffine(a, b, c, [constant](std::uint8_t& px, std::uint8_t texel, int fog) {
    px = FogTable[fog][BlendTable[px][constant[texel]]];
    return false;
  });
}

void FillPlain(int a, int b, int c, int d) {
  const TextureLevel* level = ActiveLevel();
  if (!level) return;
  LockSurface();
  if (!SurfaceReady()) return;
  Triangle tri;
  std::optional<AffineTexture> tex;
  ScanTriangle(a, b, c, tri, [&](int row, int c0, int c1) {
    if (!tex) tex.emplace(*level, tri);
    std::uint32_t S, T;
    tex->Start(c0 + 0.5, row + 0.5, S, T);
    std::uint8_t* out = PixelRow(row);
    for (int x = c0; x <= c1; ++x, S += tex->stepS, T += tex->stepT) {
      std::uint8_t texel = tex->Texel(S, T);
      if (texel == kTexelTransparent) continue;
      if (texel == kTexelOwnerColour) texel = CurrentColorIndex;
      out[x] = texel;
    }
  });
  UnlockSurface();
  (void)d;
}

void FillFlatSpans(int a, int b, int c, int d) {
  const std::uint8_t colour = CurrentColorIndex;
  Triangle tri;
  bool planes = false;
  Plane z;
  ScanTriangle(a, b, c, tri, [&](int row, int c0, int c1) {
    if (!planes) {
      z = tri.MakePlane(tri.v[0]->depth, tri.v[1]->depth, tri.v[2]->depth);
      planes = true;
    }
    const float dz = float(z.dx);
    float depth = float(z.At(c0 + 0.5, row + 0.5));
    for (int x = c0; x <= c1; x += kSpanMax) {
      const int n = std::min(kSpanMax, c1 - x + 1);
      for (int i = 0; i < n; ++i, depth += dz) {
        g_spanColours[i] = colour;
        g_spanDepths[i] = depth;
      }
      SpanOutput(n, x, row, g_spanDepths, g_spanColours, kGlPolygon);
    }
  });
  (void)d;
}

void FillTexturedSpans(int a, int b, int c, int) {
  const TextureLevel* level = ActiveLevel();
  if (!level) return;
  AffineRows(*level, a, b, c,
             [](int row, int c0, int c1, const AffineTexture& tex, std::uint32_t S, std::uint32_t T, float depth,
                float dz) {
               for (int x = c0; x <= c1; x += kSpanMax) {
                 const int n = std::min(kSpanMax, c1 - x + 1);
                 for (int i = 0; i < n; ++i, S += tex.stepS, T += tex.stepT, depth += dz) {
                   g_spanColours[i] = tex.Texel(S, T);  // the owner colour is not put in on this path
                   g_spanDepths[i] = depth;
                 }
                 SpanOutput(n, x, row, g_spanDepths, g_spanColours, kGlPolygon);
               }
             });
}

void DrawQuadPlain(const QuadVertex vertices[4]) {
  for (int i = 0; i < 4; ++i)
    g_raster.vertices[i] = {vertices[i].x, vertices[i].y, vertices[i].depth, vertices[i].s, vertices[i].t, 1.0f};
  FillPlain(0, 1, 2, 2);
  FillPlain(0, 2, 3, 3);
}

void SpanOutput(int count, int x, int y, const float* depths, std::uint32_t* colours, int primitive) {
  if (count <= 0) return;
  std::fill_n(g_spanMask, count, std::uint8_t(1));
  if (g_raster.fog && (g_raster.fogHint == kGlNicest || primitive == kGlNoPrimitive)) FogSpan(count, depths, colours);
  if (g_raster.depthTest && DepthTestSpan(count, x, y, depths, g_spanMask) == 0) return;
  WriteSpan(count, x, y, colours, g_spanMask);
}

void FogSpan(int count, const float* depths, std::uint32_t* colours) {
  for (int i = 0; i < count; ++i) {
    const int row = int(std::clamp(depths[i], 1.0f, 1000.0f)) >> 4;
    colours[i] = FogTable[row][colours[i] & 255];
  }
}

int DepthTestSpan(int count, int x, int y, const float* depths, std::uint8_t* mask) {
  if (y < 0 || y >= g_depthBuffer.height || x < 0 || x + count > g_depthBuffer.width) return 0;
  float* stored = DepthRow(y) + x;
  int passed = 0;
  for (int i = 0; i < count; ++i) {
    if (!mask[i]) continue;
    if (depths[i] < stored[i]) {
      stored[i] = depths[i];
      ++passed;
    } else {
      mask[i] = 0;
    }
  }
  return passed;
}

void WriteSpan(int count, int x, int y, const std::uint32_t* colours, const std::uint8_t* mask) {
  LockSurface();
  if (SurfaceReady() && y >= 0 && y < g_surfaceLock.desc.height && x >= 0 && x + count <= g_surfaceLock.desc.width) {
    std::uint8_t* out = PixelRow(y) + x;
    for (int i = 0; i < count; ++i)
      if (mask[i] && colours[i] != kTexelTransparent) out[i] = std::uint8_t(colours[i]);
  }
  UnlockSurface();
}
