// The line-of-sight pass. The view is swept by sight rays fanned out from the camera
// heading across the view's diagonal angle, one ray per cell width at the far
// distance. Each ray walks the ground cell by cell with a sight line that starts on
// the lower edge of the view and is raised one virtual screen row at a time wherever
// the ground rises above it (as a column of a height-field renderer is filled). Cells
// where the ground rose above the sight line, and their neighbours, are drawn; every
// cell remembers the lowest height seen above it, below which an object is hidden.
#include "screen/core/world/terrain_visibility.h"

#include <cmath>
#include <algorithm>
#include <cstddef>

#include "common/terrain.h"
#include "common/math/view_camera.h"
#include "screen/core/module/module_state.h"
#include "screen/core/world/render_map.h"
#include "screen/core/world/terrain_draw.h"

VisibilityGrid g_visibility;

namespace {

constexpr float kTiny = 1.1754944e-38f;
constexpr float kHuge = 3.4028235e38f;
// Bounds that keep the sweep finite for any camera: the rows a sight line may be
// raised (far more than any view has), the rays of one sweep, and view edges short of
// straight up or down.
constexpr float kMaxRows = 4096.0f;
constexpr float kMaxRays = 4096.0f;
constexpr float kMaxEdgeAngle = 1.5f;

// Truncation towards zero, held to a range every cell index fits in (NaN gives 0).
int TruncCells(float v) {
  if (!(v == v)) return 0;
  if (v > 1.0e8f) return 100000000;
  if (v < -1.0e8f) return -100000000;
  return int(v);
}

float ClampAngle(float a) { return a > kMaxEdgeAngle ? kMaxEdgeAngle : (a < -kMaxEdgeAngle ? -kMaxEdgeAngle : a); }

void FillGrid(std::uint8_t flag, float lowest) {
  std::fill(g_visibility.flags.begin(), g_visibility.flags.end(), flag);
  std::fill(g_visibility.lowest.begin(), g_visibility.lowest.end(), lowest);
}

}  // namespace

void TerrainForgetVisibility() { g_visibility.valid = 0; }

void TerrainLineOfSight(const ViewCamera& camera, const TileRegion& region) {
  VisibilityGrid& grid = g_visibility;
  grid.originX = region.originX;
  grid.originZ = region.originZ;
  grid.valid = 1;
  grid.allDrawn = 0;
  grid.width = region.sizeX;
  grid.depth = region.sizeZ;
  const MapData* map = RenderBoundMap();
  const Vec3 f = camera.frame.matrix.Row(2);
  const Vec3 p = camera.frame.matrix.Translation();
  const float pitch = -std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z));
  const float quarter = kPi / 4.0f;
  const bool fits = grid.width > 0 && grid.width <= kMaxVisibilityGrid && grid.depth > 0 &&
                    grid.depth <= kMaxVisibilityGrid;
  if (!map || !fits || pitch > quarter || pitch < -quarter || !g_screen.detail.lowLineOfSight) {
    grid.width = grid.depth = 0;
    grid.flags.clear();
    grid.lowest.clear();
    grid.allDrawn = 1;
    return;
  }
  const int width = grid.width, depth = grid.depth;
  grid.flags.resize(std::size_t(width) * std::size_t(depth));
  grid.lowest.resize(grid.flags.size());
  FillGrid(0, kHuge);

  const float cell = map->cellSize;
  const float half = std::atan(std::sqrt(camera.kx * camera.kx + camera.ky * camera.ky));
  const float d = camera.far * g_screen.detail.fogFactor;
  float step = std::atan2(cell, d);
  if (!(step >= 2.0f * half / kMaxRays)) step = 2.0f * half / kMaxRays;
  const float focal = 400.0f / std::tan(half);
  const float rowHeight = cell / focal;

  // The cells around the camera are always drawn and hide nothing.
  const int cx = TruncCells(p.x / cell - float(region.originX));
  const int cz = TruncCells(p.z / cell - float(region.originZ));
  for (int j = cz - 2; j <= cz + 2; ++j)
    for (int i = cx - 2; i <= cx + 2; ++i)
      if (i >= 0 && i < width && j >= 0 && j < depth) {
        grid.flags[std::size_t(j) * width + i] = kSightPassed | kSightRose;
        grid.lowest[std::size_t(j) * width + i] = kTiny;
      }

  const float bottom = focal * std::tan(ClampAngle(-half - pitch));
  const float top = focal * std::tan(ClampAngle(half - pitch));
  float rowLimit = top - bottom;
  if (!(rowLimit <= kMaxRows)) rowLimit = kMaxRows;
  const float columnStep = step * 800.0f / (2.0f * half);
  float theta = std::atan2(f.x, f.z) + half;
  for (float column = 0.0f; column < 800.0f; column += columnStep, theta -= step) {
    const float du = std::sin(theta), dv = std::cos(theta);
    float u = p.x / cell - float(region.originX), v = p.z / cell - float(region.originZ);
    float h = p.y, g = bottom * rowHeight, r = 0.0f, rows = 0.0f, distance = 0.0f;
    for (;;) {
      const int i = TruncCells(u), j = TruncCells(v);
      if (i < 0 || i >= width || j < 0 || j >= depth) break;
      const std::size_t at = std::size_t(j) * width + i;
      grid.flags[at] |= kSightPassed;
      const float ground = TerrainHeightInCells(map, float(region.originX) + u, float(region.originZ) + v);
      bool last = false;
      if (h < ground) {
        grid.flags[at] |= kSightRose;
        do {
          g += rowHeight;
          h += r;
          rows += 1.0f;
          if (rows >= rowLimit) {
            h = kHuge;
            last = true;
          }
        } while (!(h > ground) && !last);
      }
      if (h < grid.lowest[at]) grid.lowest[at] = h;
      if (last) break;
      u += du;
      v += dv;
      h += g;
      r += rowHeight;
      distance += cell;
      if (!(distance < d)) break;
    }
  }

  // Cells next to ground that rose into view are drawn; a drawn cell no ray passed
  // over hides nothing.
  static std::vector<std::uint8_t> rose;
  rose.resize(grid.flags.size());
  for (std::size_t k = 0; k < rose.size(); ++k) rose[k] = grid.flags[k] & kSightRose;
  for (int j = 0; j < depth; ++j)
    for (int i = 0; i < width; ++i) {
      bool near = false;
      for (int b = j - 1; b <= j + 1 && !near; ++b)
        for (int a = i - 1; a <= i + 1 && !near; ++a)
          near = a >= 0 && a < width && b >= 0 && b < depth && rose[std::size_t(b) * width + a];
      const std::size_t at = std::size_t(j) * width + i;
      if (near) grid.flags[at] |= kCellDrawn;
      if ((grid.flags[at] & kCellDrawn) && !(grid.flags[at] & kSightPassed)) grid.lowest[at] = kTiny;
    }
}

bool TerrainCellVisible(int x, int z) {
  const VisibilityGrid& grid = g_visibility;
  if (grid.allDrawn) return true;
  const int i = x - grid.originX, j = z - grid.originZ;
  if (i < 0 || i >= grid.width || j < 0 || j >= grid.depth) return false;
  return (grid.flags[std::size_t(j) * grid.width + i] & kCellDrawn) != 0;
}

int TerrainHidesPoint(const Vec3& q) {
  if (!g_screen.detail.lowLineOfSight || !g_visibility.valid || g_visibility.allDrawn) return 0;
  const MapData* map = RenderBoundMap();
  if (!map) return 0;
  const int i = TruncCells(q.x / map->cellSize) - g_visibility.originX;
  const int j = TruncCells(q.z / map->cellSize) - g_visibility.originZ;
  if (i < 0 || i >= g_visibility.width || j < 0 || j >= g_visibility.depth) return 1;
  return q.y >= g_visibility.lowest[std::size_t(j) * g_visibility.width + i] ? 0 : 1;
}
