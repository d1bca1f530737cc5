// The device layer: the software module's form of every 3D-board call the shared
// screen-module core makes, with the same arguments, drawn by the rasteriser and its
// fillers. Three entries have no board counterpart: the translucent triangle, the
// terrain triangle and the constant colour as a palette index. The texture-picture
// entries stand for the board's texture downloads.
//
// Vertices are the core's DeviceVertex: x, y in screen pixels, the depth (distance in
// front of the camera) in the a field, oow = 1/w, and sow, tow = s/w, t/w in the
// board's texel units (the longer side of a texture spans 0..256), which the layer
// turns into the rasteriser's picture units (1.0 spans the picture once).
#pragma once

#include <cstdint>

#include "screen/core/module/device.h"
#include "screen/soft/bmp_reader.h"

namespace plat {
struct Window;
}

// Width and height of a resolution number (the board's resolution codes; 7 and
// every unknown number: 640 x 480).
void DeviceResolutionSize(int resolution, int& width, int& height);

int DeviceWinOpen(plat::Window* window, int resolution, int refresh, int colourFormat, int origin, int colourBuffers,
                  int auxBuffers);
void DeviceWinClose();
std::uint32_t DeviceScreenWidth();
std::uint32_t DeviceScreenHeight();
void DeviceCullMode(int mode);
void DeviceConstantColor(std::uint32_t argb);
void DeviceConstantColorIndex(int index);
void DeviceDrawLine(const DeviceVertex* a, const DeviceVertex* b);
void DeviceDrawPoint(const DeviceVertex* v);
void DeviceDrawTriangle(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c);
void DeviceDrawClippedTriangle(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c);
void DeviceDrawPolygon(int count, const int indexes[], const DeviceVertex vertices[]);
void DeviceFillTriangle(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c);
void DeviceFillTexturedTriangle(const DeviceVertex* a, const DeviceVertex* b, const DeviceVertex* c);
int DeviceLfbLock();
void DeviceLfbUnlock();
// Reads the last presented frame as RGB 5:6:5 (the colour buffers; the depth buffer
// cannot be read): true when read.
bool DeviceLfbReadRegion(int buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                         std::uint32_t strideBytes, void* destination);
void DeviceBufferSwap(int interval);
void DeviceClipWindow(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1);
void DeviceBufferClear(std::uint32_t colour, std::uint32_t alpha, std::uint16_t depth);
void DeviceDepthMask(int on);
void DeviceDepthFunction(int function);
void DeviceTexCombine(int function);
void DeviceFogMode(int mode);
void DeviceNoOp(int value);

// Texture pictures.
BmpReader* LoadBmpTexture(const char* path);
void ReleaseBmpTexture(BmpReader* reader);
void SelectSoftTexture(BmpReader* reader);
// Flips the perspective flag; the new state (1 on).
int TogglePerspective();
