// The map screen: the radar picture of the map with its grid, the panel art, the
// column of vehicle kinds with the counts left, the team roster with captured flags,
// and the radar icons of what the player's team may see.
#include "screen/core/module/back_end.h"
#include "screen/core/hud/map_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/terrain.h"
#include "interface/complex_head.h"
#include "interface/player.h"
#include "interface/screen_exports.h"
#include "interface/screen_host.h"
#include "interface/vehicle.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/hud/hud.h"
#include "screen/core/hud/hud_draw.h"
#include "screen/core/module/module_state.h"
#include "screen/core/hud/radar_icons.h"
#include "screen/core/draw/text.h"
#include "screen/core/module/views.h"

// Draws the stage's map screen in two passes that share state. DrawStagePanel runs first: it fits
// a 640 x 480 design space into the view, draws map picture, frame, vehicle column and team
// roster, and records where the picture landed. DrawStageMap then lays the radar icons over that
// picture, taking the recorded rectangle when its caller passes a zero size. Both passes get the
// shown part of the radar picture from MapPictureWindowOf, which keeps icons on their cells. Panel
// pieces are placed relative to s_origin, and most go through DrawPanelPiece.
MapScreenRect g_mapScreenRect;
// The vertical letterbox offset of the last panel drawn, in pixels. DrawStageMap uses it for the
// layout's bottom margin, so it is as current as the last DrawStagePanel.
float g_mapPanelOffsetY = 0.0f;

namespace {

// Rows are 16 units apart from y 364, so the fifth ends at 443, just above the frame strip at 448.
// A sixth would run into it.
constexpr int kRosterRows = 5;

// One row of the vehicle column.
struct VehicleRow {
  int kind;
  int count;  // index into the participant's counts
  float x, y, w, h;
  // Texel rectangle in the panel texture; a negative extent samples backwards from u or v and so
  // mirrors the art.
  float u, v, su, sv;
  bool turned;
  // Where the digit of the count goes; it is drawn even when the vehicle's picture is left out.
  float digitX, digitY;
};
// The index in this table is also the row on screen, 80 units per row: DrawStagePanel places the
// highlight marks at 80 times the index. Reordering entries means changing their y and digitY too.
constexpr VehicleRow kVehicleRows[6] = {
    {kObjectTank, kCountTank, 433, 17, 118, 45, 138, 193, 117, 45, false, 339, 24},
    {kObjectAsv, kCountAsv, 443, 92, 96, 56, 1, 81, 96, 56, false, 339, 104},
    {kObjectJeep, kCountJeep, 446, 172, 92, 56, 171, 1, 84, 50, false, 339, 184},
    {kObjectJet, kCountJet, 437, 254, 110, 52, 176, 189, -47, -109, true, 339, 264},
    {kObjectHeli, kCountHeli, 432, 338, 120, 43, 219, 168, -42, -116, true, 339, 344},
    {kObjectPtBoat, kCountPtBoat, 422, 422, 141, 35, 254, 190, -34, -138, true, 339, 424},
};

// Gives 0 for a kind outside the table, so an unknown highlighted kind marks the tank's row.
int RowOfKind(int kind) {
  for (int i = 0; i < 6; ++i)
    if (kVehicleRows[i].kind == kind) return i;
  return 0;
}

// The frame around the map picture and the roster box: design rectangle, then the
// "SelScrD1" rectangle (negative extents mirror), turned or not.
struct FramePiece {
  float x, y, w, h, u, v, su, sv;
  bool turned;
};
// One 35 x 35 corner tile serves all four corners through negative extents, and one 12-texel strip
// is stretched along the edges, turned for the upright ones. The last entry is the background of
// the roster box.
constexpr FramePiece kFramePieces[] = {
    {0, 0, 35, 35, 0, 140, 35, 35, false},      {290, 0, 35, 35, 35, 140, -35, 35, false},
    {0, 290, 35, 35, 0, 175, 35, -35, false},   {290, 290, 35, 35, 35, 175, -35, -35, false},
    {35, 0, 255, 35, 36, 140, 12, 35, false},   {35, 290, 255, 35, 36, 175, 12, -35, false},
    {0, 35, 35, 255, 36, 140, 12, 35, true},    {290, 35, 35, 255, 36, 175, 12, -35, true},
    {0, 325, 325, 35, 36, 140, 12, 35, false},  {0, 360, 22, 120, 36, 140, 12, 35, true},
    {302, 360, 23, 120, 36, 175, 12, -35, true}, {22, 448, 280, 32, 36, 140, 12, 35, false},
    {22, 360, 280, 88, 0, 190, 96, 50, false},
};

// Takes screen pixels and texels. The vertex is full white with 1/w of 1, so texture coordinates
// go in undivided and any tint has to come from the device state.
DeviceVertex Corner(float x, float y, float s, float t) {
  DeviceVertex v{};
  v.x = SnapToGrid(x);
  v.y = SnapToGrid(y);
  v.r = v.g = v.b = v.a = 255.0f;
  v.oow = 1.0f;
  v.tmu[0] = {s, t, 1.0f};
  return v;
}

// Corners must come in order around the outline: the two triangles share the diagonal from corner
// 0 to corner 2, and another order would fold the quad.
void Quad(const float sx[4], const float sy[4], const float tu[4], const float tv[4]) {
  const DeviceVertex a = Corner(sx[0], sy[0], tu[0], tv[0]), b = Corner(sx[1], sy[1], tu[1], tv[1]);
  const DeviceVertex c = Corner(sx[2], sy[2], tu[2], tv[2]), d = Corner(sx[3], sy[3], tu[3], tv[3]);
  const ScreenDevice& dev = Device();
  dev.DrawTriangleWithClip(&a, &b, &c);
  dev.DrawTriangleWithClip(&a, &c, &d);
  g_screen.triangleCounter += 2;
}

struct Origin {
  float x = 0, y = 0;
};
// Top left of the view being drawn, in screen pixels. DrawStagePanel sets it before its first
// piece; the helpers here add it to every position they work out, so calling one earlier would use
// the previous view's origin.
Origin s_origin;

// Places a rectangle of design units on screen by dividing by q and adding s_origin. Texture and
// device state are whatever the caller has set.
void DrawPanelPiece(float x, float y, float w, float h, float u, float v, float su, float sv, float q, bool turned) {
  const float l = s_origin.x + x / q, r = s_origin.x + (x + w) / q;
  const float t = s_origin.y + y / q, b = s_origin.y + (y + h) / q;
  const float sx[4] = {l, r, r, l}, sy[4] = {t, t, b, b};
  if (!turned) {
    const float tu[4] = {u, u + su, u + su, u}, tv[4] = {v, v, v + sv, v + sv};
    Quad(sx, sy, tu, tv);
  } else {
    // A quarter turn: v runs across the screen and u down it. The jet (u 176, v 189, su -47, sv
    // -109) goes from v 80 at the left to 189 at the right, and from u 176 at the top to 129 at
    // the bottom.
    const float tu[4] = {u, u, u + su, u + su}, tv[4] = {v + sv, v, v, v + sv};
    Quad(sx, sy, tu, tv);
  }
}

void DrawWhitePanelPiece(float x, float y, float w, float h, float u, float v, float su, float sv, float q) {
  DrawPanelPiece(x, y, w, h, u, v, su, sv, q, false);
}

void Line(float x1, float y1, float x2, float y2) {
  const DeviceVertex a = Corner(x1, y1, 0, 0), b = Corner(x2, y2, 0, 0);
  Device().DrawLine(&a, &b);
}

// Draws the picture with the state already set, then switches to a flat constant colour for the
// grid. It leaves that state behind, so the caller must call PictureState again before the next
// textured piece.
void DrawMapPicture(float x, float y, float w, float h, float u, float v, float su, float sv, float q) {
  DrawPanelPiece(x, y, w, h, u, v, su, sv, q, false);
  const ScreenDevice& dev = Device();
  dev.AlphaSource(kDevAlphaSourceConstant);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ColorCombineFunction(kDevColorFormConstant);
  // The alpha byte is 0, yet the lines come out solid, because the blend above takes the source at
  // full weight.
  dev.ConstantColorValue(0x0000004C);
  // Must stay the same arithmetic as in DrawPanelPiece, or the grid would slip off the picture.
  const float l = s_origin.x + x / q, r = s_origin.x + (x + w) / q;
  const float t = s_origin.y + y / q, b = s_origin.y + (y + h) / q;
  // Lines start at the left and top edges and stop one step short of the right and bottom ones,
  // where the frame pieces adjoin.
  for (int k = 0; k < 16; ++k) {
    const float yy = t + float(k) * (b - t) / 16.0f, xx = l + float(k) * (r - l) / 16.0f;
    Line(l, yy, r, yy);
    Line(xx, t, xx, b);
  }
}

}  // namespace

// The part of the radar picture to show and its scale in design units per texel. For a span of 128
// the zoom is 255 / 128 = 1.99, so a texel 64 columns from u0 lies 127.5 units in, the middle of
// the area. A span of 0 or less, or of the full 256, keeps the defaults of MapPictureWindow.
MapPictureWindow MapPictureWindowOf(const RadarMapping& m) {
  MapPictureWindow w;
  if (m.span > 0 && m.span < kRadarPictureSize) {
    w.u0 = float(m.u0);
    w.v0 = float(m.v0);
    w.size = float(m.span);
    w.zoom = 255.0f / float(m.span);
  }
  return w;
}

namespace {

void PictureState(Texture* texture) { BeginScreenPicture(texture, false, 0x80FFFFFF); }

// Clamped, so a team number outside the table still yields a colour instead of reading past its
// ends.
std::uint32_t TeamValue(int team) { return TeamColorTable[std::clamp(team, 0, kColorEntryCount - 1)].value; }

// Draws one roster line from x0, y in design units: team box, label, captured flags, then empty
// places up to `slots`. It sets its own device state for each part, since the text and the flat
// box each need a different one.
void DrawRosterRow(const TeamList& T, float x0, float y, float q, int slots, bool names) {
  // 1. The box in the team's colour with a black outline.
  const float X = std::trunc(x0 / q + s_origin.x), Y = std::trunc(y / q + s_origin.y);
  const float BW = std::trunc(40.0f / q), BH = std::trunc(15.0f / q);
  const ScreenDevice& dev = Device();
  dev.AlphaSource(kDevAlphaSourceConstant);
  dev.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ColorCombineFunction(kDevColorFormConstant);
  // The forced alpha of 255 makes the box opaque under the source-alpha blend set above.
  dev.ConstantColorValue(TeamValue(T.team) | 0xFF000000u);
  const DeviceVertex box[4] = {Corner(X, Y, 0, 0), Corner(X + BW, Y, 0, 0), Corner(X + BW, Y + BH, 0, 0),
                               Corner(X, Y + BH, 0, 0)};
  const int order[4] = {0, 1, 2, 3};
  dev.DrawPolygon(4, order, box);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ConstantColorValue(0xFF000000u);
  Line(X, Y, X + BW, Y);
  Line(X + BW, Y, X + BW, Y + BH);
  Line(X + BW, Y + BH, X, Y + BH);
  Line(X, Y + BH, X, Y - 1.0f);
  // 2. The label.
  char label[5] = {};
  const Participant* first = T.memberCount > 0 ? T.members[0] : nullptr;
  if (names && first) {
    // The fifth byte stays 0 and the length loop below stops at the first zero, so longer names
    // are cut to four characters and shorter ones are drawn short.
    for (int i = 0; i < 4; ++i) label[i] = first->name[i];
  } else {
    TeamLabel(T.team, label);
  }
  BeginText(0, kTextPalette, 25);
  ResetTextColorStack();
  // s_origin is in screen pixels while the text position is relative to the current view, hence
  // the subtraction of the view's corner. Four characters of 8 units after a 4-unit margin fit the
  // 40-unit box.
  float tx = (x0 + 4.0f) / q + s_origin.x - float(g_currentView.x0);
  float ty = (y + 4.0f) / q + s_origin.y - float(g_currentView.y0);
  int len = 0;
  while (len < 4 && label[len]) ++len;
  DrawText(&tx, &ty, label, len, 8.0f / q, 8.0f / q);
  EndText();
  // 3. Flags captured, then the empty slots.
  float x = x0 + 40.0f;
  // The text drawing came in between, so the whole textured state is set again here. Chroma key 0
  // drops the flag's background texels.
  dev.ColorCombineFunction(kDevColorFormTextureTimesIterated);
  dev.AlphaControlsITRGBLighting(true);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOn);
  dev.ChromakeyValue(0);
  TextureSelect(HudTexture(kHudFlag));
  // Bounds the reads of `captured` to kMaxTeams entries, whatever count the record holds.
  const int count = std::min<int>(T.capturedCount, kMaxTeams);
  for (int k = 0; k < count; ++k) {
    // The constant colour is the only state that changes from flag to flag; it carries the colour
    // of the team the flag was taken from.
    dev.ConstantColorValue(TeamValue(T.captured[k]) | 0xFF000000u);
    DrawWhitePanelPiece(x, y - 1.0f, 16, 16, 0, 0, 128, 128, q);
    x += 16.0f;
  }
  dev.AlphaControlsITRGBLighting(false);
  dev.ChromakeyMode(kDevChromaOff);
  // Continues from the number of flags: with 3 slots and 1 flag, two empty places follow; with 4
  // flags and 3 slots, all four are drawn and no empty place.
  for (int k = count; k < slots; ++k) {
    DrawWhitePanelPiece(x, y - 1.0f, 16, 16, 0, 128, 128, 128, q);
    x += 16.0f;
  }
}

}  // namespace

// Fits the largest 4:3 area into the view and centres it. 1920 x 1080 gives an area 1440 wide,
// offX 240 and scale 2.25; 1280 x 1024 gives the full width, offY 32 and scale 2.
MapDesignSpace MapDesignSpaceOf(int width, int height) {
  MapDesignSpace d;
  const float W = float(width), H = float(height);
  float area = W;
  if (W / 4.0f > H / 3.0f) {
    area = 4.0f * H / 3.0f;
    d.offX = (W - area) / 2.0f;
  } else {
    d.offY = (H - 3.0f * W / 4.0f) / 2.0f;
  }
  // An empty view would otherwise make the divisor below a division by zero.
  if (!(area > 0.0f)) area = 1.0f;
  d.scale = area / 640.0f;
  // 641 rather than 640 keeps the right edge inside the area: in a 640-pixel view, design x 640
  // lands at 639.0, the last pixel column.
  d.divisor = 641.0f / area;
  return d;
}

// Takes pointers to TeamList pointers, in the form qsort expects; more captured flags sort first.
int CompareTeamsByFlags(const void* a, const void* b) {
  const TeamList* x = *static_cast<TeamList* const*>(a);
  const TeamList* y = *static_cast<TeamList* const*>(b);
  if (x->capturedCount > y->capturedCount) return -1;
  if (x->capturedCount < y->capturedCount) return 1;
  return 0;
}

void TeamLabel(int team, char out[5]) {
  // "TM 1" for team 0; teams from 9 on read "TM10" and so on.
  std::snprintf(out, 5, "TM%2d", std::clamp(team, 0, 98) + 1);
}

// Fills `out` with the own team first, even when it has no members, then the other teams that have
// some, most flags first. Returns the number written, never above capacity. `own` is stored
// unchecked, so entry 0 may be null.
int MapRosterTeams(TeamList* own, TeamList** out, int capacity) {
  if (capacity < 1) return 0;
  int n = 0;
  out[n++] = own;
  ScreenHost* host = g_screen.host;
  if (host && host->firstParticipant && host->nextParticipant) {
    int guard = 0;
    // The guard ends the walk should the host's list loop.
    for (TeamList* t = host->firstParticipant(); t && n < capacity && guard < 256; t = host->nextParticipant(t), ++guard)
      if (t->memberCount > 0 && t != own) out[n++] = t;
  }
  // Sorting starts after entry 0 to keep the own team on top; being stable, it leaves teams with
  // equal flags in the host's order.
  if (n - 1 >= 2)
    std::stable_sort(out + 1, out + n, [](TeamList* a, TeamList* b) { return CompareTeamsByFlags(&a, &b) < 0; });
  return n;
}

// Needs a view whose local player has a participant. Otherwise it returns before touching
// anything, and g_mapScreenRect keeps the rectangle of an earlier call.
void DrawStagePanel(View* view) {
  ScreenHost* host = g_screen.host;
  if (!view || !host || !host->playerOfView) return;
  LocalPlayer* player = host->playerOfView(view);
  if (!player || !player->participant) return;
  const Participant& part = *player->participant;
  // Switched back to 1 at the end; a return added in between would have to restore it as well.
  BackEnd().SetMipMapMode(0);
  const int W = view->camera.right - view->camera.left + 1, H = view->camera.bottom - view->camera.top + 1;
  const MapDesignSpace d = MapDesignSpaceOf(W, H);
  const float q = d.divisor, s = d.scale, offX = d.offX, offY = d.offY;
  s_origin = {float(view->camera.left), float(view->camera.top)};

  PictureState(HudTexture(kHudRadar));
  // Recorded in screen pixels, view origin included; DrawStageMap takes the origin off again. A
  // 640 x 480 view at 0, 0 gives 34 to 289 both ways.
  g_mapScreenRect.minX = s_origin.x + offX + 34.0f * s;
  g_mapScreenRect.minY = s_origin.y + offY + 34.0f * s;
  g_mapScreenRect.maxX = g_mapScreenRect.minX + 255.0f * s;
  g_mapScreenRect.maxY = g_mapScreenRect.minY + 255.0f * s;
  g_mapScreenRect.valid = 1;
  g_mapPanelOffsetY = offY;
  // The square of the radar picture that holds the map, over the whole picture area:
  // a map of fewer than 256 cells fills it rather than a small patch in its middle.
  const MapPictureWindow window = MapPictureWindowOf(HudRadarMapping());
  DrawMapPicture(offX + 35, offY + 35, 255, 255, window.u0, window.v0, window.size, window.size, q);

  PictureState(HudTexture(kHudPanel));
  // Each 80-unit row is a left piece, strips along its top and bottom, and a right piece: 325 + 85
  // + 163 + 67 = 640, the full design width.
  for (int row = 0; row < 6; ++row) {
    const float y = float(80 * row);
    DrawPanelPiece(offX + 410, offY + y, 163, 8, 162, 1, -8, 40, q, true);
    DrawPanelPiece(offX + 410, offY + y + 72, 163, 8, 162, 1, -8, 40, q, true);
    DrawPanelPiece(offX + 325, offY + y, 85, 80, 0, 0, 85, 80, q, false);
    DrawPanelPiece(offX + 573, offY + y, 67, 80, 86, 0, 67, 80, q, false);
  }
  const int r = RowOfKind(part.highlightedKind);
  DrawPanelPiece(offX + 376, offY + float(80 * r + 7), 24, 24, 101, 84, 24, 24, q, false);
  DrawPanelPiece(offX + 592, offY + float(80 * r + 54), 24, 24, 101, 112, 24, 24, q, false);
  for (const FramePiece& p : kFramePieces) DrawPanelPiece(offX + p.x, offY + p.y, p.w, p.h, p.u, p.v, p.su, p.sv, q, p.turned);
  for (const VehicleRow& row : kVehicleRows)
    if (part.vehiclesLeft[row.count] != 0)
      DrawPanelPiece(offX + row.x, offY + row.y, row.w, row.h, row.u, row.v, row.su, row.sv, q, row.turned);
  // The digits lie in another texture, so they get a second pass over the rows instead of a
  // texture change in each.
  PictureState(HudTexture(kHudSprites));
  for (const VehicleRow& row : kVehicleRows) {
    // Only one digit is drawn, so counts above 9 show as 9.
    const int n = std::min<int>(part.vehiclesLeft[row.count], 9);
    // Digits are stored four to a row, 23 texels apart and 32 down: 7 is column 3, row 1, at u
    // 229, v 130.
    DrawPanelPiece(offX + row.digitX, offY + row.digitY, 24, 32, float(160 + 23 * (n % 4)), float(98 + 32 * (n / 4)),
                   24, 32, q, false);
  }

  TeamList* teams[kMaxTeams + 1];
  const int entries = MapRosterTeams(part.teamRecord, teams, kMaxTeams + 1);
  // Flag places per row, at most the number of other teams listed, and 0 when the host answers no
  // queries.
  const int v = std::clamp(host->gameQuery ? host->gameQuery(3) : 0, 0, std::max(0, entries - 1));
  const bool names = host->gameQuery && host->gameQuery(0) != 0;
  // With more teams than rows, the own team and the four others with the most flags remain.
  for (int i = 0; i < std::min(entries, kRosterRows); ++i) {
    if (!teams[i]) continue;
    const float y = std::trunc(offY) + 364.0f + 16.0f * float(i);
    // Centres the row about x 160: it is 40 + 16 * v wide, and half of that is taken off. With v =
    // 3 it runs from 116 to 204.
    const float x0 = std::trunc(offX + 0.5f) - float(8 * v + 20) + 160.0f;
    DrawRosterRow(*teams[i], x0, y, q, v, names);
  }
  BackEnd().SetMipMapMode(1);
}

// Draws the icons `team` may see over the map picture at x, y, w, h, in pixels relative to the
// view. The size and scale come from g_currentView, so `view` has to be the current one.
void DrawStageMap(View* view, int team, float x, float y, float w, float h) {
  ScreenHost* host = g_screen.host;
  if (!view) return;
  // A zero size asks for the rectangle DrawStagePanel recorded; until that has run once, the zeros
  // are used as they are.
  if (w == 0.0f && h == 0.0f && g_mapScreenRect.valid) {
    x = g_mapScreenRect.minX - float(view->camera.left);
    y = g_mapScreenRect.minY - float(view->camera.top);
    w = g_mapScreenRect.maxX - g_mapScreenRect.minX;
    h = g_mapScreenRect.maxY - g_mapScreenRect.minY;
  }
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
  const float W = HudViewWidth(), H = HudViewHeight();
  g_hudScale = W / 640.0f;
  if (!(g_hudScale > 0.0f)) return;
  // The layout, scale and clip window are the HUD's shared globals, and they stay set to the map's
  // rectangle on return. In a 640-wide view with w 255 the right margin is 385.
  g_hudLayout.rightMargin = int(W - std::trunc(w));
  g_hudLayout.radarWidth = int(std::trunc(w));
  g_hudLayout.bottomMargin = int(H - std::trunc(h) + std::trunc(g_hudScale * g_mapPanelOffsetY));
  g_hudLayout.radarHeight = int(std::trunc(h));
  const float vx = float(g_currentView.x0), vy = float(g_currentView.y0);
  // The window is widened to take in the map rectangle, never narrowed to it: with W 640, x 34 and
  // w 255 the right side stays 640.
  g_hudClipWindow = {std::max(0.0f, std::min(vx, x)), std::max(0.0f, std::min(vy, y)), std::max(W, x + w),
                     std::max(H, y + h)};
  const ScreenDevice& dev = Device();
  dev.AlphaSource(kDevAlphaSourceConstant);
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendZero, kDevBlendZero);
  dev.ChromakeyMode(kDevChromaOff);
  dev.ColorCombineFunction(kDevColorFormConstant);
  if (!host) return;

  const RadarMapping& m = HudRadarMapping();
  const float s = g_hudScale;
  const MapPictureWindow window = MapPictureWindowOf(m);
  // Turns world x into units of a 640-wide view, so the pixel offset x is divided by the scale. In
  // a 1280-wide view with x 68 and a span of 128, a column 64 past u0 gives 127.5 + 34 = 161.5.
  auto rx = [&](float X) { return (RadarColumn(m, X) - window.u0) * window.zoom + x / s; };
  auto ry = [&](float Z) { return (RadarRow(m, Z) - window.v0) * window.zoom + y / s; };
  // Without the host's visibility function nothing counts as seen, so no complex is drawn; `seen`
  // below does the same for objects.
  auto complexSeen = [&](Complex* c) { return host->complexVisibleToTeam && host->complexVisibleToTeam(c, team) > 0; };
  ForEachComplex(host, kComplexBunker, [&](Complex* c) {
    if (!complexSeen(c)) return;
    const MapObject& o = ComplexHeadOf(c)->object;
    Vec3 p{};
    MapObjectPosition(&o, &p);
    DrawBunkerIcon(rx(p.x), ry(p.z), 0.0f, o.colour, o.team, 0.0f, 0);
  });
  for (int kind : {kComplexFlagTower, kComplexFuel, kComplexAmmo, kComplexSam}) {
    ForEachComplex(host, kind, [&](Complex* c) {
      if (!complexSeen(c)) return;
      const ComplexHead* head = ComplexHeadOf(c);
      // Fuel and ammo are marked at level 2 only; flag towers and SAMs at any level.
      if ((kind == kComplexFuel || kind == kComplexAmmo) && ComplexLevel(head->flags) != 2) return;
      Vec3 p{};
      MapObjectPosition(&head->object, &p);
      const int t = head->object.team;
      if (kind == kComplexFlagTower) DrawFlagTowerIcon(rx(p.x), ry(p.z), 0.0f, t, 0.0f);
      else if (kind == kComplexFuel) DrawFuelMark(rx(p.x), ry(p.z), 0.0f, t, 0.0f);
      else if (kind == kComplexAmmo) DrawAmmoMark(rx(p.x), ry(p.z), 0.0f, t, 0.0f);
      else DrawSamMark(rx(p.x), ry(p.z), 0.0f, t, 0.0f);
    });
  }
  // The team is a parameter because flags are asked about under a different number than the other
  // objects.
  auto seen = [&](GameObject* o, int asTeam) {
    return host->objectVisibleToTeam && host->objectVisibleToTeam(o, asTeam) > 0;
  };
  // Walks one object type and hands `draw` the instance, the map position and the heading. Objects
  // without a model instance are skipped, as colour and team are read from it.
  auto each = [&](int type, int asTeam, auto draw) {
    ForEachObject(host, type, [&](GameObject* o) {
      if (!seen(o, asTeam)) return;
      const ModelInstance* inst = o->GetInstance();
      if (!inst) return;
      const Mat34& om = *o->GetMatrix();
      // Matrix elements 9 and 11 are the world x and z. The heading comes from elements 6 and 8: 0
      // when the direction points along +z, a quarter turn when along +x.
      draw(o, *inst, rx(om[9]), ry(om[11]), std::atan2(om[6], om[8]));
    });
  };
  each(kObjectVehicleList, team, [&](GameObject* o, const ModelInstance& i, float px, float py, float hd) {
    DrawVehicleIcon(int(o->type), px, py, 0.0f, hd, i.colour, i.team, 0.0f);
  });
  each(kObjectCarrier, team, [&](GameObject*, const ModelInstance& i, float px, float py, float hd) {
    DrawCarrierIcon(px, py, 0.0f, hd, i.colour, i.team, 0.0f, 0);
  });
  // Flags are queried as team + 100, so team 2 asks as 102. The offset goes to the visibility
  // query alone; the icon is drawn with the instance's own team.
  each(kObjectFlag, team + 100, [&](GameObject*, const ModelInstance& i, float px, float py, float) {
    DrawFlagIcon(px, py, 0.0f, i.team, 0.0f);
  });
  // These types share one mark that shows the team but neither type nor heading.
  for (int type : {kObjectRocket, kObjectMissile, kObjectMortarShell, kObjectTorpedo})
    each(type, team, [&](GameObject*, const ModelInstance& i, float px, float py, float) {
      DrawMunitionMark(px, py, 0.0f, i.team, 0.0f);
    });
}
