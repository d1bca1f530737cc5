// gfx_opengl's world frame, part drawer and terrain tiles (what the module's own
// files give the core's world content); visible for the module's tests.
#pragma once

#include <cstdint>

#include "common/math/math3d.h"
#include "common/result.h"

struct View;
struct RModelPart;
struct PartDrawContext;
struct ViewCamera;
struct MapData;
struct WorldFrameContent;

struct TileRegion;

// The terrain pass of a world view below the clouds: the region's cells into the
// texture batches, then drawn.
void QueueTerrainTiles(const TileRegion& region, const MapData& map, const ViewCamera& camera);

int DrawWorldContentGl(View* view, const WorldFrameContent& content);

// What the module's back-end table takes from these files (back_end_opengl.cpp): the
// models' meshes as vertex lists, parts drawn through the texture batches, the stage
// pass's set-up, the whole world frame and the module's own command table.
int GlConvertModelParts(RModelPart* part);
void GlFreeModelParts(RModelPart* part);
bool GlDrawPart(const PartDrawContext& context, const Mat34& view);
void GlBeginObjectPass(int viewKind, int pass);
void GlEndObjectPass(int viewKind);
bool GlDrawWorldFrame(View* view, const WorldFrameContent& content, int* result);
Result GlRegisterCommands();
Result GlUnregisterCommands();
void DrawTranslucentListGl();
void ResetTranslucentListGl();
int TranslucentRecordsGl();
