// Least version of the 2D drawing helpers the shell needs: screen rectangles and the
// fade overlay. The polygon clipper and projection replace this file.
#include <algorithm>
#include <cmath>

#include "screen/core/device.h"
#include "screen/core/draw2d.h"
#include "screen/core/module_state.h"
#include "screen/core/views.h"

namespace {

DeviceVertex Corner(float x, float y, float rw, float s, float t) {
  DeviceVertex v{};
  v.x = x;
  v.y = y;
  v.r = v.g = v.b = 255.0f;
  v.a = 255.0f;
  v.oow = rw;
  // Texture coordinates are handed over already multiplied by the reciprocal w, so with rw 1, as
  // text uses it, they are plain texels.
  v.tmu[0] = {s * rw, t * rw, rw};
  return v;
}

}  // namespace

void DrawScreenRect(float x, float y, float w, float h, float rw, float s, float t, float sw, float th) {
  const CurrentView& cv = g_currentView;
  if (x < -w || y < -h || x > cv.clipWidth || y > cv.clipHeight) return;
  // Position and size are snapped separately, so equal glyphs come out equally wide wherever they
  // stand. Near 786432 a float's step is 1/16, so the addition does the rounding: 10.03 becomes
  // 10.0.
  const float x0 = SnapToGrid(x + float(cv.x0));
  const float y0 = SnapToGrid(y + float(cv.y0));
  const float x1 = x0 + SnapToGrid(w);
  const float y1 = y0 + SnapToGrid(h);
  const DeviceVertex v0 = Corner(x0, y0, rw, s, t);
  const DeviceVertex v1 = Corner(x1, y0, rw, s + sw, t);
  const DeviceVertex v2 = Corner(x1, y1, rw, s + sw, t + th);
  const DeviceVertex v3 = Corner(x0, y1, rw, s, t + th);
  const ScreenDevice& dev = Device();
  // Only a rectangle strictly inside the limits takes the unclipped path; one that touches the
  // right or lower limit is clipped.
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
  // A depth below 1, zero included, counts as 1, which rules out a division by zero.
  const float oow = 1.0f / std::max(depth, 1.0f);
  const float t = linear ? level : 2.0f * level - level * level;
  // An eased level of 0.5 gives t = 0.75 and alpha 192. The mask is why the level must stay below
  // 1.0: 256 would become 0, a fully transparent overlay.
  const float cornerAlpha = float(int(t * 256.0f) & 0xFF);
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
    // Squaring t makes the centre lighter than the corners: for t = 0.75 it is 144 against 192.
    // Four triangles around this point spread the difference evenly to all sides.
    const DeviceVertex c = black((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, float(int(t * t * 256.0f) & 0xFF));
    dev.DrawTriangle(&tl, &tr, &c);
    dev.DrawTriangle(&tr, &br, &c);
    dev.DrawTriangle(&br, &bl, &c);
    dev.DrawTriangle(&bl, &tl, &c);
    g_screen.triangleCounter += 4;
  }
  // Depth test, alpha combine and blending are set back here, as the overlay's blending would
  // otherwise carry over into later drawing.
  dev.DepthBufferFunction(kDevCmpLessEqual);
  dev.AlphaCombine(kDevCombineFuncScaleOther, kDevCombineFactorOneMinusLocalAlpha, kDevCombineLocalConstant,
                   kDevCombineOtherTexture, false);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
}
