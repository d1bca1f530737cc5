// What a back end supplies to the screen-module core, in one table.
//
// The core is the same in every screen module; a back end (the Glide board, OpenGL,
// the software rasteriser) gives it its drawing device and the few operations that
// differ between modules: its texture store, its own form of the models' meshes and
// of the world frame, its message pictures and backdrop, its console commands. Each
// back end fills one ScreenBackEnd in one file of its module folder and installs it
// when the module is loaded; where it keeps the core's behaviour it puts the core's
// named default (the Core* functions below) in the table on purpose. Every entry
// must be set: the core checks the table when the module starts (BackEndMissingEntry)
// and refuses to start with an "ERROR: " line naming the missing entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/math/math3d.h"
#include "common/result.h"

struct ScreenDevice;
struct Texture;
struct View;
struct RModelPart;
struct PartDrawContext;
struct WorldFrameContent;
struct ViewCamera;
class BackdropContent;

struct ScreenBackEnd {
  // The module's drawing device (screen/core/module/device.h).
  const ScreenDevice* device;

  // ---- Texture store, beside the Texture exports the back end defines
  // Creates the store at ScreenInit (after the board is up): 0, or the failure.
  Result (*InitTextureStore)();
  // Frees every texture and the store at ScreenDestroy.
  void (*ReleaseTextureStore)();
  // A texture's minification and magnification filters (kDevFilterPoint, kDevFilterBilinear).
  void (*SetTextureFilter)(Texture* texture, int minFilter, int magFilter);
  // 1: the per-frame mipmap mode (nearest, dithered); 0: nearest without dither.
  void (*SetMipMapMode)(int mode);
  // Reloads the textures chosen for another colour scheme than the world's, when a map
  // opens; a store that picks the scheme's picture at selection does nothing.
  void (*ReloadSchemeTextures)();
  // Rewrites a texture's largest level from 16-bit RGB565 texels, rows top down,
  // width x height of them (the HUD's radar picture built from the map); where the
  // picture is smaller only its part is written. Each store converts them to its own
  // form. False when the texture cannot take them.
  bool (*TextureWrite565)(Texture* texture, const std::uint16_t* texels, int width, int height);

  // ---- Models
  // Converts a newly read model's part into the module's own mesh form (0, or the
  // failure RModelAdd answers) and frees it when the model goes.
  int (*ConvertModelParts)(RModelPart* part);
  void (*FreeModelParts)(RModelPart* part);
  // Draws a part its own way and answers true, or answers false and the core draws it
  // polygon by polygon. `view` is the part's camera-space matrix.
  bool (*DrawPart)(const PartDrawContext& context, const Mat34& view);
  // Set up and finish an object pass of a part drawer that queues into batches.
  void (*BeginObjectPass)(int viewKind, int pass);
  void (*EndObjectPass)(int viewKind);
  // 256 where the device takes the map's texture coordinates in texels of a 256-texel
  // texture; 1 for a module that keeps the map's own units and scales at drawing.
  float (*MapTexCoordScale)();

  // ---- Contents
  // Draws the whole world frame itself and answers true with the content's Draw
  // result in *result, or answers false and the core draws the frame.
  bool (*DrawWorldFrame)(View* view, const WorldFrameContent& content, int* result);
  // Fills the view behind the core's world frame before its cloud box and sea are
  // drawn: `colour` is the sky colour above the clouds, the fog colour below them.
  void (*FillWorldSky)(const ViewCamera& camera, bool belowClouds, std::uint32_t colour);
  // The export ViewSetMessage: a full-view picture for the message screens.
  Result (*ViewSetMessage)(View* view, const char* name, int texWidth, int texHeight, int redraw);
  // Whether ViewSetBackdrop loads the backdrop's texture (a back end that only clears
  // the view has no use for it).
  bool backdropLoadsTexture;
  // The backdrop's Draw: the view's content flags (kDrawNothingNew, ...).
  int (*DrawBackdrop)(BackdropContent* content, View* view);
  // The stats line: its text from frames per second, the game's averaged frames per
  // second, the frame's triangles and triangles per second, and its glyph size.
  void (*FormatStats)(char* line, std::size_t size, double fps, double averageFps, int triangles,
                      int trianglesPerSecond);
  int statsGlyphWidth, statsGlyphHeight;

  // ---- Console commands
  // Registers and removes the module's console command table through the host.
  Result (*RegisterModuleCommands)();
  Result (*UnregisterModuleCommands)();

  // ---- Vertices
  // The device reads a projected vertex's depth (its distance in front of the camera)
  // from the vertex's a field instead of an alpha (the software device): the core's
  // projection puts the depth there.
  bool vertexDepthInAlpha = false;
  // The device keeps the picture between frames and presents only what was drawn since
  // the last present: frames that change a part of the screen are drawn in that part.
  bool partialFrames = false;
  // Told at the start of each frame's views whether the frame is drawn in part (null:
  // nothing to tell).
  void (*BeginFrameViews)(bool inPart) = nullptr;
};

// Installs the module's table; each back end calls it once, when its module is loaded.
// Returns true so that it can initialise a namespace-scope constant.
bool InstallBackEnd(const ScreenBackEnd* table);
// The installed table. Before a back end installed one it is an all-null table,
// which BackEndMissingEntry names.
const ScreenBackEnd& BackEnd();
// The name of the first entry of `table` the core calls that is null (the device's
// entries as "device entry N"), or null when every one is set.
const char* BackEndMissingEntry(const ScreenBackEnd& table);

// ---- The core's own forms, for back ends that keep them

// ViewSetMessage: a backdrop of the named texture (ViewSetBackdrop).
Result CoreViewSetMessage(View* view, const char* name, int texWidth, int texHeight, int redraw);
// The backdrop tiled with its texture over the view, at the far depth.
int CoreDrawBackdrop(BackdropContent* content, View* view);
// The core's stats line text ("fps:  60.0 afps:  59.9 tri:     123, tps:   7380"),
// drawn in 8 x 12 glyphs.
void CoreFormatStats(char* line, std::size_t size, double fps, double averageFps, int triangles,
                     int trianglesPerSecond);
inline constexpr int kCoreStatsGlyphWidth = 8, kCoreStatsGlyphHeight = 12;
// Meshes stay the core's: nothing to convert or free.
int CoreConvertModelParts(RModelPart* part);
void CoreFreeModelParts(RModelPart* part);
// Parts are drawn polygon by polygon by the core; the passes need no set-up.
bool CoreDrawPart(const PartDrawContext& context, const Mat34& view);
void CoreBeginObjectPass(int viewKind, int pass);
void CoreEndObjectPass(int viewKind);
// Map texture coordinates in texels of a 256-texel texture.
float CoreMapTexCoordScale();
// The core draws the world frame.
bool CoreDrawWorldFrame(View* view, const WorldFrameContent& content, int* result);
// The view cleared to the colour (the board's buffer clear within the clip window).
void CoreFillWorldSky(const ViewCamera& camera, bool belowClouds, std::uint32_t colour);
// The core's command table ("crosshairs", "stats", "tally", "+tally", "-tally", "2mon").
Result CoreRegisterCommands();
Result CoreUnregisterCommands();
