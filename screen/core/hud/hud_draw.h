// The HUD's 2D primitives (clipped view lines and triangles, radar-space lines, the
// state helpers, rotated and projected points) and its layout, scale and clip window
// live with the core's 2D helpers; the HUD, the radar icons, the map screen and the
// crosshairs include them through this header.
#pragma once

#include "interface/game_object.h"
#include "interface/screen_host.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/module/views.h"

// Radar space is 128 x 128 units with its centre at (64, 64).
inline constexpr float kRadarSize = 128.0f;
inline constexpr float kRadarCentre = 64.0f;

// The pixel size of the view being drawn.
inline float HudViewWidth() { return float(g_currentView.x1 - g_currentView.x0 + 1); }
inline float HudViewHeight() { return float(g_currentView.y1 - g_currentView.y0 + 1); }

// Calls `f` with each of the game's objects of a type, and each complex of a kind,
// as the host lists them; nothing when the host has no lists, and a bounded walk
// should a list loop.
template <typename F>
void ForEachObject(ScreenHost* host, int type, F f) {
  if (!host->firstObjectOfType || !host->nextObjectOfType) return;
  int guard = 0;
  for (GameObject* o = host->firstObjectOfType(type); o && guard < kObjectTableSize;
       o = host->nextObjectOfType(o), ++guard)
    f(o);
}

template <typename F>
void ForEachComplex(ScreenHost* host, int kind, F f) {
  if (!host->firstComplexOfKind || !host->nextComplex) return;
  int guard = 0;
  for (Complex* c = host->firstComplexOfKind(kind); c && guard < 65536; c = host->nextComplex(c), ++guard) f(c);
}
