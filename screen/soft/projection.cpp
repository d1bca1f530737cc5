/*
 * Turns clip-space vertices into device vertices by dividing by w, converts map points to
 * map-screen coordinates, and sends boxes and textured quads to the device layer. Both vertex
 * projections run through one routine that differs only in the projection used, the snapping and
 * the light source. The 2D shapes place flat corners on a 1/16 pixel grid. Box colours travel
 * through the shared CurrentColorIndex, which is left at the outline colour after a box.
 * CurrentViewRect supplies the origin of map boxes and the limits of clipped quads.
 */
#include "screen/soft/projection.h"

#include <cmath>

#include "screen/core/draw/draw_state.h"
#include "screen/soft/device_layer.h"
#include "screen/soft/palette_tables.h"
#include "screen/soft/soft_module.h"

SoftProjection g_viewProjection;
SoftProjection g_shadowProjection;
float g_projectLight = 255.0f;
MapScreenState g_mapScreen;

// Between 2^19 and 2^20 a float's last bit is worth 1/16, so adding 524288 rounds the fraction
// away and subtracting it leaves the rounded value: 10.3 becomes 10.3125. This holds for v from 0
// up to 524288. The volatile store stops the two operations from being folded away or kept in
// higher precision.
float SnapSixteenth(float v) {
  volatile float t = v + 524288.0f;  // single precision: the sum keeps 1/16 pixel
  return t - 524288.0f;
}

namespace {

// Position and 1/w are worked out once per vertex, until its projected flag is cleared. Texture
// coordinates and colour are rewritten on every call, so a vertex shared by several polygons can
// carry a new s, t or light each time. Null entries are skipped.
void Project(SoftClipVertex* const* list, int count, const SoftProjection& p, bool snap, bool shadow) {
  if (!list) return;
  for (int i = 0; i < count; ++i) {
    SoftClipVertex* c = list[i];
    if (!c) continue;
    float inverse;
    if (!c->projected) {
      const float denominator = p.wScale * c->clipW;
      // A zero denominator gives an inverse of 0, which puts the vertex at (0, 0) instead of
      // dividing by zero.
      inverse = denominator != 0.0f ? 1.0f / denominator : 0.0f;
      c->v.a = c->clipW;
      c->v.oow = inverse;
      c->v.tmu[0].oow = inverse;
      // With xOffset 320, xScale 320, wScale 1, clipX 1 and clipW 2 this is (640 + 320) * 0.5 =
      // 480.
      float x = (p.xOffset * c->clipW + c->clipX * p.xScale) * inverse;
      float y = (c->clipY * p.yScale + p.yOffset * c->clipW) * inverse;
      if (snap) {
        x = SnapSixteenth(x);
        y = SnapSixteenth(y);
      }
      c->v.x = x;
      c->v.y = y;
      c->projected = 1;
    } else {
      inverse = c->v.oow;
    }
    c->v.tmu[0].sow = c->s * inverse;
    c->v.tmu[0].tow = c->t * inverse;
    const float colour = shadow ? c->shadow : g_projectLight;
    c->v.r = c->v.g = c->v.b = colour;
  }
}

void SetColour2D(int colour) {
  // A colour out of range falls back to entry 3. The check uses the size of Color2DTable, so
  // Color2DIndexTable must have at least as many entries.
  if (colour < 0 || colour >= int(Color2DTable.size())) colour = 3;
  CurrentColorIndex = Color2DIndexTable[colour];
}

DeviceVertex ScreenVertex(float x, float y) {
  DeviceVertex v{};
  v.x = SnapSixteenth(x);
  v.y = SnapSixteenth(y);
  v.oow = 1.0f;
  v.tmu[0].oow = 1.0f;
  v.a = 1.0f;
  return v;
}

// Corners must follow the perimeter, since each outline edge joins neighbours. The fill goes first
// so that the outline lies on top of it.
void DrawBox(const DeviceVertex corners[4], int fillIndex, int outline, bool shortClose) {
  static const int kOrder[4] = {0, 1, 2, 3};
  DeviceNoOp(0);
  DeviceTexCombine(1);
  CurrentColorIndex = std::uint8_t(fillIndex);
  DeviceDrawPolygon(4, kOrder, corners);
  SetColour2D(outline);
  DeviceDrawLine(&corners[0], &corners[1]);
  DeviceDrawLine(&corners[1], &corners[2]);
  DeviceDrawLine(&corners[2], &corners[3]);
  DeviceVertex end = corners[0];
  if (shortClose) end.y += 1.0f;  // the closing edge stops one pixel short of the first corner
  DeviceDrawLine(&corners[3], &end);
}

}  // namespace

void ProjectClipVertices(SoftClipVertex* const* vertices, int count) {
  Project(vertices, count, g_viewProjection, true, false);
}

void ProjectShadowVertices(SoftClipVertex* const* vertices, int count) {
  Project(vertices, count, g_shadowProjection, false, true);
}

// Map z grows upwards on the screen, hence the subtraction from 255. With zoom 4, originX 10, p[0]
// 96 and ox 2, the result is 4 * (10 + 2 - 2) = 40. p[1] is left alone.
void MapPointToScreen(float p[3], float ox, float oy) {
  const float z = p[2];
  p[0] = g_mapScreen.zoom * (float(g_mapScreen.originX) + p[0] / kMapCellUnits - ox);
  p[2] = g_mapScreen.zoom * (255.0f - (float(g_mapScreen.originZ) + z / kMapCellUnits) - oy);
}

// The result stays in map cells: no zoom is applied, and the offsets are divided by the stage
// scale to bring them into cells. A stage scale of 0 counts as 1.
void MapPointToScreen3(float p[3], float ox, float oy) {
  const float stage = g_mapScreen.stageScale != 0.0f ? g_mapScreen.stageScale : 1.0f;
  const float x = p[0] / kMapCellUnits, y = p[1] / kMapCellUnits, z = p[2] / kMapCellUnits;
  p[0] = float(g_mapScreen.originX) + x + ox / stage;
  p[1] = y;
  p[2] = 255.0f - (float(g_mapScreen.originZ) + z) + oy / stage;
}

void DrawBox2D(float x, float y, float w, float h, int fill, int outline) {
  const DeviceVertex corners[4] = {ScreenVertex(x, y), ScreenVertex(x + w, y), ScreenVertex(x + w, y + h),
                                   ScreenVertex(x, y + h)};
  // Used here only to translate the fill colour into a palette index, which is then passed by
  // value.
  SetColour2D(fill);
  DrawBox(corners, CurrentColorIndex, outline, false);
}

void DrawMapBox(float x, float y, float w, float h, int player, int outline, float ox, float oy, float scale) {
  if (scale == 0.0f || !std::isfinite(scale)) return;
  const float left = std::trunc(x / scale + ox + float(CurrentViewRect[0]));
  const float top = std::trunc(y / scale + float(CurrentViewRect[1]) + oy);
  // Size is truncated apart from position, so a box keeps the same pixel size wherever it lies: w
  // 7 at scale 4 is 1 pixel wide.
  const float width = std::trunc(w / scale), height = std::trunc(h / scale);
  const DeviceVertex corners[4] = {ScreenVertex(left, top), ScreenVertex(left + width, top),
                                   ScreenVertex(left + width, top + height), ScreenVertex(left, top + height)};
  // Without the hook, the unsigned remainder keeps negative player numbers inside the table.
  const std::uint8_t fill = g_softCore.playerColorIndex
                                ? g_softCore.playerColorIndex(player)
                                : ColorEntryIndexTable[unsigned(player) % std::size(ColorEntryIndexTable)];
  DrawBox(corners, fill, outline, true);
}

// Expects an upright rectangle, as only the top-left and bottom-right corners decide whether it is
// visible. The test is negated so that a NaN in those corners also rejects the quad.
void DrawClippedQuad(const DeviceVertex& tl, const DeviceVertex& tr, const DeviceVertex& br, const DeviceVertex& bl) {
  const float left = float(CurrentViewRect[0]), top = float(CurrentViewRect[1]);
  const float right = float(CurrentViewRect[2]), bottom = float(CurrentViewRect[3]);
  if (!(tl.x < right && tl.y < bottom && br.x >= left && br.y >= top)) return;
  DeviceVertex q[4] = {tl, tr, br, bl};
  // Moves the corners of one side onto the view's edge: the texture coordinates
  // follow in proportion to the cut, along the side from the far corner.
  auto cut = [](DeviceVertex& moved, const DeviceVertex& other, bool horizontal, float edge) {
    const float from = horizontal ? moved.x : moved.y, to = horizontal ? other.x : other.y;
    if (to == from) return;
    // For a corner at -10, its neighbour at 30 and the edge at 0, f is 10 / 40 = 0.25, so the
    // texture coordinates move a quarter of the way too. Later cuts start from corners already
    // moved, which keeps the mapping linear.
    const float f = (edge - from) / (to - from);
    moved.tmu[0].sow += (other.tmu[0].sow - moved.tmu[0].sow) * f;
    moved.tmu[0].tow += (other.tmu[0].tow - moved.tmu[0].tow) * f;
    if (horizontal) moved.x = edge; else moved.y = edge;
  };
  if (q[0].x < left) {
    cut(q[0], q[1], true, left);
    cut(q[3], q[2], true, left);
  }
  if (q[1].x > right) {
    cut(q[1], q[0], true, right);
    cut(q[2], q[3], true, right);
  }
  if (q[0].y < top) {
    cut(q[0], q[3], false, top);
    cut(q[1], q[2], false, top);
  }
  if (q[3].y > bottom) {
    cut(q[3], q[0], false, bottom);
    cut(q[2], q[1], false, bottom);
  }
  static const int kOrder[4] = {0, 1, 2, 3};
  DeviceDrawPolygon(4, kOrder, q);
}

int GetDesktopDepth() { return 32; }
