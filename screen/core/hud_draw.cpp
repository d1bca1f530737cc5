// The HUD's layout state and its 2D primitives.
#include "screen/core/hud_draw.h"

#include <cmath>

#include "common/view_camera.h"
#include "interface/world_settings.h"
#include "screen/core/device.h"
#include "screen/core/draw2d.h"
#include "screen/core/module_state.h"
#include "screen/core/views.h"

HudState g_hud;

namespace {

// The two horizontal bits exclude each other, as do the two vertical ones, so a bit common to both
// ends of a line means the whole line lies beyond that side.
enum : int { kOutLeft = 8, kOutRight = 4, kOutTop = 2, kOutBottom = 1 };

// Points on the window's edge count as inside. A coordinate that is not a number fails every
// comparison and also yields 0, so a zero code alone does not prove a usable point.
int OutCode(float x, float y) {
  const float* w = g_hud.clip;
  int code = 0;
  if (x < w[0]) code |= kOutLeft;
  else if (x > w[2]) code |= kOutRight;
  if (y < w[1]) code |= kOutTop;
  else if (y > w[3]) code |= kOutBottom;
  return code;
}

DeviceVertex ScreenVertex(float x, float y) {
  DeviceVertex v{};
  v.x = SnapToGrid(x);
  v.y = SnapToGrid(y);
  v.r = v.g = v.b = v.a = 255.0f;
  v.oow = 1.0f;
  v.tmu[0].oow = 1.0f;
  return v;
}

// Resets the clip window as well, so a caller that wants the radar window has to call
// HudClipToRadar after the Begin function, not before it.
void LineState(std::uint32_t colour, bool blend) {
  const ScreenDevice& dev = Device();
  dev.ConstantColorValue(colour);
  dev.AlphaSource(kDevAlphaSourceConstant);
  // Without blending the colour's alpha has no effect: BeginBlackLines passes 0, alpha included,
  // and still gets solid black.
  if (blend) dev.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendZero, kDevBlendZero);
  else dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ColorCombineFunction(kDevColorFormConstant);
  HudClipToView();
}

// The fallback serves while no world is loaded.
std::uint32_t RadarSetting(std::uint32_t WorldSection_radar::*field, std::uint32_t fallback) {
  return g_screen.world ? g_screen.world->radar.*field : fallback;
}

// A radar-space line into view pixels, in the current colour at `alpha`.
void RadarLine(float x1, float y1, float x2, float y2, std::uint32_t alpha) {
  if (!ClipLineToWindow(&x1, &y1, &x2, &y2)) return;
  const HudLayout& l = g_hud.layout;
  // The layout values are already in pixels; only the radar coordinates are multiplied by the
  // scale. With the default layout and a 640 x 480 view at (0, 0) the square starts at (640 - 20 -
  // 128, 480 - 16 - 128) = (492, 336).
  const float ox = float(g_hud.viewX + g_hud.viewWidth - l.rightMargin - l.radarWidth);
  const float oy = float(g_hud.viewY + g_hud.viewHeight - l.bottomMargin - l.radarHeight);
  const DeviceVertex a = ScreenVertex(g_hud.scale * x1 + ox, g_hud.scale * y1 + oy);
  const DeviceVertex b = ScreenVertex(g_hud.scale * x2 + ox, g_hud.scale * y2 + oy);
  const ScreenDevice& dev = Device();
  // Replaces the device's constant colour, which stays in force for whatever is drawn next.
  dev.ConstantColorValue((alpha << 24) | (g_hud.colour & 0x00FFFFFFu));
  dev.DrawLine(&a, &b);
}

}  // namespace

void HudSetView(const View* view) {
  if (!view) return;
  g_hud.viewX = view->camera.left;
  g_hud.viewY = view->camera.top;
  // The camera's right and bottom are inclusive: left 0 and right 639 make a width of 640.
  g_hud.viewWidth = view->camera.right - view->camera.left + 1;
  g_hud.viewHeight = view->camera.bottom - view->camera.top + 1;
}

float HudScaleOf(int width, int height) {
  // Since 0.75 / 480 equals 1 / 640, both branches divide the longer side by 640: 1280 x 960 gives
  // 2.0, 480 x 640 gives 1.0.
  if (height > width) return float(height) / 480.0f * 0.75f;
  return float(width) / 640.0f;
}

// The window is relative to the view's own corner, which is why the drawing functions clip first
// and add viewX and viewY afterwards.
void HudClipToView() {
  g_hud.clip[0] = 0.0f;
  g_hud.clip[1] = 0.0f;
  g_hud.clip[2] = float(g_hud.viewWidth);
  g_hud.clip[3] = float(g_hud.viewHeight);
}

void HudClipToRadar() {
  g_hud.clip[0] = 0.0f;
  g_hud.clip[1] = 0.0f;
  g_hud.clip[2] = kRadarSize;
  g_hud.clip[3] = kRadarSize;
}

int ClipLineToWindow(float* x1, float* y1, float* x2, float* y2) {
  const float* w = g_hud.clip;
  int c1 = OutCode(*x1, *y1), c2 = OutCode(*x2, *y2);
  // Each step puts one end on a boundary; four boundaries per end are enough, and a
  // point that never settles (not a number) is given up.
  for (int step = 0; step < 16; ++step) {
    if (c1 & c2) return 0;
    // Ends that are not numbers also have code 0, so they are turned away here before they reach
    // the device.
    if (!(c1 | c2)) return std::isfinite(*x1 + *y1 + *x2 + *y2) ? 1 : 0;
    const bool first = c1 != 0;
    float& x = first ? *x1 : *x2;
    float& y = first ? *y1 : *y2;
    const float ox = first ? *x2 : *x1, oy = first ? *y2 : *y1;
    const int code = first ? c1 : c2;
    // Moves the end along the line to the boundary. With the radar window, (-32, 0) to (96, 128)
    // gives y = 0 + 128 * 32 / 128 = 32, so the end becomes (0, 32). The divisor cannot be zero:
    // the other end is not beyond the same side, or the test for a shared bit would have returned.
    if (code & kOutLeft) {
      y = y + (oy - y) * (w[0] - x) / (ox - x);
      x = w[0];
    } else if (code & kOutRight) {
      y = y + (oy - y) * (w[2] - x) / (ox - x);
      x = w[2];
    } else if (code & kOutTop) {
      x = x + (ox - x) * (w[1] - y) / (oy - y);
      y = w[1];
    } else {
      x = x + (ox - x) * (w[3] - y) / (oy - y);
      y = w[3];
    }
    // An infinite end can turn the interpolation into a non-number, which OutCode would take for a
    // point inside.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    (first ? c1 : c2) = OutCode(x, y);
  }
  return 0;
}

void BeginCrosshairLines(int alarm) {
  LineState(alarm ? 0x80FF0000u : RadarSetting(&WorldSection_radar::xhair_color, 0x8000FF00u), true);
}

void BeginBlackLines() { LineState(0, false); }

void BeginBraceFill() { LineState(RadarSetting(&WorldSection_radar::xhair_brace_color, 0x4000FF00u), true); }

// The caller's top byte is dropped, so a plain 0x00RRGGBB colour will do.
void BeginColourFill(std::uint32_t colour) { LineState((colour & 0x00FFFFFFu) | 0x80000000u, true); }

// Back to unblended constant colour. The colour itself and the clip window stay as the last drawer
// left them.
void EndHudPrimitives() {
  const ScreenDevice& dev = Device();
  dev.AlphaSource(kDevAlphaSourceConstant);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ColorCombineFunction(kDevColorFormConstant);
}

void DrawViewLine(float x1, float y1, float x2, float y2) {
  if (!ClipLineToWindow(&x1, &y1, &x2, &y2)) return;
  const float ox = float(g_hud.viewX), oy = float(g_hud.viewY);
  const DeviceVertex a = ScreenVertex(x1 + ox, y1 + oy);
  const DeviceVertex b = ScreenVertex(x2 + ox, y2 + oy);
  Device().DrawLine(&a, &b);
}

void DrawViewTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
  if (!ClipLineToWindow(&x1, &y1, &x2, &y2)) return;
  if (!ClipLineToWindow(&x2, &y2, &x3, &y3)) return;
  if (!ClipLineToWindow(&x3, &y3, &x1, &y1)) return;
  const float ox = float(g_hud.viewX), oy = float(g_hud.viewY);
  const DeviceVertex a = ScreenVertex(x1 + ox, y1 + oy);
  const DeviceVertex b = ScreenVertex(x2 + ox, y2 + oy);
  const DeviceVertex c = ScreenVertex(x3 + ox, y3 + oy);
  Device().DrawTriangle(&a, &b, &c);
  // Counts only triangles handed to the device; those dropped by clipping have returned already.
  ++g_screen.triangleCounter;
}

void DrawRadarLine(float x1, float y1, float x2, float y2) { RadarLine(x1, y1, x2, y2, 0x80); }

void DrawRadarIconLine(float x1, float y1, float x2, float y2) { RadarLine(x1, y1, x2, y2, 0xFF); }

void RotatePoints2D(float* points, int count, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < count; ++i) {
    // Both old values are copied first because each result needs both. A quarter turn takes (1, 0)
    // to (0, 1), which is clockwise on screen, where y grows downwards.
    const float x = points[2 * i], y = points[2 * i + 1];
    points[2 * i] = x * c - y * s;
    points[2 * i + 1] = y * c + x * s;
  }
}

void ProjectPoint(const ViewCamera& camera, float point[3]) {
  const float* P = camera.projection;
  float z = point[2];
  // Keeps the divisor w away from zero for points in the camera's plane. The sign is kept, so a
  // point just behind stays behind; exactly 0 counts as in front.
  if (z > -0.001f && z < 0.001f) z = z < 0.0f ? -0.001f : 0.001f;
  const float w = P[11] * z;
  float x = (point[0] * P[0] + P[8] * z) / w;
  float y = (point[1] * P[5] + P[9] * z) / w;
  // The same as dividing by the size of w: a numerator of 10 with w = -2 gives -5, then 5. Callers
  // can still tell the case by the sign of w in point[2].
  if (w < 0.0f) {
    x = -x;
    y = -y;
  }
  point[0] = x;
  point[1] = y;
  point[2] = w;
}
