// The display palette of the data set's "backgrnd.bmp" and the picture itself,
// shared by the data-set tool and the tests: a 6x6x6 colour cube (entry
// r*36 + g*6 + b, so 0 is black and 35 pure cyan), the 2D, effect and player colours
// the drawing needs within entries 216..235, a grey ramp, and entries 253 (texture
// transparency) and 254 (owner colour) as copies of colours found earlier, so that
// no colour search ever picks them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/writers/bmp_writer.h"

// 256 colours 0x00RRGGBB.
const std::array<std::uint32_t, 256>& SoftSamplePalette();
// The palette index a picture colour takes: the nearest of the entries a picture may
// use (0..252).
std::uint8_t SoftSamplePaletteIndex(std::uint32_t rgb);
// The background picture "backgrnd.bmp" (an 8-bit picture in that palette).
BmpPicture SoftBackgroundPicture(int width = 640, int height = 480);
