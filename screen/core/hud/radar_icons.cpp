// Radar icons: loading the file once and drawing the icons and fixed marks.
#include "screen/core/hud/radar_icons.h"

#include <cmath>
#include <cstdio>

#include "game/core/data/file_service.h"
#include "interface/screen_host.h"
#include "interface/world_settings.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/hud/hud_draw.h"
#include "screen/core/module/module_state.h"

namespace {

// Loads the icon file once and draws radar symbols as coloured line segments. A file icon is
// scaled, turned by its heading, moved to its place relative to the radar centre and then turned
// with the map; the fixed marks have built-in lines and need no file. Colour passes through the
// shared g_hudLineColour, which has to be set before DrawRadarIconLine is called. The per-kind
// wrappers add their own rules, such as staying upright, blinking, or showing a border diamond
// when off the radar. An icon that was not loaded draws nothing.
constexpr const char* kIconFileName = "RADARICO.TXT";

// The parser's messages go to the console.
const bool s_printer = [] {
  // Runs during static initialisation; the variable exists only to trigger it. The pointer's own
  // null is a constant initialiser and is in place earlier, so it cannot overwrite this.
  g_radarIconPrint = ModulePrint;
  return true;
}();

// ---- Drawing -----------------------------------------------------------------------

std::uint32_t TeamColour(int team) {
  // A number out of range, negative ones included, takes the table's last entry, not the nearest
  // one.
  return TeamColorTable[team >= 0 && team < kColorEntryCount ? team : kColorEntryCount - 1].value;
}
std::uint32_t OwnerColour(int colour) {
  return PlayerColorTable[colour >= 0 && colour < kColorEntryCount ? colour : kColorEntryCount - 1].value;
}
constexpr std::uint32_t kBlack = 0x000000;  // palette colour 25

// Null for a kind outside the table as well as for one the file did not define, so callers need a
// single test.
const RadarIcon* DefinedIcon(int kind) {
  if (kind <= 0 || kind >= kRadarIconKinds) return nullptr;
  const RadarIcon& icon = g_radarIcons.table[kind];
  return icon.defined ? &icon : nullptr;
}

void TurnAboutCentre(float* x, float* y, float rotation) {
  // The centre is moved to the origin for the turn and back afterwards.
  float p[2] = {*x - kRadarCentre, *y - kRadarCentre};
  RotatePoints2D(p, 1, rotation);
  *x = p[0] + kRadarCentre;
  *y = p[1] + kRadarCentre;
}

// The diamond of an own carrier or bunker off the radar; false when the point is on it.
bool DrawOwnBorderMark(float x, float y, int colour, float rotation, bool crossed) {
  float p[2] = {x - kRadarCentre, y - kRadarCentre};
  RotatePoints2D(p, 1, rotation);
  float dx = p[0], dy = p[1];
  bool scaled = false;
  // Both parts shrink by the same factor, which keeps the direction from the centre. An offset of
  // (100, -200) becomes (64, -128) here and (32, -64) in the next step, a point on the edge of the
  // square.
  if (std::fabs(dx) > 64.0f) {
    const float k = 64.0f / std::fabs(dx);
    dx *= k;
    dy *= k;
    scaled = true;
  }
  if (std::fabs(dy) > 64.0f) {
    const float k = 64.0f / std::fabs(dy);
    dx *= k;
    dy *= k;
    scaled = true;
  }
  // The point lies within 64 units on both axes, so the caller draws the normal icon.
  if (!scaled) return false;
  // The diamond reaches 3 units each way, so a centre kept in 3..125 keeps its tips in 0..128. The
  // edge point (96, 0) is drawn at (96, 3).
  const float bx = std::fmin(std::fmax(kRadarCentre + dx, 3.0f), 125.0f);
  const float by = std::fmin(std::fmax(kRadarCentre + dy, 3.0f), 125.0f);
  const int cx = int(bx), cy = int(by);
  g_hudLineColour = OwnerColour(colour);
  const float X = float(cx), Y = float(cy);
  DrawRadarIconLine(X, Y - 3, X + 3, Y);
  DrawRadarIconLine(X + 3, Y, X, Y + 3);
  DrawRadarIconLine(X, Y + 3, X - 3, Y);
  DrawRadarIconLine(X - 3, Y, X, Y - 3);
  if (crossed) {
    DrawRadarIconLine(X, Y - 3, X, Y + 3);
    DrawRadarIconLine(X + 3, Y, X - 3, Y);
  }
  return true;
}

// The fixed marks: lines between the given offsets at the turned, whole-unit point.
void DrawFixedMark(float x, float y, float rotation, std::uint32_t colour, const float (*lines)[4], int count) {
  // Only the position turns with the map; the line offsets are added unturned, so the mark stays
  // upright.
  TurnAboutCentre(&x, &y, rotation);
  const float X = std::floor(x), Y = std::floor(y);
  g_hudLineColour = colour;
  for (int i = 0; i < count; ++i)
    DrawRadarIconLine(X + lines[i][0], Y + lines[i][1], X + lines[i][2], Y + lines[i][3]);
}

}  // namespace

int LoadRadarIcons() {
  if (g_radarIcons.loaded) return 0;
  // Cleared before anything can fail, so a failed load leaves no icon to draw. `loaded` stays 0 in
  // that case and the next call tries again.
  for (RadarIcon& icon : g_radarIcons.table) icon = RadarIcon{};
  ScreenHost* host = g_screen.host;
  if (!host || !host->fileService) return 2;
  char path[300];
  // snprintf returns the length it needed, so a path that would be cut short is refused instead of
  // opened.
  if (std::snprintf(path, sizeof path, "%s\\%s", host->graphicsFolder ? host->graphicsFolder : "Graphics",
                    kIconFileName) >= int(sizeof path))
    return 2;
  void* data = nullptr;
  std::uint32_t size = 0;
  if (host->fileService->FileServiceLoad(path, kFileRead, &data, &size) != kResultOk || !data) return 2;
  // The text is read whole, its last character included.
  ParseRadarIcons(static_cast<const char*>(data), size);
  // The buffer can go now: the parser keeps numbers and kinds, not pointers into the text.
  host->fileService->FileServiceFree(data);
  return 0;
}

void DrawRadarIcon(float x, float y, float height, float heading, int colour, int team, float rotation, int kind) {
  const RadarIcon* icon = DefinedIcon(kind);
  if (!icon) return;
  const RadarIconSet& set = g_radarIcons;
  float s = icon->scaleMid;
  if (icon->scaleByHeight) {
    // The limits themselves belong to the middle scale: with the defaults, heights from -50 to 80
    // give 1.0, 81 gives 1.5 and -51 gives 0.667.
    if (height < icon->lowerHeight) s = icon->scaleDown;
    else if (height <= icon->upperHeight) s = icon->scaleMid;
    else s = icon->scaleUp;
  }
  float work[kRadarIconMaxPoints][2];
  // The parser keeps to the same limit; the minimum protects the work array if an icon's count is
  // ever larger.
  const int n = icon->pointCount < kRadarIconMaxPoints ? icon->pointCount : kRadarIconMaxPoints;
  for (int i = 0; i < n; ++i) {
    work[i][0] = set.points[icon->firstPoint + i][0] * s;
    work[i][1] = set.points[icon->firstPoint + i][1] * s;
  }
  // The heading turn must come before the move, while the icon's own origin is still at 0;
  // afterwards it would swing the icon around the radar centre.
  RotatePoints2D(&work[0][0], n, heading);
  for (int i = 0; i < n; ++i) {
    work[i][0] += x - kRadarCentre;
    work[i][1] += y - kRadarCentre;
  }
  RotatePoints2D(&work[0][0], n, rotation);
  for (int i = 0; i < n; ++i) {
    work[i][0] += kRadarCentre;
    work[i][1] += kRadarCentre;
  }
  const int* idx = set.indexes + icon->firstIndex;
  g_hudLineColour = TeamColour(team);
  // Looks at neighbouring entries: 0, 1, 2, -1 draws 0-1 and 1-2, and the pair 2, -1 draws
  // nothing. Markers are negative, so two lists are not joined, and a list of one point leaves no
  // trace.
  for (int i = 0; i + 1 < icon->indexCount; ++i) {
    const int a = idx[i], b = idx[i + 1];
    if (a == kIconPlayerList) g_hudLineColour = OwnerColour(colour);
    else if (a == kIconBlackList) g_hudLineColour = kBlack;
    else if (a == kIconEndList) g_hudLineColour = TeamColour(team);
    if (a >= 0 && b >= 0 && a < n && b < n) DrawRadarIconLine(work[a][0], work[a][1], work[b][0], work[b][1]);
  }
}

void DrawVehicleIcon(int kind, float x, float y, float height, float heading, int colour, int team, float rotation) {
  // Kinds outside 13..18 are ignored without a message.
  if (kind < kIconHeli || kind > kIconAsv) return;
  DrawRadarIcon(x, y, height, heading, colour, team, rotation, kind);
}

void DrawCarrierIcon(float x, float y, float height, float heading, int colour, int team, float rotation, int own) {
  // Tested first, so without a loaded icon the border diamond is left out too.
  if (!DefinedIcon(kIconCarrier)) return;
  if (own && DrawOwnBorderMark(x, y, colour, rotation, false)) return;
  DrawRadarIcon(x, y, height, heading, colour, team, rotation, kIconCarrier);
}

void DrawBunkerIcon(float x, float y, float height, int colour, int team, float rotation, int own) {
  if (!DefinedIcon(kIconBunker)) return;
  if (own && DrawOwnBorderMark(x, y, colour, rotation, true)) return;
  // A heading of -rotation cancels the map's turn: the shape is turned back first and forward
  // again with the map, so only its position moves.
  DrawRadarIcon(x, y, height, -rotation, colour, team, rotation, kIconBunker);
}

void DrawFlagIcon(float x, float y, float height, int team, float rotation) {
  const std::uint32_t time = g_screen.world ? g_screen.world->gameTimeMs : 0;
  // Visible for milliseconds 0 to 500 of each second and hidden for 501 to 999. Without a world
  // the time is 0 and the flag shows steadily.
  if (time % 1000 >= 501) return;
  DrawRadarIcon(x, y, height, -rotation, team, team, rotation, kIconFlag);
}

void DrawFlagTowerIcon(float x, float y, float height, int team, float rotation) {
  DrawRadarIcon(x, y, height, -rotation, team, team, rotation, kIconFlagTower);
}

void DrawFuelMark(float x, float y, float, int team, float rotation) {
  // The same outline as the ammunition mark plus a diagonal, which is what tells the two apart.
  static const float kLines[][4] = {{-2, -1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {-1, 1, -2, -1}, {1, -1, -1, 1}};
  DrawFixedMark(x, y, rotation, TeamColour(team), kLines, 5);
}

void DrawAmmoMark(float x, float y, float, int team, float rotation) {
  static const float kLines[][4] = {{-2, -1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {-1, 1, -2, -1}};
  DrawFixedMark(x, y, rotation, TeamColour(team), kLines, 4);
}

void DrawSamMark(float x, float y, float, int team, float rotation) {
  static const float kLines[][4] = {{1, 0, -2, 0}, {0, -2, 0, 0}};
  DrawFixedMark(x, y, rotation, TeamColour(team), kLines, 2);
}

// Unlike the marks above, this one takes its colour from the owner table, not the team table.
void DrawMunitionMark(float x, float y, float, int colour, float rotation) {
  static const float kLines[][4] = {{-1, 0, 2, 0}, {0, -1, 0, 2}};
  DrawFixedMark(x, y, rotation, OwnerColour(colour), kLines, 2);
}
