/*
 * Offers the drawing calls of a 3D board on top of a software rasteriser whose frames are 8-bit
 * palette pixels. Ordinary triangles and polygons go through SendVertex between RasterBegin and
 * RasterEnd, while the two fill calls write the rasteriser's vertex slots themselves and call a
 * filler directly. State calls such as DeviceDepthFunction and DeviceTexCombine change raster
 * state that stays in force for later drawing. DeviceWinOpen sets up the display and the presenter
 * that shows its frames, and textured fills need the surface locked beforehand, as DeviceLfbLock
 * does.
 */
#include "screen/soft/device_layer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/display/window.h"
#include "screen/core/draw/draw_state.h"
#include "screen/soft/fillers.h"
#include "screen/soft/overlay.h"
#include "screen/soft/palette_tables.h"
#include "screen/soft/pictures.h"
#include "screen/soft/rasteriser.h"
#include "screen/soft/soft_module.h"

namespace {

// The board's texel units: the longer side of a texture spans 0..256. Factors that
// turn them into picture units for the selected texture.
void TexelScale(float& scaleS, float& scaleT) {
  // Used when no texture with a usable size is selected, as if the picture were square.
  scaleS = scaleT = 1.0f / 256.0f;
  const TextureObject* object = g_raster.texture;
  if (!object || !object->level || object->level->width < 1 || object->level->height < 1) return;
  const float w = float(object->level->width), h = float(object->level->height);
  const float longer = std::max(w, h);
  // For a 256 x 64 picture the factors are 1/256 and 1/64, so a tow-derived value of 64 already
  // reaches the picture's far edge.
  scaleS = longer / (256.0f * w);
  scaleT = longer / (256.0f * h);
}

// s and t of a vertex in picture units: sow and tow divided by the unit's oow.
void TexCoords(const DeviceVertex& v, float& s, float& t) {
  float ks, kt;
  TexelScale(ks, kt);
  const float oow = v.tmu[0].oow;
  if (oow != 0.0f) {
    s = v.tmu[0].sow / oow * ks;
    t = v.tmu[0].tow / oow * kt;
  } else {
    // A zero oow cannot be divided by, so the vertex gets the picture's origin.
    s = t = 0.0f;
  }
}

// Texture coordinates and inverse w are set before RasterVertex, which takes only the position and
// depth.
void SendVertex(const DeviceVertex& v) {
  float s, t;
  TexCoords(v, s, t);
  RasterTexCoord(s, t);
  RasterInvW(v.oow);
  RasterVertex(v.x, v.y, v.a);
}

// Writes a vertex straight into a slot of the vertex list (the fill entries, which
// bypass primitive assembly).
void PutSlot(int slot, const DeviceVertex& v, bool plainCoordinates) {
  // Slots are overwritten without any check, so a caller fills slots 0 to 2 and draws from them
  // before the next triangle.
  RasterVertexEntry& e = g_raster.vertices[slot];
  e.x = v.x;
  e.y = v.y;
  // In low resolution the position is halved here, because these vertices do not pass through
  // RasterVertex.
  if (g_lowResolution) {
    e.x *= 0.5f;
    e.y *= 0.5f;
  }
  float depth = v.a;
  // The negated test is true for NaN as well as for small values, so depth always ends up between
  // 1 and 1000.
  if (!(depth >= 1.0f)) depth = 1.0f;  // NaN too
  if (depth > 1000.0f) depth = 1000.0f;
  e.depth = depth;
  // Plain coordinates are taken as they stand, without the division by oow that TexCoords makes.
  if (plainCoordinates) {
    float ks, kt;
    TexelScale(ks, kt);
    e.s = v.tmu[0].sow * ks;
    e.t = v.tmu[0].tow * kt;
  } else {
    TexCoords(v, e.s, e.t);
  }
  e.invW = v.oow;
}

// Clips a polygon against one edge of the screen (keep where sign * (coord - limit) <= 0).
int ClipEdge(const DeviceVertex* in, int n, DeviceVertex* out, int axis, float limit, float sign) {
  int m = 0;
  auto coord = [axis](const DeviceVertex& v) { return axis == 0 ? v.x : v.y; };
  for (int i = 0; i < n; ++i) {
    const DeviceVertex& p = in[i];
    const DeviceVertex& q = in[(i + 1) % n];
    const float dp = sign * (coord(p) - limit), dq = sign * (coord(q) - limit);
    if (dp <= 0) out[m++] = p;
    // Both tests are strict, so a corner lying exactly on the edge is kept once and adds no
    // crossing point.
    if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
      // With limit 0 and sign -1, a side from x = -10 to x = 30 has dp = 10 and dq = -30, so f =
      // 0.25 and the crossing falls at x = 0.
      const float f = dp / (dp - dq);
      DeviceVertex r = p;
      auto mix = [f](float a, float b) { return a + (b - a) * f; };
      r.x = mix(p.x, q.x);
      r.y = mix(p.y, q.y);
      // Set exactly, so that rounding in the mix cannot leave the new point slightly outside the
      // edge.
      if (axis == 0) r.x = limit; else r.y = limit;
      r.a = mix(p.a, q.a);
      r.oow = mix(p.oow, q.oow);
      for (int u = 0; u < 2; ++u) {
        r.tmu[u].sow = mix(p.tmu[u].sow, q.tmu[u].sow);
        r.tmu[u].tow = mix(p.tmu[u].tow, q.tmu[u].tow);
        r.tmu[u].oow = mix(p.tmu[u].oow, q.tmu[u].oow);
      }
      out[m++] = r;
    }
  }
  return m;
}

void ValidateForFill() {
  if (g_raster.dirty) ValidateRasterState();
}

std::uint16_t Rgb565(const plat::PaletteEntry& e) {
  // Keeps the top 5, 6 and 5 bits: red 255, green 128, blue 8 become 31, 32 and 1, packed as
  // 0xFC01.
  return std::uint16_t(((e.red >> 3) << 11) | ((e.green >> 2) << 5) | (e.blue >> 3));
}

}  // namespace

void DeviceResolutionSize(int resolution, int& width, int& height) {
  switch (resolution) {
    case 0: width = 320; height = 200; break;
    case 1: width = 320; height = 240; break;
    case 2: width = 400; height = 256; break;
    case 3: width = 512; height = 384; break;
    case 4: width = 640; height = 200; break;
    case 5: width = 640; height = 350; break;
    case 6: width = 640; height = 400; break;
    case 8: width = 800; height = 600; break;
    case 9: width = 960; height = 720; break;
    case 10: width = 856; height = 480; break;
    case 11: width = 512; height = 256; break;
    // Number 7 and every number not listed above get this size.
    default: width = 640; height = 480; break;
  }
}

int DeviceWinOpen(plat::Window* window, int resolution, int, int, int, int, int) {
  int width, height;
  DeviceResolutionSize(resolution, width, height);
  plat::Presenter presenter = [window](const std::uint8_t* pixels, int w, int h, int pitch, int bits,
                                       const plat::PaletteEntry* palette) {
    // The presenter keeps the bare window pointer for as long as it is in use, so it asks at each
    // frame whether the window still exists and drops the frame if not.
    if (!window || bits != 8 || !palette || !plat::WindowExists(window)) return;
    std::uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
      colours[i] = (std::uint32_t(palette[i].red) << 16) | (std::uint32_t(palette[i].green) << 8) | palette[i].blue;
    plat::WindowPresent(window, pixels, w, h, pitch, plat::PixelFormat::kIndex8, colours);
  };
  // The quality switch is read at every open, before the first frame is drawn.
  ReadResolutionSetting();
  if (CreateDirectDraw(presenter, width, height) != kResultOk) return 0;
  Hint(kGlPerspectiveCorrectionHint, kGlNicest);
  Hint(kGlFogHint, kGlNicest);
  return 1;
}

void DeviceWinClose() { DestroyDirectDraw(); }
// A negative width would turn into a huge unsigned number, hence the floor at 0.
std::uint32_t DeviceScreenWidth() { return std::uint32_t(std::max(0, RasterWidth())); }
std::uint32_t DeviceScreenHeight() { return std::uint32_t(std::max(0, RasterHeight())); }

void DeviceCullMode(int mode) {
  if (mode == 0) RasterDisable(kGlCullFace);
  else if (mode == 1 || mode == 2) RasterEnable(kGlCullFace);
}

void DeviceConstantColor(std::uint32_t) {}
void DeviceConstantColorIndex(int index) { SetConstantIndex(std::uint8_t(index & 0xFF)); }

void DeviceDrawLine(const DeviceVertex* a, const DeviceVertex* b) {
  if (!a || !b) return;
  // Lines are drawn over whatever is there. The depth test stays off afterwards, so a caller that
  // needs it again must call DeviceDepthFunction.
  RasterDepthFunc(519);
  RasterDisable(kGlDepthTest);
  RasterBegin(kGlLines);
  RasterInvW(a->oow);
  RasterVertex(a->x, a->y, a->oow);
  RasterInvW(b->oow);
  RasterVertex(b->x, b->y, b->oow);
  RasterEnd();
}

void DeviceDrawPoint(const DeviceVertex* v) {
  if (!v) return;
  DeviceVertex end = *v;
  end.x += 1.0f;  // a line of one pixel
  DeviceDrawLine(v, &end);
}

void DeviceDrawTriangle(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c) {
  if (!a || !b || !c) return;
  RasterBegin(kGlTriangles);
  SendVertex(*a);
  SendVertex(*b);
  SendVertex(*c);
  RasterEnd();
}

// The triangle is cut to the clip window (within the screen), so that the parts
// outside are left out rather than squashed onto the screen's edges; the pieces
// inside draw as they would unclipped.
void DeviceDrawClippedTriangle(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c) {
  if (!a || !b || !c) return;
  const float left = float(std::max(g_soft2d.x0, 0)), top = float(std::max(g_soft2d.y0, 0));
  const float right = float(std::min(g_soft2d.x1, RasterWidth())), bottom = float(std::min(g_soft2d.y1, RasterHeight()));
  // An empty window, or one wholly off the screen, draws nothing.
  if (!(left < right && top < bottom)) return;
  // Three corners plus one for each of the four edges make at most 7 vertices, which fits in 9.
  // The passes alternate between the buffers and the result ends in bufA.
  DeviceVertex bufA[9] = {*a, *b, *c}, bufB[9];
  int n = 3;
  n = ClipEdge(bufA, n, bufB, 0, left, -1.0f);
  n = ClipEdge(bufB, n, bufA, 0, right, 1.0f);
  n = ClipEdge(bufA, n, bufB, 1, top, -1.0f);
  n = ClipEdge(bufB, n, bufA, 1, bottom, 1.0f);
  // The convex remainder is drawn as a fan around its first vertex: 5 vertices give 0-1-2, 0-2-3
  // and 0-3-4, and fewer than 3 give nothing.
  for (int i = 1; i + 1 < n; ++i) DeviceDrawTriangle(&bufA[0], &bufA[i], &bufA[i + 1]);
}

void DeviceDrawPolygon(int count, const int indexes[], const DeviceVertex vertices[]) {
  if (!indexes || !vertices || count < 0) return;
  RasterBegin(count == 3 ? kGlTriangles : count == 4 ? kGlQuads : kGlPolygon);
  // Only triangles and quads are drawn; longer polygons are not even sent.
  if (count == 3 || count == 4)
    for (int i = 0; i < count; ++i) SendVertex(vertices[indexes[i]]);
  RasterEnd();
}

// Takes and releases the surface lock itself, unlike DeviceFillTexturedTriangle, which draws
// nothing unless the surface is already locked.
void DeviceFillTriangle(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c) {
  if (!a || !b || !c) return;
  ValidateForFill();
  LockSurface();
  if (g_surfaceLock.locked) {
    PutSlot(0, *a, false);
    PutSlot(1, *b, false);
    PutSlot(2, *c, false);
    FillTranslucent(0, 1, 2, 2);
  }
  UnlockSurface();
}

void DeviceFillTexturedTriangle(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c) {
  if (!a || !b || !c || !g_surfaceLock.locked) return;
  ValidateForFill();
  PutSlot(0, *a, true);
  PutSlot(1, *b, true);
  PutSlot(2, *c, true);
  // The nearest corner decides, since perspective shows most close to the viewer: depths 120, 500
  // and 900 compare 120 with the limit. PutSlot caps depth at 1000, so a DetailDistanceScale above
  // 10/3 puts every triangle within the limit.
  const float nearest = std::min({g_raster.vertices[0].depth, g_raster.vertices[1].depth, g_raster.vertices[2].depth});
  if (nearest < 300.0f * DetailDistanceScale && g_perspectiveOn)
    FillPerspective(0, 1, 2, 2);
  else
    FillAffine(0, 1, 2, 2);
}

int DeviceLfbLock() {
  LockSurface();
  return g_surfaceLock.locked ? 1 : 0;
}
void DeviceLfbUnlock() { UnlockSurface(); }

// Converts a rectangle of the front surface from palette indexes to 16-bit colours. Nothing is
// written when it returns false, and strideBytes counts bytes, so it must be at least twice the
// width.
bool DeviceLfbReadRegion(int buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                         std::uint32_t strideBytes, void* destination) {
  if (buffer == kDevBufferAux || !destination || !g_display.open || !g_display.primary) return false;
  plat::Surface* front = g_display.primary.get();
  const std::shared_ptr<plat::Palette>& palette = front->palette() ? front->palette() : g_display.palette;
  if (!palette) return false;
  const std::uint64_t w = std::uint32_t(front->width()), h = std::uint32_t(front->height());
  // Added in 64 bits, because x + width could wrap round in 32 bits and pass the check.
  if (std::uint64_t(x) + width > w || std::uint64_t(y) + height > h || strideBytes < std::uint64_t(width) * 2)
    return false;
  const plat::PaletteEntries& entries = palette->entries();
  const plat::SurfaceDesc desc = front->Describe();
  auto* out = static_cast<std::uint8_t*>(destination);
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint8_t* in = desc.pixels + std::size_t(y + row) * desc.pitch + x;
    auto* line = reinterpret_cast<std::uint16_t*>(out + std::size_t(row) * strideBytes);
    for (std::uint32_t col = 0; col < width; ++col) {
      const std::uint16_t value = Rgb565(entries[in[col]]);
      // Copied bytewise because an odd stride or destination leaves the 16-bit values unaligned.
      std::memcpy(line + col, &value, 2);
    }
  }
  return true;
}

void DeviceBufferSwap(int) { PresentFrame(); }

void DeviceClipWindow(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  // Corners become an origin and a size: 10, 20, 110, 70 is passed on as 10, 20, 100, 50.
  SetClipRect(int(x0), int(y0), int(x1) - int(x0), int(y1) - int(y0));
}

void DeviceBufferClear(std::uint32_t, std::uint32_t, std::uint16_t) { ClearClipRect(); }

void DeviceDepthMask(int) {}

void DeviceDepthFunction(int function) {
  if (function == kDevCmpLessEqual) {
    RasterDepthFunc(kGlLess);
    RasterEnable(kGlDepthTest);
  } else if (function == kDevCmpAlways) {
    RasterDepthFunc(519);
    RasterDisable(kGlDepthTest);
  } else {
    RasterDisable(kGlDepthTest);
  }
}

void DeviceTexCombine(int function) {
  if (function == 4 || function == 5 || function == 6) RasterEnable(kGlTexture2d);
  else RasterDisable(kGlTexture2d);
}

// Modes other than 0 and 2 leave the fog state as it was.
void DeviceFogMode(int mode) {
  if (mode == 0) RasterDisable(kGlFog);
  else if (mode == 2) RasterEnable(kGlFog);
}

void DeviceNoOp(int) {}

// The caller owns the returned reader and gives it back through ReleaseBmpTexture. Null means that
// no picture was loaded.
BmpReader* LoadBmpTexture(const char* path) {
  if (!path) return nullptr;
  auto* reader = new (std::nothrow) BmpReader();
  if (!reader) return nullptr;
  BmpReaderInit(reader);
  const int loaded = BmpReaderLoad(reader, path);
  if (loaded != kBmpLoaded) {
    // A missing picture is normal (a scheme's picture may not exist); one that is there
    // but cannot be read is named, as the other modules name theirs.
    if (loaded == kBmpOutOfMemory)
      SoftPrint("ERROR: Out of memory reading picture \"%s\".\n", path);
    else if (loaded != kBmpNotOpened)
      SoftPrint("ERROR: Picture \"%s\" is damaged or of a kind that cannot be read.\n", path);
    delete reader;
    return nullptr;
  }
  return reader;
}

void ReleaseBmpTexture(BmpReader* reader) {
  if (!reader) return;
  // The rasteriser may still point at this reader's texture object, so the default is selected
  // before the memory goes. This happens whichever texture is current, so a caller must select its
  // own again afterwards.
  SelectDefaultTextureObject();
  delete reader;
}

void SelectSoftTexture(BmpReader* reader) {
  // A null reader keeps the current texture selected.
  if (reader) SetTextureObject(BmpReaderTextureObject(reader));
}

// Returns the new state. When it is off, DeviceFillTexturedTriangle uses the affine filler at
// every distance.
int TogglePerspective() {
  g_perspectiveOn = !g_perspectiveOn;
  return g_perspectiveOn ? 1 : 0;
}
