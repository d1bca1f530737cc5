// gfx_opengl's world frame, part drawer and terrain tiles (what the module's own
// files give the core's world content); visible for the module's tests.
#pragma once

#include <cstdint>

#include "common/result.h"

struct View;
struct ViewCamera;
struct MapData;
struct WorldFrameContent;

struct TileRegion;

// The terrain pass of a world view below the clouds: the region's cells into the
// texture batches, then drawn.
void QueueTerrainTiles(const TileRegion& region, const MapData& map, const ViewCamera& camera);

int DrawWorldContentGl(View* view, const WorldFrameContent& content);
void DrawTranslucentListGl();
void ResetTranslucentListGl();
int TranslucentRecordsGl();
