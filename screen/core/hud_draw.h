// The HUD's 2D primitives (clipped view lines and triangles, radar-space lines, the
// state helpers, rotated and projected points) and its layout, scale and clip window
// live with the core's 2D helpers; the HUD, the radar icons, the map screen and the
// crosshairs include them through this header.
#pragma once

#include "screen/core/draw2d.h"
#include "screen/core/views.h"

// Radar space is 128 x 128 units with its centre at (64, 64).
inline constexpr float kRadarSize = 128.0f;
inline constexpr float kRadarCentre = 64.0f;

// The pixel size of the view being drawn.
inline float HudViewWidth() { return float(g_currentView.x1 - g_currentView.x0 + 1); }
inline float HudViewHeight() { return float(g_currentView.y1 - g_currentView.y0 + 1); }
