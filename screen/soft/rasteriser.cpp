/*
 * Collects vertices between RasterBegin and RasterEnd and turns them into filled triangles or line
 * points on an 8-bit surface. State setters only record values and dirty bits; the next
 * RasterBegin derives the fragment flags, active texture and triangle filler from them. Lines pass
 * through a point queue that is written to the locked surface in batches. The same globals hold
 * the display, which is opened by CreateDirectDraw or replaced by a bare surface in
 * RasterUseSurface, and PresentFrame copies the finished frame out and resets the depth buffer.
 */
#include "screen/soft/rasteriser.h"

#include <algorithm>
#include <cmath>

#include "screen/core/draw/draw_state.h"
#include "screen/soft/fillers.h"
#include "screen/soft/palette_tables.h"
#include "screen/soft/pictures.h"

SoftDisplay g_display;
SurfaceLockState g_surfaceLock;
DepthBuffer g_depthBuffer;
Rasteriser g_raster;
TextureObject g_defaultTextureObject;
bool g_lowResolution = false;
DisplayOverlayHooks g_overlayHooks;

namespace {

// Leaves no primitive open, so a RasterEnd without a RasterBegin is reported as an error.
void ClearPrimitiveState() {
  g_raster.count = g_raster.start = 0;
  g_raster.pointCount = 0;
  g_raster.primitive = kGlNoPrimitive;
}

void ComputeFragmentFlags() {
  g_raster.fragmentFlags = (g_raster.depthTest ? kFragmentDepth : 0) | (g_raster.fog ? kFragmentFog : 0);
}

void UpdateActiveTexture() { g_raster.activeTexture = g_raster.texture2d ? g_raster.texture : nullptr; }

// Repeats the call for as long as the surface reports that it is still drawing, with no limit on
// attempts; any other result, failures included, ends the loop.
template <typename Call>
Result Retry(Call call) {
  Result r;
  do r = call();
  while (r == plat::kSurfaceStillDrawing);
  return r;
}

// Cuts along the q2-q4 diagonal, so both halves share that edge and keep the quad's winding.
void SplitQuad(int q1, int q2, int q3, int q4) {
  g_raster.activeFiller(q1, q2, q4, q4);
  g_raster.activeFiller(q2, q3, q4, q4);
}

// Only complete groups are drawn: 7 vertices in triangle mode give two triangles and the last
// vertex is dropped. Triangles and quads are skipped while no filler is selected, whereas lines
// need none and use CurrentColorIndex.
void FlushPrimitive() {
  const RasterVertexEntry* v = g_raster.vertices;
  const int n = g_raster.count;
  switch (g_raster.primitive) {
    case kGlLines:
      for (int i = g_raster.start; i + 1 < n; i += 2) RasterLine(i, i + 1);
      break;
    case kGlTriangles:
      for (int i = g_raster.start; i + 2 < n; i += 3)
        if (CullTriangle(v[i], v[i + 1], v[i + 2]) && g_raster.activeFiller)
          g_raster.activeFiller(i, i + 1, i + 2, i + 2);
      break;
    case kGlQuads:
      for (int i = g_raster.start; i + 3 < n; i += 4)
        if (CullQuad(v[i], v[i + 1], v[i + 2], v[i + 3]) && g_raster.activeFiller) SplitQuad(i, i + 1, i + 2, i + 3);
      break;
    default:  // polygons are not drawn
      break;
  }
  g_raster.count = g_raster.start = 0;  // EndPrimitive
}

}  // namespace

void ResetRasterState() {
  g_raster.cullFace = g_raster.fog = g_raster.depthTest = g_raster.texture2d = g_raster.polygonOffsetFill = false;
  g_raster.perspectiveHint = g_raster.fogHint = kGlDontCare;
  g_raster.depthFunc = kGlLess;
  g_raster.cullFaceMode = kGlBack;
  g_raster.frontFace = kGlCcw;
  g_raster.textureEnv = kGlModulate;
  g_raster.renderMode = kGlRender;
  g_raster.s = g_raster.t = 0;
  g_raster.invW = 1;
  g_defaultTextureObject = TextureObject{};
  g_raster.texture = &g_defaultTextureObject;
  g_raster.constantIndex = 0;
  std::fill(std::begin(g_raster.fogColor), std::end(g_raster.fogColor), 0.0f);
  g_raster.error = 0;
  // All four dirty bits are set, so the next RasterBegin rebuilds the derived values cleared
  // below.
  g_raster.dirty = 15;
  g_raster.fragmentFlags = 0;
  g_raster.activeTexture = nullptr;
  g_raster.facingFlags = 0;
  g_raster.activeFiller = nullptr;
  ClearPrimitiveState();
}

// Reads the size from g_display, which must be set beforehand. The clip limits are inclusive: 640
// x 480 gives x1 = 639 and y1 = 479.
void InitRasteriser() {
  g_depthBuffer.width = g_display.width;
  g_depthBuffer.height = g_display.height;
  g_depthBuffer.depth.assign(std::size_t(g_display.width) * std::size_t(g_display.height), kDepthFar);
  g_depthBuffer.x0 = 0;
  g_depthBuffer.x1 = g_display.width - 1;
  g_depthBuffer.y0 = 0;
  g_depthBuffer.y1 = g_display.height - 1;
  ResetRasterState();
}

// The steps depend on each other: the mode comes before the surfaces, and the size before
// InitRasteriser. An early failure return leaves the objects made so far in place with `open`
// still false; the next call sees directDraw and tears them down first.
Result CreateDirectDraw(const plat::Presenter& window, int width, int height) {
  if (g_display.open || g_display.directDraw) DestroyDirectDraw();
  ClearPrimitiveState();
  ResetFillWorkAreas();

  g_display.directDraw = std::make_unique<plat::Display>(window);
  if (Result r = g_display.directDraw->SetDisplayMode(width, height, 8); Failed(r)) return r;
  g_display.primary = g_display.directDraw->CreatePrimary();
  if (!g_display.primary) return kResultFail;
  // A plain pointer that g_display does not own; DestroyDirectDraw sets it to null together with
  // releasing the primary surface.
  g_display.backBuffer = g_display.primary->backBuffer();
  g_display.drawing = g_display.directDraw->CreateSurface(width, height);
  if (!g_display.drawing) return kResultOutOfMemory;

  g_display.palette = LoadBitmapPalette(g_display.directDraw.get(), kBackgroundPicture);
  if (g_display.palette) g_display.primary->SetPalette(g_display.palette);
  g_display.background = LoadPictureGdi(g_display.directDraw.get(), kBackgroundPicture, 0, 0);
  // Without the background picture there is no display palette to draw with: the
  // screen does not open, and the caller says so.
  if (!g_display.background || !g_display.palette) {
    DestroyDirectDraw();
    return kResultFail;
  }
  g_display.background->SetPalette(g_display.palette);
  g_display.width = width;
  g_display.height = height;

  InitRasteriser();
  ShadeTables();
  // Must follow InitRasteriser, whose state reset turns this capability off.
  RasterEnable(kGlPolygonOffsetFill);
  if (g_overlayHooks.createFrameOverlay) g_overlayHooks.createFrameOverlay();
  // Set last, because PresentFrame does nothing until the display is marked open.
  g_display.open = true;
  return kResultOk;
}

// Can be called with nothing open, as RasterUseSurface does. The surface is unlocked before it is
// released, and the surfaces go before the display that created them.
void DestroyDirectDraw() {
  if (g_overlayHooks.forgetAllOverlays) g_overlayHooks.forgetAllOverlays();
  UnlockSurface();
  if (g_display.directDraw) {
    g_display.background.reset();
    g_display.drawing.reset();
    g_display.primary.reset();
    g_display.directDraw.reset();
  }
  if (g_overlayHooks.deleteFrameOverlay) g_overlayHooks.deleteFrameOverlay();
  // Reached with objects still held when there is no directDraw, as with a drawing surface given
  // to RasterUseSurface. After the block above, these resets have nothing left to do.
  g_display.background.reset();
  g_display.drawing.reset();
  g_display.primary.reset();
  g_display.backBuffer = nullptr;
  g_display.palette.reset();
  g_display.width = g_display.height = 0;
  g_display.open = false;
}

// Takes ownership of the surface. The previous display is closed before the check, so a null or
// non-8-bit surface leaves nothing to draw into. `open` stays false, which makes PresentFrame
// return at once.
void RasterUseSurface(std::unique_ptr<plat::Surface> drawing) {
  DestroyDirectDraw();
  if (!drawing || drawing->bits() != 8) return;
  g_display.width = drawing->width();
  g_display.height = drawing->height();
  g_display.drawing = std::move(drawing);
  ClearPrimitiveState();
  ResetFillWorkAreas();
  InitRasteriser();
}

void PresentFrame() {
  if (!g_display.open) return;
  // The lock must be given up before the drawing surface is used as a blit source.
  UnlockSurface();
  const int w = g_display.width, h = g_display.height;
  if (g_lowResolution) {
    // RasterVertex halves coordinates in low resolution, so a 640 x 480 screen holds its picture
    // in the top-left 320 x 240, which is stretched here.
    const plat::SurfaceRect source{0, 0, w / 2, h / 2};
    const plat::SurfaceRect dest{0, 0, w, h};
    Retry([&] { return g_display.backBuffer->Blt(&dest, g_display.drawing.get(), &source, plat::kBltWait); });
  } else {
    const plat::SurfaceRect source{0, 0, w, h};
    Retry([&] { return g_display.backBuffer->BltFast(0, 0, g_display.drawing.get(), &source, plat::kBltWait); });
  }
  if (g_overlayHooks.drawOverlays) g_overlayHooks.drawOverlays();
  for (;;) {
    const Result r = g_display.primary->Flip();
    // A lost surface is restored but the flip is not repeated, so this frame is not shown. Only
    // the still-drawing result loops again.
    if (r == plat::kSurfaceLost) {
      g_display.primary->Restore();
      break;
    }
    if (r != plat::kSurfaceStillDrawing) break;
  }
  // Runs whatever the flip returned, so the next frame starts with every depth at kDepthFar.
  ClearDepthBuffer();
}

void ValidateRasterState() {
  if (g_raster.dirty & (kDirtyFragment1 | kDirtyFragment)) ComputeFragmentFlags();
  if (g_raster.dirty & kDirtyTexture) UpdateActiveTexture();
  if (g_raster.dirty & kDirtyFacing) g_raster.facingFlags = g_raster.cullFace ? 2 : 0;
  // Any dirty bit brings the clip rectangle back to the whole buffer, so a narrower one does not
  // survive a state change.
  g_depthBuffer.x0 = 0;
  g_depthBuffer.x1 = g_depthBuffer.width - 1;
  g_depthBuffer.y0 = 0;
  g_depthBuffer.y1 = g_depthBuffer.height - 1;
  // Cleared first, so that if the selection sets no filler, FlushPrimitive skips triangles instead
  // of using a stale one.
  g_raster.activeFiller = nullptr;
  SelectTriangleFiller();
  g_raster.dirty = 0;
}

// The only place in the begin-to-end sequence where derived state is refreshed: a capability
// changed after this call takes effect at the next RasterBegin. Polygon mode is accepted without
// error although FlushPrimitive draws nothing for it. An unknown mode leaves no primitive open, so
// the matching RasterEnd discards the vertices.
void RasterBegin(int mode) {
  if (g_raster.dirty) ValidateRasterState();
  g_raster.count = g_raster.start = 0;
  g_raster.pointCount = 0;
  if (mode == kGlLines || mode == kGlTriangles || mode == kGlQuads || mode == kGlPolygon) {
    g_raster.primitive = mode;
  } else {
    RasterError(kGlInvalidEnum, "RasterBegin");
    g_raster.primitive = kGlNoPrimitive;
  }
}

void RasterTexCoord(float s, float t) {
  g_raster.s = s;
  g_raster.t = t;
}

void RasterInvW(float invW) { g_raster.invW = invW; }

// The vertex takes the current s, t and invW, so those must be set before this call; they persist
// from one vertex to the next.
void RasterVertex(float x, float y, float depth) {
  // The list is never written past its end; the device layer sends at most four.
  if (g_raster.count >= kRasterMaxVertices) return;
  depth = std::clamp(depth, 1.0f, 1000.0f);
  // The clamp lets NaN through because both of its comparisons are false, so NaN is sent to the
  // far limit here.
  if (std::isnan(depth)) depth = 1000.0f;
  if (g_lowResolution) {
    x *= 0.5f;
    y *= 0.5f;
  }
  g_raster.vertices[g_raster.count++] = {x, y, depth, g_raster.s, g_raster.t, g_raster.invW};
}

void RasterEnd() {
  if (g_raster.primitive == kGlNoPrimitive) {
    RasterError(kGlInvalidOperation, "RasterEnd");
    return;
  }
  if (g_raster.count > g_raster.start) FlushPrimitive();
  // Lines only queue points, so whatever remains below the flush threshold has to be written now.
  if (g_raster.pointCount > 0) FlushPoints();
  g_raster.primitive = kGlNoPrimitive;
}

void RasterSetCap(int cap, int on) {
  const bool value = on != 0;
  // Marks state dirty only on a real change, which spares a revalidation when a capability is set
  // to the value it already has. Texturing below is always marked dirty.
  auto set = [&](bool& field, std::uint8_t bits) {
    if (field != value) g_raster.dirty |= bits;
    field = value;
  };
  switch (cap) {
    case kGlCullFace: set(g_raster.cullFace, kDirtyFacing); break;
    case kGlPolygonOffsetFill: set(g_raster.polygonOffsetFill, kDirtyFacing); break;
    case kGlFog: set(g_raster.fog, kDirtyFragment); break;
    case kGlDepthTest: set(g_raster.depthTest, kDirtyFragment); break;
    case kGlTexture2d:
      g_raster.texture2d = value;
      g_raster.dirty |= kDirtyFragment | kDirtyTexture;
      break;
    default: break;  // GL_DEPTH_WRITEMASK among them
  }
}

// A bad mode changes nothing but the error code. An unknown target stores no hint, yet still marks
// everything dirty.
void Hint(int target, int mode) {
  if (mode != kGlDontCare && mode != kGlFastest && mode != kGlNicest) {
    RasterError(kGlInvalidEnum, "Hint(mode)");
    return;
  }
  if (target == kGlPerspectiveCorrectionHint) g_raster.perspectiveHint = mode;
  if (target == kGlFogHint) g_raster.fogHint = mode;
  g_raster.dirty = 15;
}

void RasterDepthFunc(int func) {
  g_raster.depthFunc = func;
  // Any dirty bit makes RasterBegin select the filler again, so the new function can be taken into
  // account.
  g_raster.dirty |= kDirtyFragment;
}

// Null selects the default object. Only the pointer is kept, so the object must outlive its use as
// the current texture.
void SetTextureObject(TextureObject* object) {
  g_raster.texture = object ? object : &g_defaultTextureObject;
  g_raster.dirty |= kDirtyTexture;
}

void SelectDefaultTextureObject() { SetTextureObject(&g_defaultTextureObject); }
void SetConstantIndex(std::uint8_t index) { g_raster.constantIndex = index; }
std::int32_t RasterWidth() { return g_display.width; }
std::int32_t RasterHeight() { return g_display.height; }

void RasterError(std::uint32_t code, const char* name) {
  (void)name;
  // The first error is kept until ResetRasterState clears it; later ones are ignored.
  if (g_raster.error == 0) g_raster.error = code;
}

// The row pointer is null when the surface is unlocked or the row lies outside it, and
// NextSurfaceRow then does nothing.
void SetSurfaceRow(int row) {
  g_surfaceLock.row = g_surfaceLock.locked && row >= 0 && row < g_surfaceLock.desc.height
                          ? g_surfaceLock.desc.pixels + std::size_t(row) * g_surfaceLock.desc.pitch
                          : nullptr;
}

// Does not check for the last row, so callers must bound the number of steps themselves.
void NextSurfaceRow() {
  if (g_surfaceLock.row) g_surfaceLock.row += g_surfaceLock.desc.pitch;
}

void ClearDepthBuffer() { std::fill(g_depthBuffer.depth.begin(), g_depthBuffer.depth.end(), kDepthFar); }

// Facing tests, in surface coordinates with y pointing down: true when the
// triangle (or quad) is drawn.
bool CullTriangle(const RasterVertexEntry& a, const RasterVertexEntry& b, const RasterVertexEntry& c) {
  // Twice the signed area. The corners (0,0), (10,0), (0,10), clockwise on screen, give +100 and
  // are kept; the reverse order is negative and dropped when culling is on. Zero area is dropped
  // in either case.
  const float cross = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (cross == 0) return false;
  if ((g_raster.facingFlags & 2) && cross < 0) return false;
  return true;
}

bool CullQuad(const RasterVertexEntry& a, const RasterVertexEntry& b, const RasterVertexEntry& c,
              const RasterVertexEntry& d) {
  // The cross product of the diagonals, again twice the signed area: a 10 x 10 square listed
  // clockwise gives +200. One test therefore decides for both halves of the quad.
  const float cross = (d.y - b.y) * (c.x - a.x) - (c.y - a.y) * (d.x - b.x);
  if (cross == 0) return false;
  if ((g_raster.facingFlags & 2) && cross < 0) return false;
  return true;
}

namespace {
// Line end points far off any surface are pulled in, so that no line runs for
// more than a few hundred thousand steps.
int TruncCoordinate(float v) {
  // The negated comparison also catches NaN, which ends up at -65536. Both limits are applied
  // before the cast because converting an out-of-range float to int is undefined.
  if (!(v > -65536.0f)) return -65536;
  if (!(v < 65536.0f)) return 65536;
  return int(v);
}
}  // namespace

// Steps along the longer axis with an integer error term and leaves out the end point. From (0,0)
// to (4,2) it queues (0,0), (1,1), (2,1) and (3,2). A line whose ends truncate to the same pixel
// draws nothing.
void RasterLine(int i0, int i1) {
  const RasterVertexEntry& a = g_raster.vertices[i0];
  const RasterVertexEntry& b = g_raster.vertices[i1];
  const int x0 = TruncCoordinate(a.x), y0 = TruncCoordinate(a.y);
  const int x1 = TruncCoordinate(b.x), y1 = TruncCoordinate(b.y);
  const long long dx = (long long)x1 - x0, dy = (long long)y1 - y0;
  if (dx == 0 && dy == 0) return;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const long long major = xMajor ? std::llabs(dx) : std::llabs(dy);
  const long long minor = xMajor ? std::llabs(dy) : std::llabs(dx);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  long long x = x0, y = y0;
  long long decision = 2 * minor - major;
  for (long long i = 0; i < major; ++i) {
    // Each point stores its own colour, so CurrentColorIndex may change before the queue is
    // flushed. Flushing at kPointFlushCount keeps the index below the larger buffer size.
    g_raster.points[g_raster.pointCount++] = {std::int32_t(x), std::int32_t(y), CurrentColorIndex};
    if (g_raster.pointCount >= kPointFlushCount) FlushPoints();
    if (decision >= 0) {
      decision += 2 * minor - 2 * major;
      if (xMajor) y += sy; else x += sx;
    } else {
      decision += 2 * minor;
    }
    if (xMajor) x += sx; else y += sy;
  }
}

// Clips each point to the depth buffer's rectangle and then to the surface size, without testing
// depth. If the lock fails, the queued points are dropped, as the count is reset either way.
void FlushPoints() {
  LockSurface();
  if (g_surfaceLock.locked) {
    const plat::SurfaceDesc& d = g_surfaceLock.desc;
    for (int i = 0; i < g_raster.pointCount; ++i) {
      const RasterPoint& p = g_raster.points[i];
      if (p.x < g_depthBuffer.x0 || p.x > g_depthBuffer.x1 || p.y < g_depthBuffer.y0 || p.y > g_depthBuffer.y1) continue;
      if (p.x >= d.width || p.y >= d.height) continue;
      // Rows are pitch bytes apart, which need not equal the width.
      d.pixels[std::size_t(p.y) * d.pitch + p.x] = std::uint8_t(p.colour);
    }
  }
  UnlockSurface();
  g_raster.pointCount = 0;
}
