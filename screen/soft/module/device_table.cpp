// The software module's drawing device: every board call of the shared core goes
// to its device-layer entry; the calls without a meaning for the software
// rasteriser (alpha blending and combine, chroma key, texture memory) do nothing.
#include <algorithm>
#include <cstring>

#include "screen/core/module/device.h"
#include "screen/core/draw/draw_state.h"
#include "screen/soft/device_layer.h"
#include "screen/soft/palette_tables.h"
#include "screen/soft/module/soft_device.h"
#include "screen/soft/rasteriser.h"

namespace {

bool g_objectColour = false;
std::uint8_t g_objectColourIndex = 0;

void Nothing() {}
bool OneBoard(DeviceHardware* hardware) {
  if (hardware) {
    *hardware = DeviceHardware{};
    hardware->boardCount = 1;
    hardware->boards[0] = DeviceBoard{-1, 1};  // no 3D board: the software rasteriser
  }
  return true;
}
void Select(int) {}
// Pictures are BMP files of the module's own store: there are no board texture files.
bool NoTextureFile(const char*, DeviceTextureFile*) { return false; }
void ErrorCallback(DeviceErrorCallback) {}
bool Control(std::uint32_t) { return true; }
std::uint32_t Status() { return 0; }
void GetState(DeviceState* state) {
  if (state) std::memset(state->bytes, 0, sizeof state->bytes);
}
void Hints(int, std::uint32_t) {}
int NumPending() { return 0; }
void RenderBuffer(int) {}
bool LfbLock() { return DeviceLfbLock() != 0; }
void DepthBufferMode(int) {}
void DepthMask(bool on) { DeviceDepthMask(on ? 1 : 0); }
void DepthBiasLevel(int) {}
void Combine(int, int, int, int, bool) {}
// The board's full colour combine: the functions that take the "other" input
// (scale other, and the forms built on it) with the texture as that input sample the
// texture; every other combine draws flat.
void ColorCombine(int function, int, int, int other, bool) {
  DeviceTexCombine(function >= kDevCombineFuncScaleOther && other == kDevCombineOtherTexture ? 4 : 1);
}
// The constant colour of flat drawing becomes the nearest colour of the display
// palette (the last one is remembered: the search runs only on a change).
void ConstantColorValue(std::uint32_t argb) {
  static std::uint32_t last = 0xFFFFFFFF;
  static std::uint8_t index = 0;
  const std::uint32_t rgb = argb & 0xFFFFFF;
  if (rgb != last && g_display.palette) {
    index = NearestPaletteIndex(g_display.palette->entries().data(), rgb, 253);
    last = rgb;
  }
  CurrentColorIndex = g_objectColour ? g_objectColourIndex : index;
  DeviceConstantColor(argb);
}
void BlendFunction(int, int, int, int) {}
void BoolNoOp(bool) {}
void ChromakeyValue(std::uint32_t) {}
void TexCombineFunction(int, int) {}
void FogTable(const std::uint8_t[64]) {}
void FogColorValue(std::uint32_t colour) { SetFogColorPacked(colour); }
void FogGenerateLinear(std::uint8_t table[64], float, float) {
  for (int i = 0; i < 64; ++i) table[i] = std::uint8_t(i * 4);
}
void TexClampMode(int, int, int) {}
void TexFilterMode(int, int, int) {}
void TexMipMapMode(int, int, bool) {}
void TexLodBiasValue(int, float) {}
std::uint32_t TexMinAddress(int) { return 0; }
std::uint32_t TexMaxAddress(int) { return 0; }
std::uint32_t TexCalcMemRequired(int, int, int, int) { return 0; }
void TexDownload(int, std::uint32_t, std::uint32_t, const DeviceTexInfo*) {}
void TexDownloadTable(int, int, const void*) {}
void TexNccTable(int, int) {}
bool WinOpen(plat::Window* window, int resolution, int refresh, int colourFormat, int origin, int colourBuffers,
             int auxBuffers) {
  return DeviceWinOpen(window, resolution, refresh, colourFormat, origin, colourBuffers, auxBuffers) != 0;
}

const ScreenDevice kSoftDevice = {
    .GlideInit = Nothing,
    .GlideShutdown = Nothing,
    .SstQueryBoards = OneBoard,
    .SstQueryHardware = OneBoard,
    .SstSelect = Select,
    .ErrorSetCallback = ErrorCallback,
    .SstWinOpen = WinOpen,
    .SstWinClose = DeviceWinClose,
    .SstScreenWidth = DeviceScreenWidth,
    .SstScreenHeight = DeviceScreenHeight,
    .SstControl = Control,
    .SstStatus = Status,
    .GlideGetState = GetState,
    .Hints = Hints,
    .BufferClear = DeviceBufferClear,
    .BufferSwap = DeviceBufferSwap,
    .BufferNumPending = NumPending,
    .RenderBuffer = RenderBuffer,
    .ClipWindow = DeviceClipWindow,
    .LfbReadRegion = DeviceLfbReadRegion,
    .LfbLock = LfbLock,
    .LfbUnlock = DeviceLfbUnlock,
    .DepthBufferMode = DepthBufferMode,
    .DepthBufferFunction = DeviceDepthFunction,
    .DepthMask = DepthMask,
    .DepthBiasLevel = DepthBiasLevel,
    .CullMode = DeviceCullMode,
    .ColorCombine = ColorCombine,
    .AlphaCombine = Combine,
    .AlphaBlendFunction = BlendFunction,
    .AlphaControlsITRGBLighting = BoolNoOp,
    .ConstantColorValue = ConstantColorValue,
    .ConstantColorIndex = DeviceConstantColorIndex,
    .ChromakeyMode = DeviceNoOp,
    .ChromakeyValue = ChromakeyValue,
    .ColorCombineFunction = DeviceTexCombine,
    .AlphaSource = DeviceNoOp,
    .TexCombineFunction = TexCombineFunction,
    .FogMode = DeviceFogMode,
    .FogTable = FogTable,
    .FogColorValue = FogColorValue,
    .FogGenerateLinear = FogGenerateLinear,
    .TexClampMode = TexClampMode,
    .TexFilterMode = TexFilterMode,
    .TexMipMapMode = TexMipMapMode,
    .TexLodBiasValue = TexLodBiasValue,
    .TexMinAddress = TexMinAddress,
    .TexMaxAddress = TexMaxAddress,
    .TexCalcMemRequired = TexCalcMemRequired,
    .TexDownloadMipMap = TexDownload,
    .TexSource = TexDownload,
    .TexDownloadTable = TexDownloadTable,
    .TexNCCTable = TexNccTable,
    .DrawTriangle = DeviceDrawTriangle,
    .DrawTriangleWithClip = DeviceDrawClippedTriangle,
    .DrawLine = DeviceDrawLine,
    .DrawPoint = DeviceDrawPoint,
    .DrawPolygon = DeviceDrawPolygon,
    .FillTriangle = DeviceFillTriangle,
    .FillTexturedTriangle = DeviceFillTexturedTriangle,
    .Gu3dfGetInfo = NoTextureFile,
    .Gu3dfLoad = NoTextureFile,
};

}  // namespace

const ScreenDevice& SoftDevice() { return kSoftDevice; }

void SoftObjectColour(bool on, std::uint8_t index) {
  g_objectColour = on;
  g_objectColourIndex = index;
  if (on) CurrentColorIndex = index;
}
