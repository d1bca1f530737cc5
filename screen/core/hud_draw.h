// The HUD's layout and its small 2D primitives: lines and triangles in view pixels
// clipped to the HUD's clip window, lines in radar space mapped into the radar's
// square at the bottom right of the view, and the state helpers around them. The
// HUD, the radar icons, the map screen's icons and the crosshairs draw with these.
//
// The layout, the scale and the clip window are set by the drawer that runs
// (DrawHud, the map screen) and read by every primitive while it runs.
#pragma once

#include <cstdint>

struct View;
struct ViewCamera;

// Integers of the HUD's layout, in view pixels once scaled.
struct HudLayout {
  int rightMargin = 20;
  int bottomMargin = 16;
  int radarWidth = 128;
  int radarHeight = 128;
  int centreX = 64;
  int centreY = 64;
};

// Radar space is 128 x 128 units with its centre at (64, 64).
inline constexpr float kRadarSize = 128.0f;
inline constexpr float kRadarCentre = 64.0f;

struct HudState {
  HudLayout layout;
  float scale = 1.0f;             // HudScale
  float clip[4] = {0, 0, 640, 480};  // HudClipWindow: minimum x, y, maximum x, y
  int viewX = 0, viewY = 0;       // the view's pixel rectangle
  int viewWidth = 640, viewHeight = 480;
  std::uint32_t colour = 0;       // 0x00RRGGBB of radar lines
};
extern HudState g_hud;

// The view's pixel rectangle into g_hud (layout and scale untouched).
void HudSetView(const View* view);
// HudScale of a view: width / 640, or height / 480 x 0.75 when taller than wide.
float HudScaleOf(int width, int height);
// The clip window: the whole view, or the radar square (0, 0, 128, 128).
void HudClipToView();
void HudClipToRadar();

// Cohen-Sutherland against the clip window; 0 when nothing is left (the points may
// have moved), 1 with the visible part in the four values.
int ClipLineToWindow(float* x1, float* y1, float* x2, float* y2);

// Drawing states: crosshair lines (red when alarmed, else "xhair_color"), black
// lines, the crosshair's brace fill ("xhair_brace_color") and a colour fill at
// alpha 0x80; every Begin also sets the clip window to the whole view.
void BeginCrosshairLines(int alarm);
void BeginBlackLines();
void BeginBraceFill();
void BeginColourFill(std::uint32_t colour);
void EndHudPrimitives();

// A line and a triangle in view pixels, clipped.
void DrawViewLine(float x1, float y1, float x2, float y2);
void DrawViewTriangle(float x1, float y1, float x2, float y2, float x3, float y3);

// Lines in radar space in g_hud.colour: at alpha 0x80, and opaque (the icons).
void DrawRadarLine(float x1, float y1, float x2, float y2);
void DrawRadarIconLine(float x1, float y1, float x2, float y2);

// Each (x, y) of `points` (count pairs) turned by `angle`, in place.
void RotatePoints2D(float* points, int count, float angle);

// A view-space point (x, y, z) projected with the camera's constants, in place, to
// screen (x, y) and w; behind the camera (w < 0) x and y are mirrored.
void ProjectPoint(const ViewCamera& camera, float point[3]);
