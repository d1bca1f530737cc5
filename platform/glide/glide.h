// Software stand-in for the 3D board the Glide screen module draws with.
//
// plat::Glide is our own implementation of the board calls the module makes: board
// queries, opening a screen at one of seven resolutions with two RGB565 colour
// buffers and one 16-bit depth buffer, clears inside the clip window, swaps, region
// reads, triangles/lines/points/polygons with iterated colour, alpha and w, the
// w-buffer with bias and compare-to-bias, culling, the colour/alpha combine, blend,
// chroma-key, fog and texture modes the module uses, and 4 MiB of texture memory
// per texel unit with real addresses (what was downloaded at an address is what a
// later source reads there). The numeric values of every mode are the ones the
// module passes.
//
// Presentation: a swap hands the new front buffer to the presenter hook; with no
// presenter the frame is only kept in memory (headless). A recording mode logs every
// call with its arguments, for tests of call order. Everything runs on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat::Glide {

// ---- Data the module hands over ------------------------------------------------

// One vertex: screen x, y (pixels, origin upper left), colour 0..255, reciprocal w,
// and per texel unit s/w, t/w and 1/w. s and t are in texel units of a texture whose
// longer side spans 0..256. z, ooz and the second unit are never read (the module
// keeps its own data there).
struct Vertex {
  float x, y, z;
  float r, g, b;
  float ooz;
  float a;
  float oow;
  struct Unit {
    float sow, tow, oow;
  } tmu[2];
};
static_assert(sizeof(Vertex) == 60, "the vertex is 15 floats");

// Texture description: level-of-detail range, aspect and format of a texture and,
// for downloads, its texels (all levels, largest first).
struct TexInfo {
  int smallLod;
  int largeLod;
  int aspect;
  int format;
  const void* data;
};

struct Board {
  int type = 0;             // kBoardVoodoo, ...
  int texelUnits = 2;       // for board types 0 and 1
  int frameBufferMiB = 4;
  int textureMiBPerUnit = 4;
};
struct HwConfig {
  int boardCount = 0;
  Board boards[4];
};

// Opaque copy of the pipeline state (GetState).
struct State {
  alignas(8) std::uint8_t bytes[256];
};

// ---- Constants (the values the module passes) ------------------------------------

enum : int { kBoardVoodoo = 0, kBoardSst96 = 1, kBoardAt3d = 2 };

// Screen resolutions.
enum : int {
  kRes320x200 = 0, kRes320x240 = 1, kRes512x384 = 3, kRes640x400 = 6,
  kRes640x480 = 7, kRes800x600 = 8, kRes960x720 = 9,
};
enum : int { kRefresh60Hz = 0 };
enum : int { kColorArgb = 0 };
enum : int { kOriginUpperLeft = 0 };

// Buffers.
enum : int { kBufferFront = 0, kBufferBack = 1, kBufferAux = 2 };

// Control codes.
enum : int { kControlActivate = 1, kControlDeactivate = 2, kControlResize = 3, kControlMove = 4 };

// Status bits: busy flags (never set here, the stand-in finishes every call).
enum : std::uint32_t { kStatusBusyMask = 0x70000000u };

// Hints.
enum : int { kHintAllowMipMapDither = 3 };

// Depth buffer modes and compare functions.
enum : int { kDepthDisable = 0, kDepthWBuffer = 2, kDepthWBufferCompareToBias = 4 };
enum : int {
  kCmpNever = 0, kCmpLess = 1, kCmpEqual = 2, kCmpLessEqual = 3,
  kCmpGreater = 4, kCmpNotEqual = 5, kCmpGreaterEqual = 6, kCmpAlways = 7,
};

enum : int { kCullOff = 0, kCullNegative = 1, kCullPositive = 2 };

// Colour and alpha combine: functions, factors, local and other inputs.
enum : int { kCombineFuncZero = 0, kCombineFuncLocal = 1, kCombineFuncScaleOther = 3 };
enum : int {
  kCombineFactorZero = 0, kCombineFactorLocal = 1, kCombineFactorOne = 8,
  kCombineFactorOneMinusLocalAlpha = 9,
};
enum : int { kCombineLocalIterated = 0, kCombineLocalConstant = 1 };
enum : int { kCombineOtherIterated = 0, kCombineOtherTexture = 1, kCombineOtherConstant = 2 };

// Utility colour-combine forms and alpha source.
enum : int {
  kColorFormConstant = 1, kColorFormIterated = 2, kColorFormTexture = 4,
  kColorFormTextureTimesConstant = 5, kColorFormTextureTimesIterated = 6,
};
enum : int { kAlphaSourceConstant = 0, kAlphaSourceIterated = 1, kAlphaSourceTexture = 2 };

// Blend factors.
enum : int {
  kBlendZero = 0, kBlendSrcAlpha = 1, kBlendSrcColor = 2, kBlendDstAlpha = 3, kBlendOne = 4,
  kBlendOneMinusSrcAlpha = 5, kBlendOneMinusSrcColor = 6, kBlendOneMinusDstAlpha = 7,
};

enum : int { kChromaOff = 0, kChromaOn = 1 };
enum : int { kFogOff = 0, kFogWithTable = 2 };

// Texture side.
enum : int { kTexCombineDecal = 1 };
enum : int { kClampWrap = 0, kClampClamp = 1 };
enum : int { kFilterPoint = 0, kFilterBilinear = 1 };
enum : int { kMipMapDisable = 0, kMipMapNearest = 1, kMipMapNearestDither = 2 };
enum : int { kTableNcc0 = 0, kTableNcc1 = 1, kTablePalette = 2 };
enum : int { kEvenOddBoth = 3 };

// Levels of detail: 0 is 256 texels on the longer side .. 8 is 1 texel.
enum : int { kLod256 = 0, kLod1 = 8 };
// Aspect ratios width:height, 0 = 8:1 .. 3 = 1:1 .. 6 = 1:8.
enum : int { kAspect8x1 = 0, kAspect4x1 = 1, kAspect2x1 = 2, kAspect1x1 = 3,
             kAspect1x2 = 4, kAspect1x4 = 5, kAspect1x8 = 6 };
// Texture formats. 16 and 17 are picture (source) formats of the converter only.
enum : int {
  kTexRgb332 = 0, kTexYiq422 = 1, kTexAlpha8 = 2, kTexIntensity8 = 3, kTexAlphaIntensity44 = 4,
  kTexPalette8 = 5, kTexArgb8332 = 8, kTexAyiq8422 = 9, kTexRgb565 = 10, kTexArgb1555 = 11,
  kTexArgb4444 = 12, kTexAlphaIntensity88 = 13, kTexAlphaPalette88 = 14,
  kSrcArgb8888 = 16, kSrcRgb888 = 17,
};

// Size of texture memory per texel unit and the alignment of every memory size.
constexpr std::uint32_t kTextureMemoryBytes = 4u << 20;
constexpr std::uint32_t kTexMemAlign = 8;

// The 112-byte colour table of YIQ textures: 16 Y values, 4 I and 4 Q entries of
// three signed red/green/blue offsets, then 12 packed words (kept, not used here).
struct NccTable {
  std::uint8_t y[16];
  std::int16_t i[4][3];
  std::int16_t q[4][3];
  std::uint32_t packed[12];
};
static_assert(sizeof(NccTable) == 112, "the colour table is 112 bytes");

using FogTable = std::uint8_t[64];
constexpr int kFogTableSize = 64;

using ErrorCallback = void (*)(const char* message, int fatal);
using Presenter = std::function<void(const std::uint16_t* rgb565, int width, int height)>;

// ---- Library and board -----------------------------------------------------------

void Init();
void Shutdown();
bool QueryBoards(HwConfig* config);
bool QueryHardware(HwConfig* config);
void SelectBoard(int board);
void SetErrorCallback(ErrorCallback callback);

// ---- Screen and buffers ----------------------------------------------------------

// Opens the screen: `window` is the module's window handle (kept, not used), `res`
// one of the seven resolution codes. False for an unknown code or a closed library.
bool WinOpen(const void* window, int res, int refresh, int colorFormat, int origin, int colorBuffers,
             int auxBuffers);
void WinClose();
std::uint32_t ScreenWidth();
std::uint32_t ScreenHeight();
bool Control(std::uint32_t code);
std::uint32_t Status();
void GetState(State* state);
void Hints(int hint, std::uint32_t value);

// Fills the render buffer with `color` (0xAARRGGBB) and the depth buffer with
// `depth`, inside the clip window only.
void BufferClear(std::uint32_t color, std::uint32_t alpha, std::uint16_t depth);
void BufferSwap(int interval);
int BufferNumPending();
void RenderBuffer(int buffer);
// Limits all drawing and clears; the maximum is exclusive.
void ClipWindow(std::uint32_t minX, std::uint32_t minY, std::uint32_t maxX, std::uint32_t maxY);
// Copies 16-bit values of a buffer (front/back as RGB565, aux as stored depth).
bool LfbReadRegion(int buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                   std::uint32_t strideBytes, void* destination);

// ---- Pipeline state --------------------------------------------------------------

void DepthBufferMode(int mode);
void DepthBufferFunction(int function);
void DepthMask(bool on);
// The low 16 bits are kept: signed in w-buffer mode, unsigned in compare-to-bias.
void DepthBiasLevel(int level);
void CullMode(int mode);
void ColorCombine(int function, int factor, int local, int other, bool invert);
void AlphaCombine(int function, int factor, int local, int other, bool invert);
void AlphaBlendFunction(int rgbSrc, int rgbDst, int alphaSrc, int alphaDst);
void AlphaControlsIteratedLighting(bool on);
void ConstantColorValue(std::uint32_t color);
void ChromakeyMode(int mode);
void ChromakeyValue(std::uint32_t color);
void FogMode(int mode);
void FogTableSet(const std::uint8_t table[64]);
void FogColorValue(std::uint32_t color);

// Utility forms.
void ColorCombineForm(int form);
void AlphaSource(int source);
// Fills a fog table that ramps linearly from `nearW` to `farW` (w values).
void FogGenerateLinear(std::uint8_t table[64], float nearW, float farW);
// The w value fog table entry i stands for (1 at entry 0 .. 52428.8 at entry 63).
float FogTableIndexToW(int index);

// ---- Textures ----------------------------------------------------------------------

void TexCombineFunction(int tmu, int function);
void TexClampMode(int tmu, int sMode, int tMode);
void TexFilterMode(int tmu, int minFilter, int magFilter);
void TexMipMapMode(int tmu, int mode, bool lodBlend);
void TexLodBiasValue(int tmu, float bias);
std::uint32_t TexMinAddress(int tmu);
std::uint32_t TexMaxAddress(int tmu);
// Bytes the levels smallLod..largeLod take, rounded up to kTexMemAlign; 0 when the
// description is not valid.
std::uint32_t TexCalcMemRequired(int smallLod, int largeLod, int aspect, int format);
void TexDownloadMipMap(int tmu, std::uint32_t start, std::uint32_t evenOdd, const TexInfo* info);
void TexSource(int tmu, std::uint32_t start, std::uint32_t evenOdd, const TexInfo* info);
// kTablePalette: 256 words 0x00RRGGBB; kTableNcc0/1: an NccTable.
void TexDownloadTable(int tmu, int table, const void* data);
void TexNccTable(int tmu, int table);

// Width and height in texels of one level of a texture of that aspect; false for
// codes out of range.
bool LevelSize(int lod, int aspect, int* width, int* height);
// Bytes of one texel: 1 for formats below 8, 2 otherwise.
int TexelBytes(int format);
// The exact level bytes of the range (not rounded), 0 when not valid.
std::uint32_t TexLevelBytes(int smallLod, int largeLod, int aspect, int format);

// ---- Drawing -----------------------------------------------------------------------

void DrawTriangle(const Vertex* a, const Vertex* b, const Vertex* c);
// The same with vertices that may lie outside the screen.
void DrawTriangleWithClip(const Vertex* a, const Vertex* b, const Vertex* c);
void DrawLine(const Vertex* a, const Vertex* b);
void DrawPoint(const Vertex* v);
// A convex polygon drawn as a fan from ilist[0].
void DrawPolygon(int count, const int ilist[], const Vertex vlist[]);

// ---- Texture files (".3df") ----------------------------------------------------------

// Description of a ".3df" texture file: the header values, its table (256 palette
// words, or an NccTable at the start) and, after Load3df, its texels.
struct Info3df {
  std::uint32_t width = 0, height = 0;
  int smallLod = 0, largeLod = 0, aspect = 0, format = 0;
  std::uint32_t table[256] = {};
  void* data = nullptr;          // where Load3df puts the texels
  std::uint32_t memRequired = 0; // texel bytes, as TexCalcMemRequired gives them
};
// Reads the header of the ".3df" file at the host path `path`.
bool Read3dfInfo(const char* path, Info3df* info);
// Reads the table and the texels into info->data (memRequired bytes).
bool Load3df(const char* path, Info3df* info);
// The same on bytes already in memory.
bool Parse3df(const std::uint8_t* bytes, std::size_t size, Info3df* info, bool withTexels);
// Writes a ".3df" file image (for the data tools and tests).
std::vector<std::uint8_t> Write3df(const Info3df& info, const void* texels);

// ---- Presentation, recording and test controls -------------------------------------

// Called on every swap with the new front buffer. An empty function: headless.
void SetPresenter(Presenter presenter);

struct Call {
  std::string name;  // the call, e.g. "DepthBufferMode"
  std::string args;  // its arguments as text, e.g. "2"
  std::string Text() const {
    std::string text = name;
    text.append("(").append(args).append(")");
    return text;
  }
};
// While on, every call is appended to the log (the calls still run).
void SetRecording(bool on);
const std::vector<Call>& RecordedCalls();
void ClearRecording();

// Behaviour tests ask for: board count and type, and refusals.
struct TestControls {
  int boardCount = 1;
  int boardType = kBoardVoodoo;
  int texelUnits = 2;
  bool failQueryHardware = false;
  bool failWinOpen = false;
  bool failLfbRead = false;
  // Triangles through the per-fragment reference pipeline instead of the span
  // rasteriser, for tests that compare the two.
  bool referenceRaster = false;
  // Which build of the span rasteriser draws triangles (auto: the fastest this
  // processor runs), for tests that compare each with the reference.
  int rasterPath = 0;  // kRasterAuto
};
enum RasterPath { kRasterAuto = 0, kRasterPortable = 1, kRasterSse2 = 2, kRasterAvx2 = 3, kRasterAvx512 = 4 };
// Whether this build and processor have that rasteriser.
bool RasterPathAvailable(int path);
void SetTestControls(const TestControls& controls);
// Reports an error through the module's callback, as the board would.
void RaiseError(const char* message, bool fatal);

// Direct views of the buffers of the open screen (null when closed), for tests and
// the screenshot of headless runs.
const std::uint16_t* FrontBuffer();
const std::uint16_t* BackBuffer();
const std::uint16_t* DepthBuffer();

// The 16-bit depth the w-buffer stores for w (0 below 1, 0xFFFF from 65536 up):
// (e << 12) | m for w = 2^e * (1 + m / 4096), m rounded to the nearest step.
std::uint16_t DepthOfW(float w);

}  // namespace plat::Glide
