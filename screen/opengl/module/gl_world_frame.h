// gfx_opengl's world frame, part drawer and terrain tiles (what the module's own
// files give the core's world content); visible for the module's tests.
#pragma once

#include <cstdint>

#include "common/result.h"

struct View;
struct ViewCamera;
struct MapData;
struct WorldFrameContent;

// The cells a world view draws: first and last row and column (clamped to the map),
// the unclamped origin of the 32 x 32 visibility flags (bit 0x10: draw the cell).
struct GlTileRegion {
  int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
  int originX = 0, originZ = 0;
  bool valid = false;
  std::uint8_t flags[32 * 32] = {};
};

GlTileRegion ComputeGlTileRegion(const ViewCamera& camera, const MapData& map);
void QueueTerrainTiles(const GlTileRegion& region, const MapData& map, const ViewCamera& camera);

int DrawWorldContentGl(View* view, const WorldFrameContent& content);
void DrawTranslucentListGl();
void ResetTranslucentListGl();
int TranslucentRecordsGl();
