// The passes the world content's frame runs beside its own fog, cloud layer, objects,
// tint, border and logo: sky objects, shadow casters, terrain, HUD and crosshair. Each
// pass has its own file; a pass not built yet has a least version that draws nothing.
#pragma once

#include "common/math/math_types.h"
#include "screen/core/draw/clip.h"

struct View;
class LocalPlayer;
struct ViewCamera;
struct SkyObject;
struct TileRegion;

// ---- Sky objects (sun and lens flares)
// Makes the world content's sky list: the sun along the shadow-sun direction, then its
// flare elements. *head receives the list; null when nothing could be made.
void CreateSkyObjects(SkyObject** head);
// Frees every object of the list and sets *head to null.
void DestroySkyObjects(SkyObject** head);
// Draws the sky objects of `layer` (-1 behind the scene, 1 in front) in `view`.
void DrawSkyPass(SkyObject* head, View* view, int layer);

// ---- Object shadows
// Fills the caster table of the current world view (nothing below shadow level 2).
void CollectShadowCasters();
// 0 when a shadow touches the cell of the four corners (world positions), else 1.
int CellHasShadow(ClipVertex* a, ClipVertex* b, ClipVertex* c, ClipVertex* d);
// Draws the shadow pieces that fall on one terrain triangle; returns 0.
int DrawTriangleShadows(ClipVertex* a, ClipVertex* b, ClipVertex* c);
// A module that batches its own terrain (gfx_opengl) takes the shadow pieces instead of
// the device: each piece as `count` corners in camera space (ClipCamX/Y/Z, depth
// positive ahead), s and t in texels in tmu[0] and the shadow shade in r, wound as
// the terrain triangles the device draws. Null sends the pieces to the device again.
using ShadowPieceSink = void (*)(ClipVertex* const* corners, int count, void* user);
void SetShadowPieceSink(ShadowPieceSink sink, void* user);

// ---- Terrain
// The visible cell range of the camera and the box it covers (six floats: minimum x,
// y, z, then maximum); null when no map is bound or the range is a single cell.
TileRegion* VisibleTileRegion(const ViewCamera& camera, ModelBox* box);
// Draws the cells of the region.
void DrawTerrain(TileRegion* region);

// ---- HUD and crosshair, over a local player's world view
// 0 after the radar path, 2 after the panel path or when a HUD texture is missing.
int DrawHud(LocalPlayer* player, View* view);
void DrawCrosshair(LocalPlayer* player, View* view);

// ---- Map screen, over a stage view in its map mode
// The picture, grid, panel, vehicle column and roster for the player of the view.
void DrawStagePanel(View* view);
// The icons of what `team` may see over (x, y, w, h) pixels of the view; w = h = 0:
// over the map picture of the last panel.
void DrawStageMap(View* view, int team, float x, float y, float w, float h);

// ---- A module's own world frame
// What the world content holds for its frame beside the view.
struct Texture;
struct WorldFrameContent {
  SkyObject* sky = nullptr;  // the sky objects' list
  float tint = 0.0f;         // the view tint level
  int logoOn = 0;            // the logo overlay and its position
  int logoX = 0, logoY = 0;
  Texture* logo = nullptr;
};
// A module that draws the whole world frame itself (gfx_opengl) says so in its
// back-end table (DrawWorldFrame in back_end.h).
