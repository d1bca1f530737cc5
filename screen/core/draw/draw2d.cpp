// The 2D drawing helpers: textured screen rectangles, the black fade overlay, and the
// lines, triangles and point helpers of the HUD, crosshair, radar and tally.
#include <algorithm>
#include <cmath>

#include "interface/screen_exports.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/module/module_state.h"
#include "interface/world_settings.h"
#include "screen/core/module/views.h"

// Turns positions in the current view into device vertices and draws them as pictures, fades,
// lines and triangles. A caller first sets the device state with one of the Begin functions, then
// draws, and afterwards puts the state back. Lines and triangles are first cut by ClipLineToWindow
// against the global HUD window, in view or radar coordinates, and only then moved to the view's
// place on the screen. The clip window, layout, scale and line colour are shared globals, so they
// must be set for the current view before drawing.
DeviceVertex ScreenPixelVertex(float x, float y) {
  DeviceVertex v{};
  // Rounds to the nearest 1/16 pixel: 10.04 becomes 10.0625 and 10.03 becomes 10.0.
  v.x = SnapToGrid(x);
  v.y = SnapToGrid(y);
  v.r = v.g = v.b = v.a = 255.0f;
  v.oow = 1.0f;
  v.tmu[0].oow = 1.0f;
  return v;
}

// Leaves all of this state set, so the caller has to put back depth test, culling, colour key and
// blending, as DrawLogo does.
void BeginScreenPicture(Texture* texture, bool blended, std::uint32_t constant) {
  const ScreenDevice& dev = Device();
  if (texture) TextureSelect(texture);
  dev.ColorCombineFunction(kDevColorFormTexture);
  // Alpha is taken from the constant colour, so the top byte of `constant` sets the opacity of a
  // blended picture.
  dev.AlphaCombine(kDevCombineFuncLocal, kDevCombineFactorOne, kDevCombineLocalConstant, kDevCombineOtherConstant,
                   false);
  if (blended) dev.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendZero, kDevBlendZero);
  else dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.TexCombineFunction(0, kDevTexCombineDecal);
  dev.ChromakeyMode(kDevChromaOn);
  dev.ChromakeyValue(0);
  dev.CullMode(kDevCullOff);
  dev.DepthBufferFunction(kDevCmpAlways);
  dev.ConstantColorValue(constant);
}

namespace {

DeviceVertex Corner(float x, float y, float rw, float s, float t) {
  DeviceVertex v{};
  v.x = x;
  v.y = y;
  v.r = v.g = v.b = 255.0f;
  v.a = 255.0f;
  v.oow = rw;
  // Texture coordinates are handed over multiplied by 1/w, and the device divides them again per
  // pixel: s 256 at rw 0.5 is stored as 128.
  v.tmu[0] = {s * rw, t * rw, rw};
  return v;
}

}  // namespace

void DrawScreenRect(float x, float y, float w, float h, float rw, float s, float t, float sw, float th) {
  const CurrentView& cv = g_currentView;
  // Tested relative to the view, before its origin is added: a picture 64 wide is dropped at x -65
  // but kept at x -64.
  if (x < -w || y < -h || x > cv.clipWidth || y > cv.clipHeight) return;
  const float x0 = SnapToGrid(x + float(cv.x0));
  const float y0 = SnapToGrid(y + float(cv.y0));
  // The size is snapped apart from the position, so a picture keeps the same width wherever it
  // stands.
  const float x1 = x0 + SnapToGrid(w);
  const float y1 = y0 + SnapToGrid(h);
  const DeviceVertex v0 = Corner(x0, y0, rw, s, t);
  const DeviceVertex v1 = Corner(x1, y0, rw, s + sw, t);
  const DeviceVertex v2 = Corner(x1, y1, rw, s + sw, t + th);
  const DeviceVertex v3 = Corner(x0, y1, rw, s, t + th);
  const ScreenDevice& dev = Device();
  if (x0 >= 0.0f && x1 < cv.clipWidth && y0 >= 0.0f && y1 < cv.clipHeight) {
    dev.DrawTriangle(&v0, &v1, &v2);
    dev.DrawTriangle(&v0, &v2, &v3);
  } else {
    dev.DrawTriangleWithClip(&v0, &v1, &v2);
    dev.DrawTriangleWithClip(&v0, &v2, &v3);
  }
  g_screen.triangleCounter += 2;
}

void DrawFadeOverlay(const int rect[4], float level, float depth, int linear, int centred) {
  // The depth is raised to at least 1, which rules out a division by zero and keeps 1/w at 1 or
  // below.
  const float oow = 1.0f / std::max(depth, 1.0f);
  // The eased curve rises fast and then flattens: level 0.5 gives 2 * 0.5 - 0.25 = 0.75.
  const float t = linear ? level : 2.0f * level - level * level;
  // 0.75 gives alpha 192. The level must stay below 1.0, because 256 masked to a byte is 0, which
  // is fully transparent.
  const float cornerAlpha = float(int(t * 256.0f) & 0xFF);
  // The colour parts stay zero from the initialiser, so the corners differ only in position and
  // alpha.
  auto black = [&](float x, float y, float a) {
    DeviceVertex v{};
    v.x = x;
    v.y = y;
    v.a = a;
    v.oow = oow;
    v.tmu[0].oow = oow;
    return v;
  };
  const ScreenDevice& dev = Device();
  dev.ColorCombineFunction(kDevColorFormIterated);
  // A device that draws the overlay flat takes the constant colour: black too, not the
  // colour last drawn with (the console's text would make it white).
  dev.ConstantColorValue(0xFF000000);
  dev.AlphaCombine(kDevCombineFuncLocal, kDevCombineFactorZero, kDevCombineLocalIterated, kDevCombineOtherConstant,
                   false);
  dev.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendZero, kDevBlendZero);
  dev.DepthBufferFunction(kDevCmpAlways);
  const float x0 = float(rect[0]), y0 = float(rect[1]), x1 = float(rect[2]), y1 = float(rect[3]);
  const DeviceVertex tl = black(x0, y0, cornerAlpha), tr = black(x1, y0, cornerAlpha);
  const DeviceVertex br = black(x1, y1, cornerAlpha), bl = black(x0, y1, cornerAlpha);
  if (!centred) {
    dev.DrawTriangle(&tl, &tr, &bl);
    dev.DrawTriangle(&tr, &br, &bl);
    g_screen.triangleCounter += 2;
  } else {
    // The centre uses t squared and is therefore lighter than the corners: with t 0.75 its alpha
    // is 144 against 192. Four triangles around it let the device blend between the two.
    const DeviceVertex c = black((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, float(int(t * t * 256.0f) & 0xFF));
    dev.DrawTriangle(&tl, &tr, &c);
    dev.DrawTriangle(&tr, &br, &c);
    dev.DrawTriangle(&br, &bl, &c);
    dev.DrawTriangle(&bl, &tl, &c);
    g_screen.triangleCounter += 4;
  }
  // Depth test, alpha combine and blending go back for the drawing that follows; the colour
  // combine form and the constant colour stay as set above.
  dev.DepthBufferFunction(kDevCmpLessEqual);
  dev.AlphaCombine(kDevCombineFuncScaleOther, kDevCombineFactorOneMinusLocalAlpha, kDevCombineLocalConstant,
                   kDevCombineOtherTexture, false);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
}

// ---- 2D primitives

HudClipRect g_hudClipWindow;
HudLayout g_hudLayout;
float g_hudScale = 1.0f;
// Only the low 24 bits count; RadarLine replaces the top byte with its own alpha.
std::uint32_t g_hudLineColour = 0xFFFFFF;

namespace {

// Both ends are inclusive, so x0 0 and x1 639 give 640.
float ViewPixelWidth() { return float(g_currentView.x1 - g_currentView.x0 + 1); }
float ViewPixelHeight() { return float(g_currentView.y1 - g_currentView.y0 + 1); }

enum : int { kOutBottom = 1, kOutTop = 2, kOutRight = 4, kOutLeft = 8 };

// A point exactly on the border counts as inside. The clipper relies on this, as it moves ends
// onto the border and then expects that side's bit to be gone.
int OutCode(float x, float y) {
  const HudClipRect& w = g_hudClipWindow;
  int code = 0;
  if (x < w.minX) code |= kOutLeft;
  else if (x > w.maxX) code |= kOutRight;
  if (y < w.minY) code |= kOutTop;
  else if (y > w.maxY) code |= kOutBottom;
  return code;
}

DeviceVertex LineVertex(float x, float y) { return ScreenPixelVertex(x, y); }

// The top byte of `colour` is the alpha and matters only when blended. Colour comes from the
// constant, so the white of the vertices has no effect.
void LineState(std::uint32_t colour, bool blended) {
  const ScreenDevice& dev = Device();
  dev.ConstantColorValue(colour);
  dev.AlphaSource(kDevAlphaSourceConstant);
  if (blended) dev.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendZero, kDevBlendZero);
  else dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ColorCombineFunction(kDevColorFormConstant);
}

// Sets only the constant colour; blending and combine state must already be in place, and the clip
// window should be the radar's.
void RadarLine(float x1, float y1, float x2, float y2, std::uint32_t alpha) {
  if (!ClipLineToWindow(&x1, &y1, &x2, &y2)) return;
  const CurrentView& cv = g_currentView;
  const HudLayout& l = g_hudLayout;
  // The radar sits in the bottom right corner. In a 640 x 480 view at the origin the default
  // layout gives ox 640 - 20 - 128 = 492 and oy 480 - 16 - 128 = 336, so at scale 1 the radar
  // point (64, 64) lands on (556, 400).
  const float ox = float(cv.x0) + ViewPixelWidth() - float(l.rightMargin) - float(l.radarWidth);
  const float oy = float(cv.y0) + ViewPixelHeight() - float(l.bottomMargin) - float(l.radarHeight);
  const ScreenDevice& dev = Device();
  dev.ConstantColorValue((g_hudLineColour & 0x00FFFFFF) | alpha << 24);
  const DeviceVertex a = LineVertex(g_hudScale * x1 + ox, g_hudScale * y1 + oy);
  const DeviceVertex b = LineVertex(g_hudScale * x2 + ox, g_hudScale * y2 + oy);
  dev.DrawLine(&a, &b);
}

}  // namespace

void HudClipToView() { g_hudClipWindow = {0.0f, 0.0f, ViewPixelWidth(), ViewPixelHeight()}; }

// Fixed at 128 whatever the layout's radar size, because RadarLine clips in radar units and
// applies g_hudScale afterwards.
void HudClipToRadar() { g_hudClipWindow = {0.0f, 0.0f, 128.0f, 128.0f}; }

void ResetHudLayout() {
  g_hudLayout = HudLayout{};
  const float w = ViewPixelWidth(), h = ViewPixelHeight();
  // A 640 x 480 view gives 1.0, and so does a 480 x 640 one: 640 / 480 * 0.75.
  g_hudScale = h > w ? h / 480.0f * 0.75f : w / 640.0f;
}

// Moves the ends in place, and may have moved them even when it returns 0, so callers pass their
// own copies.
int ClipLineToWindow(float* x1, float* y1, float* x2, float* y2) {
  const HudClipRect& w = g_hudClipWindow;
  int c1 = OutCode(*x1, *y1), c2 = OutCode(*x2, *y2);
  // Every pass puts one end on a boundary it was outside of, so four passes per end
  // are the most a line needs; the bound keeps NaN input from looping.
  for (int pass = 0; pass < 8 && (c1 | c2); ++pass) {
    // Both ends lie beyond the same side, so no part of the line can cross the window.
    if (c1 & c2) return 0;
    const bool first = c1 != 0;
    const int code = first ? c1 : c2;
    const float dx = *x2 - *x1, dy = *y2 - *y1;
    float x = 0.0f, y = 0.0f;
    if (code & kOutLeft) {
      x = w.minX;
      // With minX 0, the line (-10, 100) to (90, 200) is cut to start at (0, 110). dx cannot be
      // zero here: the other end is not left of the window, or the test above would have returned.
      y = *y1 + dy * (w.minX - *x1) / dx;
    } else if (code & kOutRight) {
      x = w.maxX;
      y = *y1 + dy * (w.maxX - *x1) / dx;
    } else if (code & kOutTop) {
      y = w.minY;
      x = *x1 + dx * (w.minY - *y1) / dy;
    } else {
      y = w.maxY;
      x = *x1 + dx * (w.maxY - *y1) / dy;
    }
    if (first) {
      *x1 = x, *y1 = y;
      c1 = OutCode(x, y);
    } else {
      *x2 = x, *y2 = y;
      c2 = OutCode(x, y);
    }
  }
  return (c1 | c2) ? 0 : 1;
}

void BeginCrosshairLines(int alarm) {
  // An alarm overrides the world's colour, and without a world the crosshair is half transparent
  // green.
  const std::uint32_t colour = alarm ? 0x80FF0000u : (g_screen.world ? g_screen.world->radar.xhair_color : 0x8000FF00u);
  LineState(colour, true);
  HudClipToView();
}

void BeginBlackLines() {
  LineState(0, false);
  HudClipToView();
}

void BeginBraceFill() {
  // Leaves the clip window alone, so triangles are cut to whichever window was set last.
  LineState(g_screen.world ? g_screen.world->radar.xhair_brace_color : 0x4000FF00u, true);
}

// The caller's top byte is replaced by 0x80: 0xFFFF8000 becomes 0x80FF8000.
void BeginColourFill(std::uint32_t colour) { LineState((colour & 0x00FFFFFF) | 0x80000000u, true); }

void EndHudPrimitives() {
  const ScreenDevice& dev = Device();
  dev.AlphaSource(kDevAlphaSourceConstant);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ColorCombineFunction(kDevColorFormConstant);
}

void DrawViewLine(float x1, float y1, float x2, float y2) {
  // Clipped before the view's origin is added, since the clip window is relative to the view.
  if (!ClipLineToWindow(&x1, &y1, &x2, &y2)) return;
  const float ox = float(g_currentView.x0), oy = float(g_currentView.y0);
  const DeviceVertex a = LineVertex(x1 + ox, y1 + oy), b = LineVertex(x2 + ox, y2 + oy);
  Device().DrawLine(&a, &b);
}

void DrawViewTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
  // The edges share their corners, so a corner moved by one call is where the next edge starts. An
  // edge wholly outside the window drops the triangle.
  if (!ClipLineToWindow(&x1, &y1, &x2, &y2)) return;
  if (!ClipLineToWindow(&x2, &y2, &x3, &y3)) return;
  if (!ClipLineToWindow(&x3, &y3, &x1, &y1)) return;
  const float ox = float(g_currentView.x0), oy = float(g_currentView.y0);
  const DeviceVertex a = LineVertex(x1 + ox, y1 + oy), b = LineVertex(x2 + ox, y2 + oy);
  const DeviceVertex c = LineVertex(x3 + ox, y3 + oy);
  Device().DrawTriangle(&a, &b, &c);
  ++g_screen.triangleCounter;
}

void DrawRadarLine(float x1, float y1, float x2, float y2) { RadarLine(x1, y1, x2, y2, 0x80); }

void DrawRadarIconLine(float x1, float y1, float x2, float y2) { RadarLine(x1, y1, x2, y2, 0xFF); }

void RotatePoints2D(float* points, int count, float angle) {
  if (!points) return;
  const float c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < count; ++i) {
    // Both values are read first because the x slot is overwritten before the new y is worked out.
    // A quarter turn takes (1, 0) to (0, 1), which is clockwise on a screen where y runs down.
    const float x = points[2 * i], y = points[2 * i + 1];
    points[2 * i] = x * c - y * s;
    points[2 * i + 1] = y * c + x * s;
  }
}

void ProjectPoint(float point[3]) {
  const ViewCamera* cam = g_currentView.camera;
  if (!cam) return;
  const float* P = cam->projection;
  float z = point[2];
  // Keeps z away from zero for the division below while keeping its sign; exactly zero counts as
  // just in front.
  if (z > -0.001f && z < 0.001f) z = z < 0.0f ? -0.001f : 0.001f;
  const float w = P[11] * z;
  float x = (point[0] * P[0] + P[8] * z) / w;
  float y = (point[1] * P[5] + P[9] * z) / w;
  // Dividing by a negative w has already flipped the point, and this flips it again. With P[0] and
  // P[8] 320 and P[11] 1, x 1 at z -2 gives (320 - 640) / -2 = 160, which becomes -160.
  if (w < 0.0f) x = -x, y = -y;
  point[0] = x;
  point[1] = y;
  point[2] = w;
}
