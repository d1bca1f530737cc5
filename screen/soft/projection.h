// Projection of clipped vertices to the screen, and the 2D pieces of the HUD and
// the map screen that the software module draws itself: boxes, map-coordinate
// conversion and a textured rectangle cut to the view.
#pragma once

#include "screen/core/module/device.h"

// The software module's clip vertex: the device's vertex fields first, then its
// projected flag (set once per frame), shadow intensity, texture coordinates s and t
// and the clip-space x, y and w.
struct SoftClipVertex {
  DeviceVertex v{};
  unsigned char projected = 0;
  float shadow = 0;
  float s = 0, t = 0;
  float clipX = 0, clipY = 0, clipW = 1;
};

// A view's projection: screen = (offset x w + clip x scale) / (w scale x w).
struct SoftProjection {
  float xScale = 1, yScale = 1, xOffset = 0, yOffset = 0, wScale = 1;
};
extern SoftProjection g_viewProjection;    // the view being drawn
extern SoftProjection g_shadowProjection;  // the shadow pass
// The core's current light value, written into the colour fields.
extern float g_projectLight;

// Snaps a screen coordinate to the nearest 1/16 pixel.
float SnapSixteenth(float v);

void ProjectClipVertices(SoftClipVertex* const* vertices, int count);
void ProjectShadowVertices(SoftClipVertex* const* vertices, int count);

// The map screen's placement: origin cell, zoom and stage scale.
struct MapScreenState {
  int originX = 0, originZ = 0;
  float zoom = 4.0f;
  float stageScale = 1.0f;
};
extern MapScreenState g_mapScreen;

// World units per map cell.
inline constexpr float kMapCellUnits = 48.0f;
void MapPointToScreen(float point[3], float offsetX, float offsetY);
void MapPointToScreen3(float point[3], float offsetX, float offsetY);

// Boxes in 2D colours 0..8 (red, green, blue, white, grey, black, orange, yellow,
// dark green): filled, then outlined.
void DrawBox2D(float x, float y, float width, float height, int fill, int outline);
void DrawMapBox(float x, float y, float width, float height, int player, int outline, float offsetX, float offsetY,
                float scale);
// A textured screen rectangle cut to the view's pixel rectangle.
void DrawClippedQuad(const DeviceVertex& topLeft, const DeviceVertex& topRight, const DeviceVertex& bottomRight,
                     const DeviceVertex& bottomLeft);

// Bits per pixel of the desktop.
int GetDesktopDepth();
