/*
 * Paints the cost grid into a bitmap, one square per map cell, and lays the route over it.
 * CellColour first sorts out cells closed to the class and prices the rest through StepCost, or
 * through the plain built cost for the PT boat. The grid is only read, so it has to be allocated
 * and built beforehand.
 */
#include "game/players/computer/paths/cost_grid_picture.h"

#include <algorithm>
#include <cmath>

#include "game/players/computer/paths/cost_grid.h"

namespace {

constexpr std::uint32_t kBlockedLand = 0x3A3028;
constexpr std::uint32_t kBlockedWater = 0x102050;
constexpr std::uint32_t kRoad = 0x909090;

std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }

// Green at cost 1, yellow near 10, red from 100 on (a logarithmic scale).
std::uint32_t CostColour(int cost) {
  // Costs 1, 10 and 100 give t = 0, 0.5 and 1; anything below 1 is raised to 1 so that log10 stays
  // finite. Cost 31 has t near 0.75 and a green part of about 96.
  const float t = std::clamp(std::log10(float(std::max(cost, 1))) / 2.0f, 0.0f, 1.0f);
  if (t < 0.5f) return Rgb(int(40 + 400 * t), 170, 40);
  return Rgb(240, int(170 - 300 * (t - 0.5f)), 40);
}

bool Water(std::uint8_t kind) { return kind == 3 || kind == 4; }

std::uint32_t CellColour(const CostGridState& g, int x, int y) {
  const std::uint8_t kind = g.centreKind[std::size_t(g.Index(x, y))];
  if (x >= g.width - 1 || y >= g.height - 1) return 0;
  if (g.gridClass == kPathClassPtBoat) return Water(kind) ? CostColour(g.Cost(x, y)) : kBlockedLand;
  const bool ground = g.gridClass >= kPathClassTank && g.gridClass <= kPathClassAsv;
  if (ground && !BridgeAtCell(x, y)) {
    if (kind == 4) return kBlockedWater;
    if (kind == 5) return kBlockedLand;
  }
  // What a step into the cell pays (a bridge entered from a road), with the mine and
  // turret marks of the last search: roads grey while they cost 1.
  const int cost = StepCost(x, y, x, y);
  return (kind == 0 || BridgeAtCell(x, y)) && cost <= 1 ? kRoad : CostColour(cost);
}

void Square(BmpPicture& p, int x, int y, int scale, int inset, std::uint32_t colour) {
  for (int py = y * scale + inset; py < (y + 1) * scale - inset; ++py)
    for (int px = x * scale + inset; px < (x + 1) * scale - inset; ++px) p.SetRgb(px, py, colour);
}

}  // namespace

BmpPicture CostGridPicture(const PathNode* route, int scale) {
  BmpPicture p;
  const CostGridState& g = g_costGrid;
  if (!g.allocated) return p;
  scale = std::clamp(scale, 1, 16);
  p.Resize(g.width * scale, g.height * scale, 24);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) Square(p, x, y, scale, 0, CellColour(g, x, y));
  // At scale 8 the inset is 2, leaving a 4-pixel square with the cell's colour around it; below 4
  // the route covers the whole cell.
  const int inset = scale >= 4 ? scale / 4 : 0;
  int steps = 0;
  // The step limit ends the walk even if the list loops back on itself.
  for (const PathNode* n = route; n && steps < g.width * g.height * 2; n = n->next, ++steps) {
    if (n->x >= g.width || n->y >= g.height) continue;
    const std::uint32_t colour = n == route ? kPictureRouteStart : n->next ? kPictureRoute : kPictureRouteGoal;
    Square(p, n->x, n->y, scale, inset, colour);
    if (PathIsPending(n)) break;
  }
  return p;
}
