// 2D drawing helpers of the core: textured screen rectangles and the black fade
// overlay, both through the device.
#pragma once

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
