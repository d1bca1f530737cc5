// The drawing device of the screen-module core.
//
// The core was written against a 3D board's call set (screen open and close, buffers,
// depth, combine, blend, chroma key, fog, texture memory, triangles and lines). Every
// board call the core makes goes through this one table, so that the core's code is
// the same in every screen module: the Glide module fills it with the board calls of
// plat::Glide, the software and OpenGL modules with their own forms. Each entry takes
// the arguments of the board call it stands for, with the board's numeric values
// (the constants below); an entry a back end has no meaning for does nothing and
// answers the neutral value (0, false, or success where the core only waits on it).
//
// Each back end names its table in its back-end table (screen/core/module/back_end.h).
#pragma once

#include <cstdint>

namespace plat {
struct Window;
}

// The vertex the core hands to the device: screen x, y (pixels, origin upper left,
// already snapped), colour 0..255, reciprocal w, and per texel unit s/w, t/w, 1/w
// with s and t in texel units of a texture whose longer side spans 0..256. The core
// keeps its own data in z, ooz and the second texel unit; a device never reads them.
struct DeviceVertex {
  float x, y, z;
  float r, g, b;
  float ooz;
  float a;
  float oow;
  struct Unit {
    float sow, tow, oow;
  } tmu[2];
};
static_assert(sizeof(DeviceVertex) == 60, "the device vertex is 15 floats");

// A texture's description: level-of-detail range, aspect, format and its texels
// (all levels, largest first).
struct DeviceTexInfo {
  int smallLod;
  int largeLod;
  int aspect;
  int format;
  const void* data;
};

// The hardware description: the boards found, each with its type and texel units.
struct DeviceBoard {
  int type = 0;
  int texelUnits = 0;
};
struct DeviceHardware {
  int boardCount = 0;
  DeviceBoard boards[4];
};

// A ".3df" texture file's description as the board's utility calls fill it: the
// header values, the table (256 palette words, or the 112-byte NCC table at its
// start), the bytes the texels take and where Gu3dfLoad puts them.
struct DeviceTextureFile {
  std::uint32_t width, height;
  int smallLod, largeLod, aspect, format;
  std::uint32_t table[256];
  void* data;
  std::uint32_t memRequired;
};

// An opaque copy of the device's pipeline state.
struct DeviceState {
  alignas(8) std::uint8_t bytes[256];
};

using DeviceErrorCallback = void (*)(const char* message, int fatal);

struct ScreenDevice {
  // ---- Library and board
  void (*GlideInit)();
  void (*GlideShutdown)();
  bool (*SstQueryBoards)(DeviceHardware* hardware);
  bool (*SstQueryHardware)(DeviceHardware* hardware);
  void (*SstSelect)(int board);
  void (*ErrorSetCallback)(DeviceErrorCallback callback);

  // ---- Screen
  // Opens the screen on the module's window at a resolution code (kDevRes*).
  bool (*SstWinOpen)(plat::Window* window, int resolution, int refresh, int colourFormat, int origin,
                     int colourBuffers, int auxBuffers);
  void (*SstWinClose)();
  std::uint32_t (*SstScreenWidth)();
  std::uint32_t (*SstScreenHeight)();
  bool (*SstControl)(std::uint32_t code);
  std::uint32_t (*SstStatus)();
  void (*GlideGetState)(DeviceState* state);
  void (*Hints)(int hint, std::uint32_t value);

  // ---- Buffers
  // Clears the render buffer to colour 0xAARRGGBB and the depth buffer to `depth`,
  // inside the clip window only.
  void (*BufferClear)(std::uint32_t colour, std::uint32_t alpha, std::uint16_t depth);
  void (*BufferSwap)(int interval);
  int (*BufferNumPending)();
  void (*RenderBuffer)(int buffer);
  // Limits drawing and clears; the maximum is exclusive.
  void (*ClipWindow)(std::uint32_t minX, std::uint32_t minY, std::uint32_t maxX, std::uint32_t maxY);
  // 16-bit values of a buffer (colour buffers as RGB565, aux as stored depth); false
  // when the device cannot read back.
  bool (*LfbReadRegion)(int buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                        std::uint32_t strideBytes, void* destination);
  // Frame-buffer lock around direct fills (the software device); true when held.
  bool (*LfbLock)();
  void (*LfbUnlock)();

  // ---- Depth and culling
  void (*DepthBufferMode)(int mode);
  void (*DepthBufferFunction)(int function);
  void (*DepthMask)(bool on);
  void (*DepthBiasLevel)(int level);
  void (*CullMode)(int mode);

  // ---- Colour, alpha, blend, chroma key
  void (*ColorCombine)(int function, int factor, int local, int other, bool invert);
  void (*AlphaCombine)(int function, int factor, int local, int other, bool invert);
  void (*AlphaBlendFunction)(int rgbSrc, int rgbDst, int alphaSrc, int alphaDst);
  void (*AlphaControlsITRGBLighting)(bool on);
  void (*ConstantColorValue)(std::uint32_t colour);  // 0xAARRGGBB
  // The constant colour as an index of the device's own palette (software device).
  void (*ConstantColorIndex)(int index);
  void (*ChromakeyMode)(int mode);
  void (*ChromakeyValue)(std::uint32_t colour);
  void (*ColorCombineFunction)(int form);  // kDevColorForm*
  void (*AlphaSource)(int source);
  void (*TexCombineFunction)(int tmu, int function);

  // ---- Fog
  void (*FogMode)(int mode);
  void (*FogTable)(const std::uint8_t table[64]);
  void (*FogColorValue)(std::uint32_t colour);
  // Fills a table that ramps linearly from nearW to farW.
  void (*FogGenerateLinear)(std::uint8_t table[64], float nearW, float farW);

  // ---- Texture memory and texture modes
  void (*TexClampMode)(int tmu, int sMode, int tMode);
  void (*TexFilterMode)(int tmu, int minFilter, int magFilter);
  void (*TexMipMapMode)(int tmu, int mode, bool lodBlend);
  void (*TexLodBiasValue)(int tmu, float bias);
  std::uint32_t (*TexMinAddress)(int tmu);
  std::uint32_t (*TexMaxAddress)(int tmu);
  std::uint32_t (*TexCalcMemRequired)(int smallLod, int largeLod, int aspect, int format);
  void (*TexDownloadMipMap)(int tmu, std::uint32_t start, std::uint32_t evenOdd, const DeviceTexInfo* info);
  void (*TexSource)(int tmu, std::uint32_t start, std::uint32_t evenOdd, const DeviceTexInfo* info);
  void (*TexDownloadTable)(int tmu, int table, const void* data);
  void (*TexNCCTable)(int tmu, int table);

  // ---- Drawing
  void (*DrawTriangle)(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c);
  // Vertices may lie outside the screen: clipped to the clip window.
  void (*DrawTriangleWithClip)(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c);
  void (*DrawLine)(const DeviceVertex* a, const DeviceVertex* b);
  void (*DrawPoint)(const DeviceVertex* v);
  // A convex polygon of `count` vertices vlist[ilist[i]], drawn as a fan.
  void (*DrawPolygon)(int count, const int ilist[], const DeviceVertex vlist[]);
  // The software device's translucent and terrain fills; the board draws them as
  // triangles.
  void (*FillTriangle)(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c);
  void (*FillTexturedTriangle)(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c);

  // ---- Texture files
  // Reads the header of the ".3df" file at a host path; false when it is none.
  bool (*Gu3dfGetInfo)(const char* path, DeviceTextureFile* info);
  // Reads its table and texels into info->data, which holds info->memRequired bytes;
  // false when the file does not fit them.
  bool (*Gu3dfLoad)(const char* path, DeviceTextureFile* info);
};

// The module's device table: the one its back-end table names.
const ScreenDevice& Device();

// ---- The board's values, as the core passes them --------------------------------

enum : int { kDevBoardVoodoo = 0, kDevBoardSst96 = 1, kDevBoardAt3d = 2 };
enum : int {
  kDevRes320x200 = 0, kDevRes320x240 = 1, kDevRes512x384 = 3, kDevRes640x400 = 6,
  kDevRes640x480 = 7, kDevRes800x600 = 8, kDevRes960x720 = 9,
};
enum : int { kDevBufferFront = 0, kDevBufferBack = 1, kDevBufferAux = 2 };
enum : std::uint32_t {
  kDevControlActivate = 1, kDevControlDeactivate = 2, kDevControlResize = 3, kDevControlMove = 4,
};
inline constexpr std::uint32_t kDevStatusBusyMask = 0x70000000u;
enum : int { kDevHintAllowMipMapDither = 3 };
enum : int { kDevDepthWBuffer = 2, kDevDepthWBufferCompareToBias = 4 };
enum : int { kDevCmpLessEqual = 3, kDevCmpAlways = 7 };
enum : int { kDevCullOff = 0, kDevCullNegative = 1 };
enum : int { kDevCombineFuncLocal = 1, kDevCombineFuncScaleOther = 3 };
enum : int {
  kDevCombineFactorZero = 0, kDevCombineFactorLocal = 1, kDevCombineFactorOne = 8,
  kDevCombineFactorOneMinusLocalAlpha = 9,
};
enum : int { kDevCombineLocalIterated = 0, kDevCombineLocalConstant = 1 };
enum : int { kDevCombineOtherTexture = 1, kDevCombineOtherConstant = 2 };
enum : int {
  kDevColorFormConstant = 1, kDevColorFormIterated = 2, kDevColorFormTexture = 4,
  kDevColorFormTextureTimesConstant = 5, kDevColorFormTextureTimesIterated = 6,
};
enum : int { kDevAlphaSourceConstant = 0 };
enum : int { kDevBlendZero = 0, kDevBlendSrcAlpha = 1, kDevBlendOne = 4, kDevBlendOneMinusSrcAlpha = 5 };
enum : int { kDevChromaOff = 0, kDevChromaOn = 1 };
enum : int { kDevFogOff = 0, kDevFogWithTable = 2 };
enum : int { kDevTexCombineDecal = 1 };
enum : int { kDevClampWrap = 0, kDevClampClamp = 1 };
enum : int { kDevFilterPoint = 0, kDevFilterBilinear = 1 };
enum : int { kDevMipMapNearest = 1, kDevMipMapNearestDither = 2 };
enum : int { kDevTableNcc0 = 0, kDevTableNcc1 = 1, kDevTablePalette = 2 };
enum : int { kDevEvenOddBoth = 3 };

// Blends what is drawn over the frame by the constant colour's alpha, with the texel
// colour under it (translucent model and sky polygons).
inline void BlendByConstantAlpha(const ScreenDevice& dev) {
  dev.AlphaCombine(kDevCombineFuncScaleOther, kDevCombineFactorOneMinusLocalAlpha, kDevCombineLocalConstant,
                   kDevCombineOtherTexture, false);
  dev.AlphaBlendFunction(kDevBlendSrcAlpha, kDevBlendOneMinusSrcAlpha, kDevBlendZero, kDevBlendZero);
}
