// Image files of the OpenGL screen module: "<folder>\<name>.tgt", then ".tga", then
// ".pcx", read through the game's file service and delivered as one of four pixel
// formats the texture upload knows.
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.h"

class FileService;

// Pixel formats of a loaded image.
enum GlImageFormat : int {
  kGlImagePalette8 = 5,  // one palette index a pixel; the palette holds 256 0x00RRGGBB words
  kGlImageTgt = 11,      // a "tgt" file: 4 bytes a pixel, blue, green, red, alpha
  kGlImageBgra32 = 16,   // a 32-bit (or 16-bit) "tga": 4 bytes a pixel, blue, green, red, alpha
  kGlImageRgb24 = 17,    // 3 bytes a pixel, red, green, blue
};

// The longest side a picture may have; larger ones are refused as damaged.
inline constexpr int kGlImageMaxSide = 4096;

struct GlImage {
  int format = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows from the top down
  std::uint32_t palette[256] = {};
  std::size_t BytesPerPixel() const { return format == kGlImagePalette8 ? 1 : format == kGlImageRgb24 ? 3 : 4; }
};

// Decodes the bytes of one file. `tgt` delivers the picture as kGlImageTgt whatever
// its depth (alpha 255 where the file has none). kResultOk, or kResultBadFileData for
// a damaged or unsupported picture (nothing is read past `size`).
Result DecodeGlImage(const std::uint8_t* data, std::size_t size, bool tgt, bool pcx, GlImage& out);

// Tries "<folder>\<name>.tgt", ".tga" and ".pcx" through the file service, in that
// order, and decodes the first that exists. kResultFail when none exists; the decode
// failure (with an "ERROR: " line through `print`) when the first found is damaged.
using GlPrintFn = Result (*)(const char* format, ...);
Result LoadGlImageFile(FileService* files, const char* folder, const char* name, GlImage& out, GlPrintFn print);
