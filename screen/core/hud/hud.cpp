// The in-game HUD: gauge columns, warning frame, altimeter, the rotated radar with
// its icons and north marker or the jeep's direction-light panel, and the markers
// of the other vehicles in the 3D view.
#include "screen/core/module/back_end.h"
#include "screen/core/hud/hud.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/terrain.h"
#include "common/math/view_camera.h"
#include "interface/complex_head.h"
#include "interface/player.h"
#include "interface/screen_exports.h"
#include "interface/screen_host.h"
#include "interface/vehicle.h"
#include "interface/world_settings.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/draw/colour_tables.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/hud/hud_draw.h"
#include "screen/core/module/module_state.h"
#include "screen/core/hud/radar_icons.h"
#include "screen/core/draw/text.h"
#include "screen/core/module/views.h"
#include "screen/core/world/world_passes.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Borrowed from the texture store, which can free them behind the HUD's back. Test a pointer with
// StillLoaded before relying on it after a gap.
Texture* s_textures[kHudTextureCount] = {};
// Kept, not copied: the map has to outlive its use here, until ForgetRadarMap or another
// BuildRadarPicture replaces the pointer. The altimeter reads terrain heights through it during
// drawing.
const MapData* s_map = nullptr;
RadarMapping s_mapping;
std::uint16_t s_picture[kRadarPictureSize * kRadarPictureSize];

// Colours of the HUD.
constexpr std::uint32_t kHudArtColour = 0x80FFFFFF;
constexpr std::uint32_t kPanelFill = 0x7F003D2B;
// The top byte is 0, which does no harm because Outline draws with blending off.
constexpr std::uint32_t kOutline = 0x00F4AE05;
constexpr std::uint32_t kWarningColour = 0x7FFF0000;

// Icon cells of the gauges in "CiCityD1" by index (width 0: none).
struct GaugeIcon {
  int u, v, width;
};
// An index without a cell returns width 0, and DrawGauge then draws the column without an icon.
GaugeIcon GaugeIconOf(int index) {
  switch (index) {
    case 4: return {125, 194, 18};
    case 5: return {141, 194, 18};
    case 6: return {142, 212, 12};
    case 7: return {123, 139, 18};
    case 8: return {140, 176, 18};
    case 9: return {124, 176, 18};
    case 10: return {123, 139, 18};
    case 11: return {237, 199, 18};
    case 15: return {123, 158, 18};
    case 16: return {140, 158, 18};
    default: return {0, 0, 0};
  }
}

// The texture is still one of the store's (TextureFreeAll may have freed it).
bool StillLoaded(Texture* texture) {
  if (!texture) return false;
  // The pointer is only compared with the store's list and never followed, since it may refer to
  // memory that has been freed.
  for (Texture* t = TextureGetFirst(); t; t = TextureGetNext(t))
    if (t == texture) return true;
  return false;
}

ScreenHost* Host() { return g_screen.host; }
const WorldSettings* World() { return g_screen.world; }
std::uint32_t GameTime() { return World() ? World()->gameTimeMs : 0; }

// The angle of the matrix's third row in the ground plane: 0 when it points along +z and pi / 2
// along +x. Bearing measures its angles the same way, so the two can be subtracted.
float Heading(const Mat34& m) { return std::atan2(m[6], m[8]); }

float WrapAngle(float a) {
  if (!std::isfinite(a)) return 0.0f;
  // Brings the angle into -pi..pi, for example 3.5 to about -2.78. Non-finite input has already
  // become 0, so no NaN reaches the comparisons of the callers.
  a = std::remainder(a, 2.0f * kPi);
  return a;
}

// ---- Drawing states ------------------------------------------------------------------

void ArtState(Texture* texture) { BeginScreenPicture(texture, true, kHudArtColour); }

// Constant-colour drawing, blended or opaque.
void FlatState(std::uint32_t colour, bool blend) {
  const ScreenDevice& dev = Device();
  dev.AlphaSource(kDevAlphaSourceConstant);
  if (blend) dev.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendZero, kDevBlendZero);
  else dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ColorCombineFunction(kDevColorFormConstant);
  dev.ConstantColorValue(colour);
}

DeviceVertex Pixel(float x, float y) { return ScreenPixelVertex(x, y); }

// A rectangle outline in view pixels, opaque.
void Outline(float x0, float y0, float x1, float y1, std::uint32_t colour) {
  FlatState(colour, false);
  // Callers pass view pixels but the vertices are in screen pixels, so the view's origin is added
  // here. The flat opaque state stays set afterwards, and later drawing has to choose its own.
  const float ox = float(g_currentView.x0), oy = float(g_currentView.y0);
  const DeviceVertex a = Pixel(x0 + ox, y0 + oy), b = Pixel(x1 + ox, y0 + oy);
  const DeviceVertex c = Pixel(x1 + ox, y1 + oy), d = Pixel(x0 + ox, y1 + oy);
  const ScreenDevice& dev = Device();
  dev.DrawLine(&a, &b);
  dev.DrawLine(&b, &c);
  dev.DrawLine(&c, &d);
  dev.DrawLine(&d, &a);
}

// ---- Gauges, warning frame, altimeter ----------------------------------------------

void DrawGauge(int index, float x, float y, float v, int n) {
  // Values below -100 and NaN draw nothing at all. Values from -100 up to 0 still draw the column,
  // with every segment empty.
  if (v < -100.0f || std::isnan(v)) return;
  if (v < 0.0f) v = 0.0f;
  const float s = g_hudScale;
  const float H = HudViewHeight();
  // Values above 1 are held at n segments. With n = 24 and v = 0.5, 12 segments are full. With n =
  // 0 the loop draws none and only the icon appears.
  int filled = int(std::fmin(float(n) * v, float(n)));
  filled = std::max(0, filled);
  const int u = v > 0.6f ? 141 : v > 0.3f ? 141 : 124;
  const int t = v > 0.6f ? 127 : 132;
  ArtState(HudTexture(kHudSprites));
  const float gx = (x - 35.0f) * s;
  // Scales the distance from the bottom edge rather than y itself, so the gauges stay anchored at
  // the bottom: for y = H - 28 and a scale of 2 the base is at H - 56.
  const float base = H - (H - y) * s;
  for (int k = 0; k < n; ++k) {
    const bool full = k < filled;
    // Segments stack upwards every 5 units and are 4 high, which leaves a gap of one unit between
    // them.
    DrawScreenRect(gx, base - float(5 * k + 12) * s, 16.0f * s, 4.0f * s, 1.0f, float(full ? u : 124),
                   float(full ? t : 127), 16.0f, 4.0f);
  }
  const GaugeIcon icon = GaugeIconOf(index);
  if (icon.width > 0)
    DrawScreenRect(gx, base, float(icon.width) * s, 18.0f * s, 1.0f, float(icon.u), float(icon.v), float(icon.width),
                   18.0f);
}

void FillRect(float x0, float y0, float x1, float y1) {
  DrawViewTriangle(x0, y0, x1, y0, x1, y1);
  DrawViewTriangle(x0, y0, x1, y1, x0, y1);
}

void DrawWarningFrame(bool blinking) {
  // Within each 250 ms the frame shows for times 0 to 150 and is dark from 151 to 249. At 1100 ms
  // the remainder is 100 and it shows; at 1160 ms it is 160 and it doesn't.
  if (blinking && GameTime() % 250 >= 151) return;
  FlatState(kWarningColour, true);
  HudClipToView();
  const float W = HudViewWidth(), H = HudViewHeight(), e = 8.0f * g_hudScale;
  FillRect(0, 0, W, e);
  FillRect(0, H - e, W, H);
  // The side strips stop short of the top and bottom ones. The colour is blended, so an overlap
  // would make the corners darker than the rest of the frame.
  FillRect(0, e, e, H - e);
  FillRect(W - e, e, W, H - e);
}

void DrawAltimeter(const Vec3& p, float x, float y, float w, float h) {
  const float max = World() ? World()->radar.altimeter_max_height : 200.0f;
  // Written as a negated test so that NaN is refused along with zero and negative heights, before
  // max becomes a divisor.
  if (!(max > 0.0f)) return;
  const float g = std::clamp(s_map ? TerrainHeight(s_map, p.x, p.z) : 0.0f, 0.0f, max);
  const float a = std::clamp(p.y, 0.0f, max);
  // Pixels per unit of height. For a bar 128 high and a maximum of 200, k is 0.64: ground at 50
  // fills the lowest 32 pixels and an aircraft at 100 has its mark 64 pixels above the bottom.
  const float k = h / max;
  ArtState(HudTexture(kHudSprites));
  DrawScreenRect(x, y + h - g * k, w, g * k, 1.0f, 124, 133, 16, 1);
  DrawScreenRect(x, y, w, h - g * k, 1.0f, 141, 128, 16, 1);
  DrawScreenRect(x, y + h - a * k, w, 4.0f, 1.0f, 141, 132, 16, 4);
}

// ---- The radar picture ---------------------------------------------------------------

void DrawRotatedPicture(float x, float y, float w, float h, float q, float u, float v, float su, float sv,
                        float angle) {
  const CurrentView& cv = g_currentView;
  const ScreenHost* host = Host();
  const float screenW = host ? float(host->screenWidth) : 640.0f, screenH = host ? float(host->screenHeight) : 480.0f;
  const float X = x + float(g_currentView.x0), Y = y + float(g_currentView.y0);
  if (X + w < 0.0f || Y + h < 0.0f || X >= screenW || Y >= screenH) return;
  (void)cv;
  float corners[4][2] = {{u, v}, {u + su, v}, {u + su, v + sv}, {u, v + sv}};
  const float cu = u + su * 0.5f, cvv = v + sv * 0.5f;
  for (auto& c : corners) {
    c[0] -= cu;
    c[1] -= cvv;
  }
  RotatePoints2D(&corners[0][0], 4, angle);
  const float px[4] = {X, X + w, X + w, X}, py[4] = {Y, Y, Y + h, Y + h};
  DeviceVertex vx[4];
  bool outside = false;
  for (int i = 0; i < 4; ++i) {
    vx[i] = Pixel(px[i], py[i]);
    vx[i].tmu[0].sow = (corners[i][0] + cu) * q;
    vx[i].tmu[0].tow = (corners[i][1] + cvv) * q;
    if (vx[i].x < 0.0f || vx[i].y < 0.0f || vx[i].x >= screenW || vx[i].y >= screenH) outside = true;
  }
  const ScreenDevice& dev = Device();
  // Turned corners can reach past the edge of the picture, where wrapping would show the opposite
  // side of the map. Clamping is limited to these two triangles, and wrap mode is put back for the
  // drawing that follows.
  dev.TexClampMode(0, kDevClampClamp, kDevClampClamp);
  // One vertex off the screen is enough to send both triangles through the clipping call;
  // otherwise the plain one is used.
  auto tri = outside ? dev.DrawTriangleWithClip : dev.DrawTriangle;
  tri(&vx[0], &vx[1], &vx[2]);
  tri(&vx[0], &vx[2], &vx[3]);
  g_screen.triangleCounter += 2;
  dev.TexClampMode(0, kDevClampWrap, kDevClampWrap);
  Outline(x, y, x + w, y + h, kOutline);
}

// ---- Target markers -----------------------------------------------------------------

std::uint32_t TeamValue(int team) { return TeamColorTable[std::clamp(team, 0, kColorEntryCount - 1)].value; }
std::uint32_t OwnerValue(int colour) { return PlayerColorTable[std::clamp(colour, 0, kColorEntryCount - 1)].value; }

// Counts at most four characters and stops reading there, so a name longer than that is cut and a
// null one counts as empty.
int NameLength(const char* name) {
  if (!name) return 0;
  int n = 0;
  while (n < 4 && name[n]) ++n;
  return n;
}

void DrawName(const char* name, float x, float y, int colour, bool downwards) {
  const int n = NameLength(name);
  if (n == 0) return;
  BeginText(0, kTextPlayer, std::clamp(colour, 0, kColorEntryCount - 1));
  ResetTextColorStack();
  // Letters are drawn one by one because the string may run down the side of the view. The
  // position is worked out afresh for each letter, 8 pixels after the one before.
  for (int i = 0; i < n; ++i) {
    float cx = downwards ? x : x + 8.0f * float(i), cy = downwards ? y + 8.0f * float(i) : y;
    DrawText(&cx, &cy, name + i, 1, 8.0f, 8.0f);
  }
  EndText();
}

// The arrow at the top (d = +1) or bottom (d = -1) border; `swap` exchanges x and y
// for the left and right borders.
void DrawEdgeArrow(float x, float y, int team, int colour, float d, bool inFront, bool swap) {
  auto T = [&](float ax, float ay, float bx, float by, float cx, float cy) {
    if (swap) DrawViewTriangle(ay, ax, by, bx, cy, cx);
    else DrawViewTriangle(ax, ay, bx, by, cx, cy);
  };
  auto L = [&](float ax, float ay, float bx, float by) {
    if (swap) DrawViewLine(ay, ax, by, bx);
    else DrawViewLine(ax, ay, bx, by);
  };
  const float y1 = y + 10.0f * d, y2 = y + 14.0f * d;
  BeginColourFill(TeamValue(team));
  T(x, y, x + 5, y1, x + 21, y);
  T(x + 5, y1, x + 21, y1, x + 21, y);
  BeginColourFill(OwnerValue(colour));
  T(x + 21, y, x + 21, y1, x + 42, y);
  T(x + 21, y1, x + 37, y1, x + 42, y);
  if (inFront) {
    BeginColourFill(TeamValue(team));
    T(x + 19, y1, x + 21, y2, x + 23, y1);
  }
  BeginBlackLines();
  L(x, y, x + 5, y1);
  if (inFront) {
    L(x + 5, y1, x + 19, y1);
    L(x + 19, y1, x + 21, y2);
    L(x + 21, y2, x + 23, y1);
    L(x + 23, y1, x + 37, y1);
  } else {
    L(x + 5, y1, x + 37, y1);
  }
  L(x + 37, y1, x + 42, y);
}

void DrawDiamond(float x, float y, int team, int colour) {
  BeginColourFill(TeamValue(team));
  DrawViewTriangle(x - 6, y, x, y - 6, x + 6, y);
  BeginColourFill(OwnerValue(colour));
  DrawViewTriangle(x - 6, y, x + 6, y, x, y + 6);
  BeginBlackLines();
  DrawViewLine(x - 6, y, x, y - 6);
  DrawViewLine(x, y - 6, x + 6, y);
  DrawViewLine(x + 6, y, x, y + 6);
  DrawViewLine(x, y + 6, x - 6, y);
  DrawViewLine(x - 6, y, x + 6, y);
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f}) DrawViewLine(x + 8 * sx, y + 8 * sy, x + 3.5f * sx, y + 3.5f * sy);
}

// Four chevrons pointing at a locked target, 10 to 14 pixels out.
void DrawChevrons(float x, float y) {
  BeginBlackLines();
    DrawViewLine(x - 4, y - 14, x, y - 10);
    DrawViewLine(x, y - 10, x + 4, y - 14);
    DrawViewLine(x - 4, y + 14, x, y + 10);
    DrawViewLine(x, y + 10, x + 4, y + 14);
    DrawViewLine(x - 14, y - 4, x - 10, y);
    DrawViewLine(x - 10, y, x - 14, y + 4);
    DrawViewLine(x + 14, y - 4, x + 10, y);
    DrawViewLine(x + 10, y, x + 14, y + 4);
}

}  // namespace

// The marker of another vehicle at its projected point (screen x, y and w).
void DrawTargetMarker(const char* name, const float point[3], int colour, int team, int locked) {
  const float W = HudViewWidth(), H = HudViewHeight();
  float x = point[0] - float(g_currentView.x0), y = point[1] - float(g_currentView.y0);
  const float w = point[2];
  // Views of 42 pixels or less can't hold the arrow, and they would also give the clamps below an
  // upper bound under the lower one, which std::clamp doesn't allow.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || W <= 42.0f || H <= 42.0f) return;
  bool edge = false;
  if (w < 0.0f) {
    float nx = (x - W / 2) / (W / 2), ny = (y - H / 2) / (H / 2);
    if (nx > -1.0f && nx < 1.0f && ny > -1.0f && ny < 1.0f) {
      // A target behind the camera has to show at the border. Both coordinates move outwards by
      // the same amount, so the larger one reaches 1. In a 640 by 480 view the point (480, 240)
      // has nx 0.5 and ny 0, the push is 0.5, and it ends at (640, 360).
      const float push = 1.0f - std::max(std::fabs(nx), std::fabs(ny));
      nx += nx < 0.0f ? -push : push;
      ny += ny < 0.0f ? -push : push;
    }
    x = nx * (W / 2) + W / 2;
    y = ny * (H / 2) + H / 2;
    edge = true;
  }
  HudClipToView();
  const bool inFront = w >= 0.0f;
  const int len = NameLength(name);
  // The top and bottom borders take only points clear of the side bands. A point in a corner, such
  // as (5, 5), falls through to the left or right border below.
  if (x > 10.0f && x < W - 10.0f && (y < 10.0f || y > H - 10.0f)) {
    // Centres the 42-pixel arrow on the target but keeps it whole inside the view, then drops the
    // fraction so that the outline starts on a whole pixel.
    const float x0 = float(int(std::clamp(x - 21.0f, 0.0f, W - 42.0f)));
    const bool top = y < 10.0f;
    DrawEdgeArrow(x0, top ? 0.0f : H, team, colour, top ? 1.0f : -1.0f, inFront, false);
    // Letters are 8 wide, so starting 4 pixels per letter before the arrow's middle centres the
    // name: four letters begin at x0 + 5.
    DrawName(name, x0 + 21.0f - 4.0f * float(len), top ? 0.0f : H - 10.0f, colour, false);
    return;
  }
  if (x <= 10.0f || x >= W - 10.0f) {
    const float y0 = float(int(std::clamp(y - 21.0f, 0.0f, H - 42.0f)));
    const bool left = x <= 10.0f;
    // Because of the swap the coordinate along the side goes in first and the border's own x
    // second.
    DrawEdgeArrow(y0, left ? 0.0f : W, team, colour, left ? 1.0f : -1.0f, inFront, true);
    DrawName(name, left ? 0.0f : W - 10.0f, y0 + 21.0f - 4.0f * float(len), colour, true);
    return;
  }
  const float cx = std::clamp(x, 10.0f, W - 10.0f), cy = std::clamp(y, 10.0f, H - 10.0f);
  if (cx != x || cy != y) edge = true;
  const float range = World() ? World()->radar.display_range : 300.0f;
  if (inFront) {
    // Within display range a target in front gets no diamond, since the vehicle itself is there to
    // be seen. The chevrons of a lock don't depend on the range.
    if (edge || w > range) DrawDiamond(cx, cy, team, colour);
    if (locked) DrawChevrons(cx, cy);
  } else {
    DrawDiamond(W - cx, H - cy, team, colour);
  }
}

Texture* HudTexture(int index) {
  if (index < 0 || index >= kHudTextureCount) return nullptr;
  return s_textures[index];
}

// Centres the map in the square picture. In a picture 256 wide, a map of 128 by 100 cells gets
// offX 64 and offZ 78. The span is the larger side, 128, so the area at u0, v0 is a square that
// holds the whole map.
RadarMapping RadarMappingOf(const MapData* map) {
  RadarMapping m;
  const int w = map ? std::clamp(map->width, 0, kRadarPictureSize) : 0;
  const int h = map ? std::clamp(map->height, 0, kRadarPictureSize) : 0;
  m.offX = (kRadarPictureSize - w) / 2;
  m.offZ = (kRadarPictureSize - h) / 2;
  // RadarColumn and RadarRow divide by this value, so a zero, negative or non-finite cell size is
  // left out and the default stays.
  if (map && std::isfinite(map->cellSize) && map->cellSize > 0.0f) m.worldPerTexel = map->cellSize;
  if (w > 0 && h > 0) {
    m.span = std::max(w, h);
    m.u0 = (kRadarPictureSize - m.span) / 2;
    m.v0 = kRadarPictureSize - 1 - (kRadarPictureSize - m.span) / 2 - m.span;
    if (m.v0 < 0) m.v0 = 0;
  }
  return m;
}

float RadarColumn(const RadarMapping& m, float x) { return float(m.offX) + x / m.worldPerTexel; }
// Rows count downwards while z grows upwards on the map, hence the subtraction. Points of cell z
// fall between 254 - offZ - z and one more, which matches the row that BuildPictureTexels gives
// the cell.
float RadarRow(const RadarMapping& m, float z) { return 255.0f - (float(m.offZ) + z / m.worldPerTexel); }

const std::uint16_t* RadarPicture() { return s_picture; }
const RadarMapping& HudRadarMapping() { return s_mapping; }

namespace {

// The picture of the HUD's map into s_picture.
void BuildPictureTexels() {
  std::fill(std::begin(s_picture), std::end(s_picture), kRadarBackground);
  // Set before the check for a missing map, so the mapping matches s_map even when the picture
  // stays plain background.
  s_mapping = RadarMappingOf(s_map);
  const MapData* map = s_map;
  if (!map || !map->cells) return;
  const int w = std::clamp(map->width, 0, kRadarPictureSize), h = std::clamp(map->height, 0, kRadarPictureSize);
  for (int z = 0; z < h; ++z)
    for (int x = 0; x < w; ++x) {
      // Cells are stored with a fixed row length of kMapGridSize, whatever the map's own width, so
      // the width mustn't be used as the stride.
      const int cellIndex = z * kMapGridSize + x;
      if (cellIndex >= map->cellCount) continue;
      const MapCell& cell = map->cells[cellIndex];
      int kind = -1;
      if (map->tileEntries && cell.tileEntry < map->tileEntryCount && map->tileEntries[cell.tileEntry].shape)
        kind = map->tileEntries[cell.tileEntry].shape->kind;
      // Cells whose tile entry or shape can't be found keep kind -1 and are painted as plain land.
      const std::uint16_t value = kind == 4 ? kRadarBackground : kind == 3 ? kRadarTerrain3 : kRadarLand;
      const int col = s_mapping.offX + x, row = 254 - s_mapping.offZ - z;
      if (row >= 0 && row < kRadarPictureSize && col < kRadarPictureSize) s_picture[row * kRadarPictureSize + col] = value;
    }
  // Bridges are marked on their cell.
  ScreenHost* host = Host();
  if (!host || !host->firstComplexOfKind || !host->nextComplex) return;
  int guard = 0;
  // Runs after the terrain loop so that a bridge replaces the colour of its cell. The guard ends
  // the walk after 65536 steps if the list should never end.
  for (Complex* c = host->firstComplexOfKind(kComplexBridge); c && guard < 65536; c = host->nextComplex(c), ++guard) {
    Vec3 p{};
    MapObjectPosition(&ComplexHeadOf(c)->object, &p);
    const float fc = std::trunc(p.x / s_mapping.worldPerTexel), fr = std::trunc(p.z / s_mapping.worldPerTexel);
    if (!std::isfinite(fc) || !std::isfinite(fr)) continue;
    // The value is clamped before the conversion, since turning a float outside int's range into
    // an int is undefined. The bounds test below then drops bridges that lie off the picture.
    const int col = s_mapping.offX + int(std::clamp(fc, -1000.0f, 1000.0f));
    const int row = 254 - s_mapping.offZ - int(std::clamp(fr, -1000.0f, 1000.0f));
    if (col >= 0 && col < kRadarPictureSize && row >= 0 && row < kRadarPictureSize)
      s_picture[row * kRadarPictureSize + col] = kRadarBridge;
  }
}

}  // namespace

int BuildRadarTexture(Texture* radar) {
  if (!radar) return 2;
  BuildPictureTexels();
  // The texture cache is cleared only when the write returns true.
  if (BackEnd().TextureWrite565(radar, s_picture, kRadarPictureSize, kRadarPictureSize)) TextureCacheClear();
  return 0;
}

void ReleaseHudTextures() {
  for (Texture*& t : s_textures) {
    // Textures the store has already freed are only forgotten; releasing them again would use a
    // dead pointer. Every slot ends up null, so a second call does nothing.
    if (StillLoaded(t)) TextureRelease(t, 0);
    t = nullptr;
  }
}

int LoadHudTextures() {
  ReleaseHudTextures();
  for (int i = 0; i < kHudTextureCount; ++i) {
    Texture* t = nullptr;
    if (TextureAdd(kHudTextureNames[i], &t, 0) != kResultOk || !t) {
      // Emptying the radar slot makes the StillLoaded test in DrawHud fail, so the next frame
      // tries the load again. Textures loaded into other slots stay there for the
      // ReleaseHudTextures call that opens the next attempt.
      s_textures[kHudRadar] = nullptr;
      return 2;
    }
    s_textures[i] = t;
  }
  TextureCacheClear();
  return BuildRadarTexture(s_textures[kHudRadar]);
}

int BuildRadarPicture(const MapData* map) {
  if (!map) return 2;
  // Has to be stored before the load, because LoadHudTextures paints the radar picture from s_map.
  s_map = map;
  const int r = LoadHudTextures();
  if (r != 0) return r;
  // The result isn't passed on: DrawHud tests whether the icons are loaded and repeats the call if
  // they aren't.
  LoadRadarIcons();
  return 0;
}

// Only the map pointer and the mapping are reset. The picture and its texture keep their content
// until the next build.
void ForgetRadarMap() {
  s_map = nullptr;
  s_mapping = RadarMappingOf(nullptr);
}

namespace {

// ---- The jeep's panel -------------------------------------------------------------

// The bearing of a point from the vehicle, in -pi..pi of its heading; false when the
// point lies on the vehicle.
bool Bearing(const Mat34& m, float x, float z, float* bearing, float* distance) {
  const float dx = x - m[9], dz = z - m[11];
  const float d = std::sqrt(dx * dx + dz * dz);
  *distance = d;
  if (!(d > 0.0f) || !std::isfinite(d)) {
    *bearing = 0.0f;
    // At distance 0 the result is true with a bearing of 0, so the point counts as straight ahead.
    // Only a distance that isn't finite gives false.
    return std::isfinite(d);
  }
  *bearing = WrapAngle(std::atan2(dx / d, dz / d) - Heading(m));
  return true;
}

int Direction(float bearing, float inner) {
  if (bearing > -inner && bearing < inner) return 0;
  return bearing < 0.0f ? -1 : 1;
}

void DrawLight(float x, float y, int icon, int colour, int team, int direction) {
  // Both icons are required up front, so a light never shows without the means to show its
  // direction.
  if (!g_radarIcons.table[icon].defined || !g_radarIcons.table[kIconArrow].defined) return;
  DrawRadarIcon(x, y, 0.0f, 0.0f, colour, team, 0.0f, icon);
  if (direction < 0) DrawRadarIcon(x - 10.0f, y, 0.0f, 0.0f, colour, team, 0.0f, kIconArrow);
  else if (direction > 0) DrawRadarIcon(x + 10.0f, y, 0.0f, kPi, colour, team, 0.0f, kIconArrow);
}

void DrawPanelPath(GameObject* vehicle) {
  const float s = g_hudScale;
  const float W = HudViewWidth(), H = HudViewHeight();
  const HudLayout& l = g_hudLayout;
  // The margins are still unscaled here and are multiplied by s in place. This has to come before
  // the layout itself is scaled further down, or the scale would count twice.
  const float x0 = float(int(W - float(l.rightMargin + 32) * s)), x1 = float(int(W - float(l.rightMargin) * s));
  const float y0 = float(int(H - float(l.bottomMargin + 64) * s)), y1 = float(int(H - float(l.bottomMargin) * s));
  FlatState(kPanelFill, true);
  const float ox = float(g_currentView.x0), oy = float(g_currentView.y0);
  const DeviceVertex corners[4] = {Pixel(x0 + ox, y0 + oy), Pixel(x1 + ox, y0 + oy), Pixel(x1 + ox, y1 + oy),
                                   Pixel(x0 + ox, y1 + oy)};
  const int order[4] = {0, 1, 2, 3};
  Device().DrawPolygon(4, order, corners);
  Outline(x0, y0, x1, y1, kOutline);
  HudLayout& L = g_hudLayout;
  // Scales the shared layout in place for the drawing that follows. It may run only once after
  // ResetHudLayout, which DrawHud calls at its start; a second pass would multiply the scale
  // again.
  L.rightMargin = int(float(L.rightMargin) * s);
  L.bottomMargin = int(float(L.bottomMargin) * s);
  L.radarWidth = int(float(L.radarWidth) * s);
  L.radarHeight = int(float(L.radarHeight) * s);
  HudClipToView();
  FlatState(0, true);

  const Mat34& m = *vehicle->GetMatrix();
  const ModelInstance* own = vehicle->GetInstance();
  const int ownColour = own ? own->colour : kNoColour;
  const WorldSettings* ws = World();
  ScreenHost* host = Host();
  if (!host) return;
  const float flagOut = ws ? ws->radar.jeep_light_angle_flag_out : 0.5f;
  const float flagIn = ws ? ws->radar.jeep_light_angle_flag_in : 0.17f;
  const float bunkerOut = ws ? ws->radar.jeep_light_angle_bunker_out : 0.5f;
  const float bunkerIn = ws ? ws->radar.jeep_light_angle_bunker_in : 0.17f;

  GameObject* best = nullptr;
  float bestDistance = 500000.0f, bestBearing = 0.0f;
  ForEachObject(host, kObjectFlag, [&](GameObject* f) {
    const Mat34& fm = *f->GetMatrix();
    float bearing = 0.0f, d = 0.0f;
    if (!Bearing(m, fm[9], fm[11], &bearing, &d)) return;
    // Keeps the nearest flag inside the outer angle on either side. A closer flag outside that
    // angle doesn't count, and with no match the light stays off.
    if (d < bestDistance && bearing > -flagOut && bearing < flagOut) {
      best = f;
      bestDistance = d;
      bestBearing = bearing;
    }
  });
  if (best) {
    const ModelInstance* fi = best->GetInstance();
    const int colour = fi ? fi->colour : kNoColour;
    DrawLight(112, 80, kIconFlag, kNoColour, colour, Direction(bestBearing, flagIn));
  }
  if (host->firstComplexOfKind && host->nextComplex) {
    int guard = 0;
    for (Complex* c = host->firstComplexOfKind(kComplexBunker); c && guard < 65536; c = host->nextComplex(c), ++guard) {
      const ComplexHead* head = ComplexHeadOf(c);
      if (head->object.colour != ownColour) continue;
      Vec3 p{};
      MapObjectPosition(&head->object, &p);
      float bearing = 0.0f, d = 0.0f;
      if (Bearing(m, p.x, p.z, &bearing, &d) && bearing > -bunkerOut && bearing < bunkerOut)
        DrawLight(112, 112, kIconBunker, head->object.colour, head->object.team, Direction(bearing, bunkerIn));
      // The search ends at the first bunker of the vehicle's own colour, whether or not it lay
      // within the angle. Further bunkers of that colour aren't tried.
      break;
    }
  }
}

// ---- The radar path ----------------------------------------------------------------

struct RadarFrame {
  RadarMapping map;
  float ul = 0, vt = 0;  // the picture's texel at the radar's top-left corner
  float rotation = 0;    // -heading
  float playerY = 0;
  int ownColour = kNoColour;
  // A texel covers 4 radar units, so the 32 texels shown fill 128. DrawRadarPath sets ul to 16
  // texels before the player's column, which puts the player at 64, and ry works the same way.
  float rx(float x) const { return (RadarColumn(map, x) - ul) * 4.0f; }
  float ry(float z) const { return (RadarRow(map, z) - vt) * 4.0f; }
};

void IconState() {
  FlatState(0, true);
  HudClipToRadar();
}

void DrawNorthMarker(float heading) {
  // The arm of 128 is longer than the way from the centre to a corner, about 91, so clipping it to
  // the window finds the border in whatever direction north lies.
  float end[2] = {0.0f, 128.0f};
  RotatePoints2D(end, 1, kPi - heading);
  float x1 = kRadarCentre, y1 = kRadarCentre, x2 = kRadarCentre + end[0], y2 = kRadarCentre + end[1];
  HudClipToRadar();
  if (!ClipLineToWindow(&x1, &y1, &x2, &y2)) return;
  // Keeps the marker's middle 5 units from the border, so the box of 4 units each way drawn around
  // it isn't cut off.
  const float cx = std::clamp(x2, 5.0f, 123.0f), cy = std::clamp(y2, 5.0f, 123.0f);
  g_hudLineColour = ColorPalette[25];
  DrawRadarLine(cx - 4, cy - 4, cx + 4, cy - 4);
  DrawRadarLine(cx + 4, cy - 4, cx + 4, cy + 4);
  DrawRadarLine(cx + 4, cy + 4, cx - 4, cy + 4);
  DrawRadarLine(cx - 4, cy + 4, cx - 4, cy - 4);
  DrawRadarLine(cx - 2, cy + 2, cx - 2, cy - 2);
  DrawRadarLine(cx - 2, cy - 2, cx + 2, cy + 2);
  DrawRadarLine(cx + 2, cy + 2, cx + 2, cy - 2);
}

void DrawRadarPath(LocalPlayer* player, View* view, Vehicle* vehicle) {
  ScreenHost* host = Host();
  const float s = g_hudScale;
  const float W = HudViewWidth(), H = HudViewHeight();
  const Mat34& m = *vehicle->GetMatrix();
  const Vec3 P{m[9], m[10], m[11]};
  const float heading = Heading(m);
  const ModelInstance* ownInstance = vehicle->GetInstance();
  const bool aircraft = vehicle->type == kObjectHeli || vehicle->type == kObjectJet;
  if (aircraft) DrawAltimeter(P, W - 30.0f * s, H - 16.0f * s - 128.0f * s, 16.0f * s, 128.0f * s);

  RadarFrame f;
  f.map = s_mapping;
  f.ul = RadarColumn(f.map, P.x) - 16.0f;
  f.vt = RadarRow(f.map, P.z) - 16.0f;
  // The icons turn by the opposite sign to the angle given to DrawRotatedPicture. That call turns
  // texture coordinates, and turning those one way makes the visible picture turn the other way.
  f.rotation = -heading;
  f.playerY = P.y;
  f.ownColour = ownInstance ? ownInstance->colour : kNoColour;

  HudLayout& L = g_hudLayout;
  // Scales the shared layout once per frame, as in DrawPanelPath. The picture's position below is
  // computed from these scaled values, so they mustn't be multiplied by s again there.
  L.rightMargin = int(float(L.rightMargin) * s);
  L.bottomMargin = int(float(L.bottomMargin) * s);
  L.radarWidth = int(float(L.radarWidth) * s);
  L.radarHeight = int(float(L.radarHeight) * s);
  ArtState(HudTexture(kHudRadar));
  Device().ChromakeyMode(kDevChromaOff);
  DrawRotatedPicture(W - float(L.radarWidth + L.rightMargin), H - float(L.radarHeight + L.bottomMargin),
                     float(L.radarWidth), float(L.radarHeight), 1.0f, f.ul, f.vt, 32.0f, 32.0f, heading);

  // The picture leaves its outline state and the view's clip behind, so flat blending and the
  // radar's clip are set before the first icon.
  IconState();
  if (!host) return;
  ForEachComplex(host, kComplexBunker, [&](Complex* c) {
    const MapObject& o = ComplexHeadOf(c)->object;
    Vec3 p{};
    MapObjectPosition(&o, &p);
    DrawBunkerIcon(f.rx(p.x), f.ry(p.z), 0.0f, o.colour, o.team, f.rotation, o.colour == f.ownColour);
  });
  for (int kind : {kComplexFlagTower, kComplexFuel, kComplexAmmo, kComplexSam}) {
    ForEachComplex(host, kind, [&](Complex* c) {
      const ComplexHead* head = ComplexHeadOf(c);
      // Complexes with this flag are left off the radar. The bunker loop above doesn't test it.
      if (head->flags & kComplexOffRadar) return;
      Vec3 p{};
      MapObjectPosition(&head->object, &p);
      const float x = f.rx(p.x), y = f.ry(p.z);
      const int team = head->object.team;
      if (kind == kComplexFlagTower) DrawFlagTowerIcon(x, y, 0.0f, team, f.rotation);
      else if (kind == kComplexFuel) DrawFuelMark(x, y, 0.0f, team, f.rotation);
      else if (kind == kComplexAmmo) DrawAmmoMark(x, y, 0.0f, team, f.rotation);
      else DrawSamMark(x, y, 0.0f, team, f.rotation);
    });
  }

  const LockOnRef* lock = vehicle->LockOnRecord();
  // The locked object is looked up once and then compared by pointer with each vehicle in the
  // loop.
  GameObject* target = lock && host->objectByHandle ? host->objectByHandle(lock->target) : nullptr;
  const ViewCamera& camera = view->camera;
  ForEachObject(host, kObjectVehicleList, [&](GameObject* o) {
    if (o->type < kObjectHeli || o->type > kObjectAsv) return;
    const ModelInstance* inst = o->GetInstance();
    if (!inst) return;
    const Mat34& om = *o->GetMatrix();
    DrawVehicleIcon(int(o->type), f.rx(om[9]), f.ry(om[11]), om[10] - f.playerY, Heading(om), inst->colour,
                    inst->team, f.rotation);
    // The player's own vehicle has its radar icon by now but gets no marker in the 3D view.
    if (o == vehicle) return;
    // A lock counts once its time has been set and reached; 0 means no time is set. Until then the
    // target is marked without chevrons.
    const bool locked = lock && target == o && lock->lockTime != 0 && std::uint32_t(lock->lockTime) <= GameTime();
    Vec3 world{om[9], om[10], om[11]}, eye{};
    FrameTransformPoint(camera.frame.inverse, &eye, world);
    float point[3] = {eye.x, eye.y, eye.z};
    ProjectPoint(point);
    const char* name = host->participantName ? host->participantName(inst->colour) : nullptr;
    DrawTargetMarker(name, point, inst->colour, inst->team, locked ? 1 : 0);
    // DrawTargetMarker switches to the view's clip and its own colours, so the radar state has to
    // be restored before the next vehicle's icon.
    IconState();
  });
  ForEachObject(host, kObjectCarrier, [&](GameObject* o) {
    const ModelInstance* inst = o->GetInstance();
    if (!inst) return;
    const Mat34& om = *o->GetMatrix();
    DrawCarrierIcon(f.rx(om[9]), f.ry(om[11]), 0.0f, Heading(om), inst->colour, inst->team, f.rotation,
                    inst->colour == f.ownColour);
  });
  ForEachObject(host, kObjectFlag, [&](GameObject* o) {
    const ModelInstance* inst = o->GetInstance();
    if (!inst) return;
    const Mat34& om = *o->GetMatrix();
    DrawFlagIcon(f.rx(om[9]), f.ry(om[11]), 0.0f, inst->team, f.rotation);
  });
  for (int type : {kObjectRocket, kObjectMissile, kObjectMortarShell, kObjectTorpedo}) {
    ForEachObject(host, type, [&](GameObject* o) {
      const ModelInstance* inst = o->GetInstance();
      if (!inst) return;
      const Mat34& om = *o->GetMatrix();
      DrawMunitionMark(f.rx(om[9]), f.ry(om[11]), 0.0f, inst->colour, f.rotation);
    });
  }
  DrawNorthMarker(heading);
  (void)player;
}

}  // namespace

// Resets the layout, checks the textures, then draws the gauges and either the jeep's panel or the
// radar. It returns 0 when there is nothing to draw or the radar was drawn. A failed texture load
// returns 2, but so does the panel path, so 2 alone doesn't mean failure.
int DrawHud(LocalPlayer* player, View* view) {
  if (!player || !view) return 0;
  ResetHudLayout();
  HudClipToView();
  ScreenHost* host = Host();
  if (!host || !host->objectByHandle) return 0;
  GameObject* object = host->objectByHandle(player->vehicle);
  if (!object || object->type < kObjectHeli || object->type > kObjectAsv) return 0;
  // Every object of types 13..18 is a vehicle.
  auto* vehicle = static_cast<Vehicle*>(object);
  const std::uint32_t type = vehicle->type;
  // Makes room for the altimeter, which takes the strip from 30 to 14 scaled pixels off the right
  // edge. It has to follow ResetHudLayout and come before the radar path scales the margins.
  if (type == kObjectHeli || type == kObjectJet) g_hudLayout.rightMargin = 40;

  // The radar texture stands for the whole set: if it is gone, pointers to other freed textures
  // are dropped and everything is loaded again.
  if (!StillLoaded(s_textures[kHudRadar])) {
    for (Texture*& t : s_textures)
      if (!StillLoaded(t)) t = nullptr;
    if (LoadHudTextures() != 0) return 2;
  }
  if (!g_radarIcons.loaded) {
    const int r = LoadRadarIcons();
    if (r != 0) return r;
  }

  // Gauges.
  float x = 45.0f;
  const float y = HudViewHeight() - 28.0f;
  int n = 24;
  for (int index = 4; index <= 11; ++index) {
    const float v = vehicle->GaugeValue(index);
    // A gauge below -5 takes no column, so the next one closes the gap. Each gauge drawn leaves 4
    // fewer segments for the next: 24, 20, 16 and so on, never under 4.
    if (v >= -5.0f) {
      DrawGauge(index, x, y, v, n);
      x += 18.0f;
      n = std::max(4, n - 4);
    }
  }
  if (type == kObjectPtBoat) {
    DrawGauge(15, x, y, vehicle->GaugeValue(15), n);
    x += 18.0f;
  }
  if (type == kObjectJet) {
    const float v = vehicle->GaugeValue(16);
    // A segment count of 0 draws the icon alone, as a lamp that lights above 0.1.
    if (v > 0.1f) DrawGauge(16, x, y, v, 0);
  }
  if (type == kObjectHeli || type == kObjectJet) {
    const float level = vehicle->GaugeValue(17) * 10.0f;
    // The value is checked and clamped before the conversion to int. The fraction is dropped, so
    // readings of 0.15 and 0.25 give 1 and 2 and blink, while 0.35 gives 3 and a steady frame.
    const int k = std::isfinite(level) ? int(std::clamp(level, -10.0f, 10.0f)) : 0;
    if (k == 1 || k == 2) DrawWarningFrame(true);
    else if (k == 3) DrawWarningFrame(false);
  }

  // A negative reading of gauge 0 selects the direction-light panel in place of the radar. Both
  // branches end with EndHudPrimitives.
  if (vehicle->GaugeValue(0) < 0.0f) {
    DrawPanelPath(vehicle);
    EndHudPrimitives();
    return 2;
  }
  DrawRadarPath(player, view, vehicle);
  EndHudPrimitives();
  return 0;
}
