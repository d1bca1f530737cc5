// The terrain drawing's line of sight: a sweep of sight rays over the cells near the
// camera that finds the cells whose ground rises into view (only those are drawn on
// low line-of-sight detail) and, per cell, the lowest height still visible, which
// tells the object drawing which objects the terrain hides.
#pragma once

#include <cstdint>
#include <vector>

#include "common/math/math_types.h"

struct TileRegion;
struct ViewCamera;

// 1 when the point is hidden behind the terrain or outside the visibility grid; 0
// when it is visible or the line-of-sight pass is off (also while no pass ran for the
// view being drawn: no map, or the terrain not drawn).
int TerrainHidesPoint(const Vec3& point);

// The visibility grid covers the whole tile region from its unclamped origin, indexed
// (z - originZ) * width + (x - originX). A far view's region is wider than 32 cells
// (a far distance of 1000 over cells of 32 spans about 40): a grid of only 32 cells
// from the region's low corner left the camera itself outside it whenever the view
// looked towards lower x or z, and the terrain vanished for half the headings. A
// region wider or deeper than kMaxVisibilityGrid cells gets no pass: every cell drawn.
inline constexpr int kMaxVisibilityGrid = 512;
inline constexpr std::uint8_t kSightPassed = 0x01;  // a sight ray passed over the cell
inline constexpr std::uint8_t kSightRose = 0x02;    // the ground rose above the sight line
inline constexpr std::uint8_t kCellDrawn = 0x10;    // draw the cell

struct VisibilityGrid {
  std::vector<std::uint8_t> flags;
  std::vector<float> lowest;  // lowest visible height
  int originX = 0, originZ = 0;
  int width = 0, depth = 0;  // cells of the grid on x and z
  int valid = 0;      // a pass ran for the view being drawn
  int allDrawn = 0;   // the pass was off: every cell drawn, nothing hidden
};
extern VisibilityGrid g_visibility;

// The line-of-sight pass for the camera over the region (the bound map's terrain).
void TerrainLineOfSight(const ViewCamera& camera, const TileRegion& region);
// No pass for the view being drawn: TerrainHidesPoint answers 0.
void TerrainForgetVisibility();
// Whether cell (x, z) of the map is to be drawn: its flag 0x10, or every cell when
// the pass was off. Cells outside the grid are drawn only then.
bool TerrainCellVisible(int x, int z);
