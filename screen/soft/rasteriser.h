// The software module's own small immediate-mode rasteriser: a state machine in
// the manner of OpenGL 1.1 (capabilities, hints, depth function, texture objects,
// first-error codes), primitives between RasterBegin and RasterEnd, lines, a float
// depth buffer, and the display it draws for: an 8-bit palettised drawing surface
// in memory that PresentFrame copies to the back buffer of the flipping display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/result.h"
#include "platform/display/surface.h"
#include "screen/soft/bmp_reader.h"
#include "screen/soft/gl_enums.h"

// The display objects, one set for the module.
struct SoftDisplay {
  std::unique_ptr<plat::Display> directDraw;
  std::unique_ptr<plat::Surface> primary;  // flipping, one back buffer, the palette attached
  plat::Surface* backBuffer = nullptr;
  std::unique_ptr<plat::Surface> drawing;     // 8-bit, the mode's size: what the rasteriser draws into
  std::unique_ptr<plat::Surface> background;  // the background picture, palette attached
  std::shared_ptr<plat::Palette> palette;     // the display palette
  std::int32_t width = 0, height = 0;
  bool open = false;
};
extern SoftDisplay g_display;

// The display palette's picture; its colour table is the display palette.
inline constexpr const char* kBackgroundPicture = "data\\graphics\\backgrnd.bmp";

// Lock state of the drawing surface.
struct SurfaceLockState {
  plat::SurfaceDesc desc;
  bool locked = false;
  std::uint8_t* row = nullptr;
};
extern SurfaceLockState g_surfaceLock;

struct DepthBuffer {
  std::int32_t width = 0, height = 0;
  std::vector<float> depth;  // row x width + column
  std::int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // clip rectangle, inclusive
};
extern DepthBuffer g_depthBuffer;

// Farther than any depth: the value of the whole buffer after every frame (bits 0x4F800000).
inline constexpr float kDepthFar = 4294967296.0f;

// One vertex of the open primitive.
struct RasterVertexEntry {
  float x = 0, y = 0;  // surface pixels (halved in low resolution)
  float depth = 1;     // distance 1.0..1000.0, smaller is nearer
  float s = 0, t = 0;  // texture coordinates: 1.0 spans the picture once
  float invW = 1;
};

inline constexpr int kRasterMaxVertices = 480;
inline constexpr int kPointBufferSize = 4800;
inline constexpr int kPointFlushCount = 3200;

// A triangle filler: three vertex indexes (and the last one again, which fillers ignore).
using TriangleFiller = void (*)(int a, int b, int c, int d);

// Dirty bits.
inline constexpr std::uint8_t kDirtyFragment1 = 1, kDirtyFragment = 2, kDirtyTexture = 4, kDirtyFacing = 8;
// Fragment flags.
inline constexpr int kFragmentDepth = 4, kFragmentFog = 8;

struct RasterPoint {
  std::int32_t x, y, colour;
};

struct Rasteriser {
  bool cullFace = false, fog = false, depthTest = false, texture2d = false, polygonOffsetFill = false;
  int perspectiveHint = kGlDontCare;
  int fogHint = kGlDontCare;
  int depthFunc = kGlLess;
  int cullFaceMode = kGlBack;
  int frontFace = kGlCcw;
  int textureEnv = kGlModulate;
  int renderMode = kGlRender;
  float s = 0, t = 0, invW = 1;
  TextureObject* texture = nullptr;  // current texture object
  std::uint8_t constantIndex = 0;
  float fogColor[4] = {0, 0, 0, 0};
  std::uint32_t error = 0;
  std::uint8_t dirty = 15;

  // Derived by ValidateRasterState.
  int fragmentFlags = 0;
  TextureObject* activeTexture = nullptr;
  int facingFlags = 0;  // 2: drop back faces
  TriangleFiller activeFiller = nullptr;

  RasterVertexEntry vertices[kRasterMaxVertices];
  int count = 0, start = 0;
  int primitive = kGlNoPrimitive;

  RasterPoint points[kPointBufferSize];
  int pointCount = 0;
};
extern Rasteriser g_raster;

// The default texture object: sampling state set, no picture.
extern TextureObject g_defaultTextureObject;

// Module settings read here: low resolution draws into the top-left quarter and
// PresentFrame stretches it to the whole screen.
extern bool g_lowResolution;

// 2D overlay hooks of the display (the overlay batches are drawn onto the back
// buffer between the frame copy and the flip).
struct DisplayOverlayHooks {
  std::function<void()> createFrameOverlay;
  std::function<void()> drawOverlays;
  std::function<void()> forgetAllOverlays;
  std::function<void()> deleteFrameOverlay;
};
extern DisplayOverlayHooks g_overlayHooks;

// Opens the display: mode, flip chain, drawing surface, palette and background
// picture from kBackgroundPicture, rasteriser state and palette tables. `window`
// receives every presented frame. A background picture that cannot be loaded fails
// the open (kResultFail) and leaves the display closed.
Result CreateDirectDraw(const plat::Presenter& window, int width, int height);
void DestroyDirectDraw();
void PresentFrame();

// Draws into a given 8-bit surface without a display (off-screen pictures, tests):
// the surface becomes the drawing surface and the state is reset. The palette tables
// are built separately (BuildShadeTables).
void RasterUseSurface(std::unique_ptr<plat::Surface> drawing);

void InitRasteriser();
void ResetRasterState();
void ValidateRasterState();

void RasterBegin(int mode);
void RasterTexCoord(float s, float t);
void RasterInvW(float invW);
void RasterVertex(float x, float y, float depth);
void RasterEnd();

void RasterSetCap(int cap, int on);
inline void RasterEnable(int cap) { RasterSetCap(cap, 1); }
inline void RasterDisable(int cap) { RasterSetCap(cap, 0); }
void Hint(int target, int mode);
void RasterDepthFunc(int func);
void SetTextureObject(TextureObject* object);
void SelectDefaultTextureObject();
void SetConstantIndex(std::uint8_t index);
std::int32_t RasterWidth();
std::int32_t RasterHeight();
void RasterError(std::uint32_t code, const char* name);

void SetSurfaceRow(int row);
void NextSurfaceRow();
void ClearDepthBuffer();

// Primitive assembly pieces (exposed for the device layer and tests).
bool CullTriangle(const RasterVertexEntry& a, const RasterVertexEntry& b, const RasterVertexEntry& c);
bool CullQuad(const RasterVertexEntry& a, const RasterVertexEntry& b, const RasterVertexEntry& c,
              const RasterVertexEntry& d);
void RasterLine(int i0, int i1);
void FlushPoints();
