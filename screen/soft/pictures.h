// 2D pictures and the back-buffer blits: pictures loaded from BMP files into
// off-screen surfaces of the display, the display palette from a picture's colour
// table, colour keys, the drawing-surface lock, and the fills and copies that put
// 2D pieces on the back buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/result.h"
#include "platform/display/surface.h"

// A GDI colour value 0x00BBGGRR.
using GdiColor = std::uint32_t;
inline constexpr GdiColor kGdiCyan = 0xFFFF00;  // red 0, green 255, blue 255: transparent in 2D pictures
inline constexpr std::uint32_t kNoColor = 0xFFFFFFFF;

// Result of the back-buffer blits when the display is not open or there is no picture.
inline constexpr Result kBlitNotOpen = 0xFFFFFFFF;

std::unique_ptr<plat::Surface> LoadPictureGdi(plat::Display* directDraw, std::string_view name, int width, int height);
using plat::CopyBitmapToSurface;
// The palette of a picture file's colour table; null when the file cannot be read
// as a BMP picture.
std::shared_ptr<plat::Palette> LoadBitmapPalette(plat::Display* directDraw, std::string_view name);
// The same from the file's bytes, the GDI colour match and the colour key of a GDI
// colour: the platform layer's.
using plat::MatchSurfaceColor;
using plat::ReadBitmapPalette;
using plat::SetSurfaceColorKey;
std::unique_ptr<plat::Surface> LoadKeyedPicture(std::string_view path);

void LockSurface();
void UnlockSurface();

Result FillBackRect(int x, int y, int width, int height, std::uint8_t colorIndex);
Result StretchToBack(plat::Surface* picture, int x, int y, int drawnWidth, int drawnHeight, int sourceX, int sourceY,
                     int width, int height);
Result BlitToBack(plat::Surface* picture, int x, int y, int sourceX, int sourceY, int width, int height);
