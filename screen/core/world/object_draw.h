// Drawing of the game's model instances: every node of an instance's layout names a
// render-model part, drawn with the detail record its distance selects, lit by the
// view's light, culled, clipped and drawn polygon by polygon. Translucent polygons of
// the main pass are queued in a fixed pool and drawn after all opaque geometry,
// sorted back to front.
//
// The world content calls, after terrain and shadows: ResetTranslucentList; the decal
// pass (BeginObjectPass(kObjectViewWorld, kObjectPassDecal), DrawMapObject for the
// instances with kInstanceDecalPass or kInstanceDecalPart3); the main pass
// (BeginObjectPass(kObjectViewWorld, kObjectPassMain), DrawMapObject for the others
// without kInstanceForeground); EndObjectPass; DrawTranslucentList; then the
// foreground instances in a main pass of their own. The stage content: reset, stage
// flag set, one main pass of kind kObjectViewStage, end, translucent list.
#pragma once

#include <cstdint>

#include "interface/model.h"

struct Texture;
struct ColorEntry;
struct RModelPart;
struct Mat34;
struct Vec3;

inline constexpr int kObjectViewWorld = 2;
inline constexpr int kObjectViewStage = 4;
inline constexpr int kObjectPassMain = 0;
inline constexpr int kObjectPassDecal = 1;

// The translucent pool's size.
inline constexpr int kTranslucentTriangles = 4000;

// The module's light levels (256 = full): the ambient level every surface gets and
// the sun level added in proportion to how squarely a surface faces the light. The
// light direction is the current view's camera-space light direction.
struct ModuleLight {
  float ambient = 0.15f * 256.0f;
  float sun = 0.85f * 256.0f;
};
extern ModuleLight g_moduleLight;

// Set by the stage content while it draws: polygon kinds 4 and 12 (the stage
// pictures) are drawn only then.
extern int g_stageDrawing;

// What the object walker knows of a part it is about to draw, after the instance's
// culling and the pass choice.
struct PartDrawContext {
  const ModelInstance* instance;
  const RModelPart* part;
  int partNumber;
  int flags;                 // the instance's flags
  const ColorEntry* colour;  // owner or team colour entry
  int colourIndex;           // the layout's effect colour index (below 64)
  std::uint8_t effect;       // the part's animation byte
  int pass;                  // kObjectPassMain or kObjectPassDecal
  int viewKind;              // kObjectViewWorld or kObjectViewStage
  int cullMask;              // frustum planes the instance crosses (0x40: skip the part's test)
};
// The detail record a view draws of a part whose origin lies at camera depth `depth`:
// 0 near, 1 middle, 2 far, or -1 beyond the far distance (nothing drawn). A stage
// view always takes the near one; part 3 never goes past the middle one; the object
// detail setting scales the near distance unless the instance fixes its detail.
int ChoosePartDetail(const RModelPart& part, float depth, int viewKind, int instanceFlags, int partNumber);
// Whether the far detail `chosen` of a part is a flat model to be turned to face the
// camera (a far record of its own, and the instance does not keep its axes).
bool FarDetailFacesCamera(const RModelPart& part, int chosen, int instanceFlags);
// The view's light direction and the camera's position in the frame of the part
// matrix `m` (camera space to part space through its rows).
void PartFrameLightAndEye(const Mat34& m, Vec3* light, Vec3* eye);

// A module that draws parts its own way (gfx_opengl's world views), or whose part
// drawer queues into batches of its own (its stage views), says so in its back-end
// table (DrawPart, BeginObjectPass, EndObjectPass in back_end.h).

void BeginObjectPass(int viewKind, int pass);
void DrawMapObject(ModelInstance* instance);
void EndObjectPass();

void ResetTranslucentList();
void DrawTranslucentList();
// Translucent triangles queued since the last reset (for the drawing statistics).
int TranslucentTrianglesQueued();

// Gives back the stage-picture textures the drawer took (at ScreenDestroy).
void ReleaseObjectDrawTextures();
