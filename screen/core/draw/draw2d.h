// 2D drawing helpers of the core: textured screen rectangles and the black fade
// overlay, both through the device.
#pragma once

#include <cstdint>

#include "screen/core/module/device.h"

struct Texture;

// Snaps a screen coordinate to 1/16 pixel, in single precision.
inline float SnapToGrid(float v) {
  float t = v + 786432.0f;
  return t - 786432.0f;
}

// A textured rectangle at (x, y) pixels inside the current view, w x h pixels, with
// reciprocal w `rw`, texel origin (s, t) and texel size (sw, th); the device's colour
// state decides its colour.
void DrawScreenRect(float x, float y, float w, float h, float rw, float s, float t, float sw, float th);

// A black overlay over the screen rectangle {x0, y0, x1, y1} with opacity `level`
// (below 1.0), linear or eased, optionally darker at the edges than the centre.
void DrawFadeOverlay(const int rect[4], float level, float depth, int linear, int centred);

// A vertex at (x, y) pixels, snapped to the grid, white and opaque, at w 1.
DeviceVertex ScreenPixelVertex(float x, float y);

// The state of a 2D picture: the texture as a decal whose black texels are
// transparent, no culling, no depth test, blended by its alpha or drawn opaque, with
// the constant colour `constant`. Selects `texture` first unless it is null.
void BeginScreenPicture(Texture* texture, bool blended, std::uint32_t constant);

// ---- 2D primitives of the HUD, crosshair, radar icons, map screen and tally
// Positions are pixels relative to the view's top-left corner unless radar space is
// named. Lines and triangles are cut to the HUD clip window first.

// The window lines are clipped to: the whole view or the radar square.
struct HudClipRect {
  float minX = 0.0f, minY = 0.0f, maxX = 640.0f, maxY = 480.0f;
};
extern HudClipRect g_hudClipWindow;

// The HUD's layout in pixels (scaled by g_hudScale part way through the HUD's drawing),
// set by the HUD at the start of every frame it draws and read by the radar lines.
struct HudLayout {
  int rightMargin = 20;   // 40 for helicopters and jets
  int bottomMargin = 16;
  int radarWidth = 128;
  int radarHeight = 128;
  int radarCentreX = 64;
  int radarCentreY = 64;
};
extern HudLayout g_hudLayout;
// View width / 640, or view height / 480 x 0.75 when the view is taller than wide.
extern float g_hudScale;
// The colour value (0x00RRGGBB) the radar lines are drawn in.
extern std::uint32_t g_hudLineColour;

// The HUD clip window as the whole current view, or the radar square (0, 0, 128, 128).
void HudClipToView();
void HudClipToRadar();
// Sets g_hudLayout to its defaults and g_hudScale from the current view.
void ResetHudLayout();

// Cohen-Sutherland against g_hudClipWindow (outcodes 8 left, 4 right, 2 top, 1
// bottom); the end points move onto the window. 0 when nothing is left, else 1.
int ClipLineToWindow(float* x1, float* y1, float* x2, float* y2);

// State for the 2D primitives: crosshair lines (red when `alarm`, else the world's
// crosshair colour, blended), opaque black lines, the brace fill and a colour fill
// (both translucent), and the state put back after them.
void BeginCrosshairLines(int alarm);
void BeginBlackLines();
void BeginBraceFill();
void BeginColourFill(std::uint32_t colour);
void EndHudPrimitives();

// A line and a filled triangle in view pixels, clipped to the HUD window.
void DrawViewLine(float x1, float y1, float x2, float y2);
void DrawViewTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
// Lines in radar space (128 x 128), placed at the radar's corner of the view, in
// g_hudLineColour: half transparent for the radar, opaque for the radar icons.
void DrawRadarLine(float x1, float y1, float x2, float y2);
void DrawRadarIconLine(float x1, float y1, float x2, float y2);

// Turns `count` (x, y) pairs by `angle` radians in place.
void RotatePoints2D(float* points, int count, float angle);
// A view-space point to pixels of the current view, in place: (x', y', w). A point
// behind the eye gets its x' and y' mirrored so that edge markers point the right way.
void ProjectPoint(float point[3]);
