// The sun and its lens flares: creation from the world settings, the two sky passes,
// placement in screen space, the visibility read back from the depth buffer, and the
// flat drawing of their models.
#include "screen/core/world/sky.h"

#include <cmath>
#include <cstring>
#include <new>

#include "common/math/math3d.h"
#include "common/math/view_camera.h"
#include "interface/screen_exports.h"
#include "interface/world_settings.h"
#include "screen/core/draw/clip.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/render_models.h"
#include "screen/core/module/views.h"
#include "screen/core/world/world_passes.h"

// Keeps a list of flat screen-space models and draws it in two passes that share g_sky. The sun
// pass projects the sun's world point, stores its screen position in its placement and marks the
// visibility as still to measure. The flare pass then reads the depth values around that position
// once, and each flare takes its place and transparency from the result. The sun pass therefore
// has to come first in a frame, for the same view, with the terrain and objects drawn between the
// two.
SkyPassState g_sky;

namespace {

// The sun's point is fixed in world space at this distance from the origin, so camera movement
// hardly changes its direction.
constexpr float kSunDistance = 1.5e8f;
// 20 x 20 gives 400 samples, which the factor 0.0025 in SkyObjectVisibility turns into 0.0 to 1.0;
// the two values must change together.
constexpr int kVisibilitySide = 20;
constexpr int kNoKind = 16;

// The camera's pixel rectangle (inclusive), centre and size.
struct ViewFrame {
  float x0, y0, x1, y1, cx, cy, w, h;
};
// The right and bottom pixels belong to the view, so w and h are one less than the pixel counts:
// columns 0 to 639 give w = 639 and cx = 319.5.
ViewFrame FrameOf(const ViewCamera& c) {
  const float x0 = float(c.left), y0 = float(c.top), x1 = float(c.right), y1 = float(c.bottom);
  return {x0, y0, x1, y1, (x0 + x1) / 2.0f, (y0 + y1) / 2.0f, x1 - x0, y1 - y0};
}

// Rows k (cos a, sin a, 0), k (-sin a, cos a, 0), (0, 0, k) and the screen position.
void SetPlacement(SkyObject* o, float angle, float k, float sx, float sy) {
  const float c = std::cos(angle), s = std::sin(angle);
  // The screen position lands in elements 9 and 10, where SkyObjectVisibility reads the sun's
  // position back.
  o->placement = Mat34{{k * c, k * s, 0.0f, -k * s, k * c, 0.0f, 0.0f, 0.0f, k, sx, sy, 0.0f}};
}

// The world settings the sky objects read; a module without them makes none.
const WorldSettings* Settings() { return g_screen.world; }

struct FlareRow {
  ModelHandle model;
  float dist, scale;
  std::uint32_t tint;
};
// Any row outside 0 to 8 yields the last one, so the caller has to cap the row; CreateSkyObjects
// does so with kMaxFlareElements.
FlareRow RowOf(const WorldSection_viewobj_lensflare& f, int row) {
  switch (row) {
    case 0: return {f.model00, f.dist00, f.scale00, f.tint00};
    case 1: return {f.model01, f.dist01, f.scale01, f.tint01};
    case 2: return {f.model02, f.dist02, f.scale02, f.tint02};
    case 3: return {f.model03, f.dist03, f.scale03, f.tint03};
    case 4: return {f.model04, f.dist04, f.scale04, f.tint04};
    case 5: return {f.model05, f.dist05, f.scale05, f.tint05};
    case 6: return {f.model06, f.dist06, f.scale06, f.tint06};
    case 7: return {f.model07, f.dist07, f.scale07, f.tint07};
    case 8: return {f.model08, f.dist08, f.scale08, f.tint08};
    default: return {f.model09, f.dist09, f.scale09, f.tint09};
  }
}

// Puts the object at the head of the list (after the anchor).
void InsertAtHead(SkyObject* anchor, SkyObject* o) {
  o->previous = anchor;
  o->next = anchor->next;
  if (anchor->next) anchor->next->previous = o;
  anchor->next = o;
}

// Sky models neither test nor write depth: the terrain can cover the sun afterwards, and the
// flares go over whatever is there. Culling is off because a placement may turn a model to any
// angle.
void BeginSkyPass() {
  const ScreenDevice& dev = Device();
  dev.DepthBufferFunction(kDevCmpAlways);
  dev.CullMode(kDevCullOff);
  dev.DepthMask(false);
  dev.ChromakeyMode(kDevChromaOn);
  dev.ChromakeyValue(0);
  dev.ConstantColorValue(0x80FFFFFF);
}

// Sets blending, culling and depth back to plain opaque drawing. Without it, whatever is drawn
// next would ignore the depth buffer and leave no depth behind.
void EndSkyPass() {
  const ScreenDevice& dev = Device();
  dev.DepthMask(true);
  dev.AlphaSource(kDevAlphaSourceConstant);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.CullMode(kDevCullNegative);
  dev.DepthBufferFunction(kDevCmpLessEqual);
}

}  // namespace

bool SkyProject(const ViewCamera& camera, const Vec3& world, float* sx, float* sy) {
  Vec3 c;
  FrameTransformPoint(camera.frame.inverse, &c, world);
  const float* P = camera.projection;
  const float w = c.z * P[11];
  // Written as a negated comparison so that a NaN is refused together with zero and negative w,
  // before the divisions.
  if (!(w > 0.0f)) return false;
  *sx = (c.x * P[0] + c.z * P[8]) / w;
  *sy = (c.y * P[5] + c.z * P[9]) / w;
  return std::isfinite(*sx) && std::isfinite(*sy);
}

// Starts by marking the sun as not placed, so every early return leaves the flares hidden; only a
// completed placement sets state 0, which asks for a new measurement and drops the one from the
// previous frame.
int SunObject::Place() {
  g_sky.visibilityState = 1;
  if (!g_sky.camera) return -1;
  const ViewCamera& cam = *g_sky.camera;
  float sx = 0.0f, sy = 0.0f;
  if (!SkyProject(cam, worldPosition, &sx, &sy)) return -1;
  const ViewFrame f = FrameOf(cam);
  // The sun may lie up to one view size outside the view.
  if (sx < f.x0 - f.w || sx > f.x1 + f.w || sy < f.y0 - f.h || sy > f.y1 + f.h) return -1;
  // The angle runs from the view centre to the sun, so the model's x axis points away from the
  // centre.
  SetPlacement(this, std::atan2(sy - f.cy, sx - f.cx), scale, sx, sy);
  g_sky.visibilityState = 0;
  return 0;
}

// Strings the elements along the line from the view centre through the sun. The first flare placed
// in a pass triggers the depth measurement, and the others reuse it.
int FlareObject::Place() {
  const float v = sun ? SkyObjectVisibility(sun) : 1.0f;
  if (v == 0.0f) return -1;
  // Tested after the visibility, so a fixed element also disappears when the sun is covered.
  if (fixed) return 0;
  if (!g_sky.camera) return -1;
  const ViewCamera& cam = *g_sky.camera;
  float sx = 0.0f, sy = 0.0f;
  if (!SkyProject(cam, worldPosition, &sx, &sy)) return -1;
  const ViewFrame f = FrameOf(cam);
  const float dx = sx - f.cx, dy = sy - f.cy;
  const float d = std::sqrt(dx * dx + dy * dy);
  const float h = std::sqrt(f.w * f.w + f.h * f.h) / 2.0f;
  // Flares show only while the sun is within the circle of radius h about the centre.
  if (h < d || !(h > 0.0f)) return -1;
  // A sun exactly at the centre gives no direction: the elements all sit there.
  const float ux = d > 0.0f ? dx / d : 1.0f, uy = d > 0.0f ? dy / d : 0.0f;
  // With the sun fully visible, alpha runs from 0.5 at the centre to 1.0 (clear) at distance h; d
  // = 200 and h = 400 give 0.75. Less visibility moves it towards clear.
  alpha = FlareAlpha(v, d, h);
  // A dist of 0 puts the element at the view centre, 1 on the sun, and a negative value on the
  // opposite side of the centre.
  const float e = d * dist;
  SetPlacement(this, std::atan2(uy, ux), scale, f.cx + ux * e, f.cy + uy * e);
  return 0;
}

float SkyObjectVisibility(SunObject* sun) {
  // State 2 holds until the sun is placed again, so one depth read serves all flares of the pass.
  if (g_sky.visibilityState == 2) return g_sky.visibility;
  if (g_sky.visibilityState != 0 || !sun || !g_sky.camera) return 0.0f;
  const ViewFrame f = FrameOf(*g_sky.camera);
  const float sx = sun->placement[9], sy = sun->placement[10];
  // Beyond this margin of half the sample square, no more than a sliver of it could touch the
  // view; state 1 spares the remaining flares the same test.
  if (sx < f.x0 - 10.0f || sx >= f.x1 + 10.0f || sy < f.y0 - 10.0f || sy >= f.y1 + 10.0f) {
    g_sky.visibilityState = 1;
    return 0.0f;
  }
  // The 20 x 20 pixels around the sun, clipped to the view.
  int x0 = int(sx) - kVisibilitySide / 2, y0 = int(sy) - kVisibilitySide / 2;
  // The far edge is inclusive: sx = 100 samples columns 90 to 109.
  int x1 = x0 + kVisibilitySide - 1, y1 = y0 + kVisibilitySide - 1;
  const ViewCamera& c = *g_sky.camera;
  if (x0 < c.left) x0 = c.left;
  if (y0 < c.top) y0 = c.top;
  if (x1 > c.right) x1 = c.right;
  if (y1 > c.bottom) y1 = c.bottom;
  if (x1 < x0 || y1 < y0 || x0 < 0 || y0 < 0) {
    g_sky.visibilityState = 1;
    return 0.0f;
  }
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  // Rows stay kVisibilitySide values apart even when clipping narrows the region; the read's
  // stride in bytes and the index in the count both rely on this. If the read fails, value stays
  // 1.0 and the sun counts as fully visible.
  std::uint16_t depth[kVisibilitySide * kVisibilitySide] = {};
  float value = 1.0f;
  if (Device().LfbReadRegion(kDevBufferAux, std::uint32_t(x0), std::uint32_t(y0), std::uint32_t(w), std::uint32_t(h),
                             kVisibilitySide * 2, depth)) {
    // A value with its top bit set: nothing nearer than the cleared far value there.
    int clear = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) clear += (depth[y * kVisibilitySide + x] & 0x8000) ? 1 : 0;
    // Always divides by the full 400 samples, so a sun at the view's edge fades: with only 10 of
    // its 20 columns inside, the result is at most 0.5.
    value = float(clear) * 0.0025f;
  }
  g_sky.visibility = value;
  g_sky.visibilityState = 2;
  return value;
}

// Transforms the model's vertices straight to pixels with the placement and draws its polygons
// without projection or lighting. Only the first detail level is used, and nothing is drawn when
// it is absent, empty or too large for the static buffer.
void SkyObject::Draw() {
  const RModelPart* part = FindModelPart(model);
  if (!part || !part->detail[0] || !g_sky.camera) return;
  const RModelDetail& d = *part->detail[0];
  if (d.vertices.empty() || d.vertices.size() > std::size_t(kMaxDetailVertices)) return;
  // Model units are view heights.
  const float H = float(g_sky.camera->bottom - g_sky.camera->top);
  Mat34 m = placement;
  // Only the nine rotation elements are scaled by the view height; the translation is already in
  // pixels.
  for (int i = 0; i < 9; ++i) m[i] *= H;
  static Vec3 screen[kMaxDetailVertices];
  TransformPoints(m, screen, d.vertices.data(), int(d.vertices.size()));
  TextureSelect(part->texture);
  const ScreenDevice& dev = Device();
  // The tint gives the colour bits and alpha the top byte, cut to whole numbers: 0.5 becomes 127.
  dev.ConstantColorValue((tint & 0x00FFFFFF) | (std::uint32_t(int(alpha * 255.0f) & 0xFF) << 24));
  int previous = kNoKind;
  for (const RModelGroup& g : d.groups) {
    for (std::uint32_t i = 0; i < g.count; ++i) {
      const RModelPolygon& poly = d.polygons[g.first + i];
      const int kind = PolygonKindOf(poly.kind);
      // Device state changes only where the kind differs from the polygon before, so runs of equal
      // kinds cost one setup.
      if (kind != previous) {
        switch (kind) {
          case 2: case 3: case 10: case 11:
            dev.ColorCombineFunction(kDevColorFormTextureTimesConstant);
            BlendByConstantAlpha(dev);
            dev.TexCombineFunction(0, kDevTexCombineDecal);
            break;
          case 0: case 1: case 4: case 8: case 9: case 12:
            dev.ColorCombineFunction(kDevColorFormTextureTimesIterated);
            BlendByConstantAlpha(dev);
            break;
          default:
            break;  // other kinds keep the state
        }
        previous = kind;
      }
      const std::uint16_t corners[3] = {poly.a, poly.b, poly.c};
      DeviceVertex v[3];
      std::memset(v, 0, sizeof v);
      bool ok = true;
      for (int k = 0; k < 3 && ok; ++k) {
        const std::size_t st = 2 * std::size_t(poly.st[k]);
        // A polygon with a corner or texture index outside the model's tables is dropped whole
        // rather than drawn with a bad vertex.
        ok = corners[k] < d.vertices.size() && st + 1 < d.texCoords.size();
        if (!ok) break;
        v[k].x = SnapToGrid(screen[corners[k]].x);
        v[k].y = SnapToGrid(screen[corners[k]].y);
        // The same oow at every corner makes the texture mapping affine, as suits a flat model.
        v[k].oow = 1.0f;
        v[k].a = 255.0f;
        v[k].tmu[0] = {d.texCoords[st], d.texCoords[st + 1], 1.0f};
      }
      if (ok) dev.DrawTriangleWithClip(&v[0], &v[1], &v[2]);
    }
  }
}

void FreeSkyObject(SkyObject* object) {
  if (!object) return;
  if (object->previous) object->previous->next = object->next;
  if (object->next) object->next->previous = object->previous;
  delete object;
}

// The list begins with an anchor that is never drawn (layer 0), so that the head the
// world content keeps stays valid whatever the passes remove.
void CreateSkyObjects(SkyObject** head) {
  if (!head) return;
  *head = nullptr;
  // The old value of head is overwritten without being freed, so an existing list must go through
  // DestroySkyObjects first. A failed allocation further down leaves a shorter but valid list.
  auto* anchor = new (std::nothrow) SkyObject;
  if (!anchor) return;
  anchor->layer = 0;
  *head = anchor;
  const WorldSettings* ws = Settings();
  if (!ws) return;
  Vec3 dir{};
  VectorFromAngles(&dir, -ws->world.shadow_sun_rise, ws->world.shadow_sun_angle, 1.0f);
  const Vec3 at{dir.x * kSunDistance, dir.y * kSunDistance, dir.z * kSunDistance};
  auto* sun = new (std::nothrow) SunObject;
  if (!sun) return;
  sun->model = ws->viewobj_sun.model;
  sun->scale = ws->viewobj_sun.scale;
  sun->alpha = ws->viewobj_sun.transparency;
  sun->tint = ws->viewobj_sun.tint;
  sun->worldPosition = at;
  sun->layer = -1;
  SetPlacement(sun, 0.0f, sun->scale, 0.0f, 0.0f);
  InsertAtHead(anchor, sun);
  // The settings hold ten rows: more elements than that are not made.
  int elements = ws->viewobj_lensflare.elements;
  if (elements > kMaxFlareElements) elements = kMaxFlareElements;
  for (int i = 0; i < elements; ++i) {
    auto* flare = new (std::nothrow) FlareObject;
    if (!flare) return;
    const FlareRow r = RowOf(ws->viewobj_lensflare, i);
    flare->row = i;
    flare->model = r.model;
    flare->dist = r.dist;
    flare->scale = r.scale;
    flare->tint = r.tint;
    flare->worldPosition = at;
    flare->sun = sun;
    flare->fixed = 0;
    flare->layer = 1;
    SetPlacement(flare, 0.0f, r.scale, 0.0f, 0.0f);
    // Each insertion goes right after the anchor, so the flares are drawn in reverse row order:
    // three elements give anchor, 2, 1, 0, sun.
    InsertAtHead(anchor, flare);
  }
}

// Deletes the whole chain, anchor included, reading each next pointer before its object is gone.
void DestroySkyObjects(SkyObject** head) {
  if (!head) return;
  SkyObject* o = *head;
  while (o) {
    SkyObject* next = o->next;
    delete o;
    o = next;
  }
  *head = nullptr;
}

// Runs one layer of the list: a negative layer selects the sun, any other value the flares. The
// anchor's layer 0 matches neither.
void DrawSkyPass(SkyObject* head, View* view, int layer) {
  if (!head || !view) return;
  g_sky.camera = &view->camera;
  BeginSkyPass();
  const int drawn = layer < 0 ? -1 : 1;
  for (SkyObject* o = head; o;) {
    // Taken before Place, because the object may be freed below.
    SkyObject* next = o->next;
    if (o->layer == drawn) {
      const int r = o->Place();
      if (r > 0 && o != head) FreeSkyObject(o);
      else if (r == 0) o->Draw();
    }
    o = next;
  }
  EndSkyPass();
}
