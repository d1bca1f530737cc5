// 8-bit BMP texture pictures. Their pixels are indexes of the display palette as
// they stand (the file's own colour table is read past), sampled by the fillers;
// sizes are powers of two so that texture coordinates wrap by masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "screen/soft/gl_enums.h"

// One picture level as the fillers read it.
struct TextureLevel {
  std::int32_t format = 0;  // kGlColorIndex
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t border = 0;
  std::int32_t width2 = 0;  // the power-of-two sizes (equal to width and height)
  std::int32_t height2 = 0;
  std::int32_t reserved = 0;
  std::int32_t log2Width = 0;
  std::int32_t log2Height = 0;
  std::uint8_t* pixels = nullptr;  // width x height palette indexes, row 0 at the top
  // Fixed values the level carries (1, 0, 2).
  std::int32_t tag1 = 0;
  std::int32_t tag2 = 0;
  std::int32_t tag3 = 0;
};

// Sampling state of one texture: wrap and filter modes, its level and whether the
// picture is usable. `reduced` are the picture at half, a quarter, ... of its size
// (down to 8 texels on the shorter side), which the depth-tested fillers sample where
// a triangle shows the picture smaller than one texel a pixel: a distant field of
// grass keeps its average colour instead of breaking into moiré.
struct TextureObject {
  std::int32_t wrapS = kGlRepeat;
  std::int32_t wrapT = kGlRepeat;
  std::int32_t minFilter = kGlNearest;
  std::int32_t magFilter = kGlNearest;
  TextureLevel* level = nullptr;
  std::uint8_t complete = 0;
  const TextureLevel* reduced = nullptr;
  std::int32_t reducedCount = 0;
};

// Results of BmpReaderLoad.
enum BmpLoadResult : int {
  kBmpNotOpened = 0,
  kBmpLoaded = 1,
  kBmpOutOfMemory = 2,
  kBmpTooShort = 3,
  kBmpNotSupported = 4,  // size not a power of two (or too large) or not 8 bits per pixel
  kBmpCompressed = 5,
};

// Largest side accepted: four times the largest texture the module offers, and
// 16 MiB of pixels at most.
inline constexpr std::int32_t kBmpMaxSide = 4096;

class BmpReader {
 public:
  BmpReader();
  virtual ~BmpReader();
  BmpReader(const BmpReader&) = delete;
  BmpReader& operator=(const BmpReader&) = delete;

  std::uint8_t fileHeader[14] = {};
  std::uint8_t infoHeader[40] = {};
  std::unique_ptr<std::uint8_t[]> pixels;
  std::int32_t width = 0, height = 0;
  std::int32_t width2 = 0, height2 = 0;
  std::int32_t colours = 0;
  std::int32_t bitsPerPixel = 0;
  std::int32_t log2Width = 0, log2Height = 0;
  TextureLevel level;
  TextureObject object;
  // The file's colour table (0x00RRGGBB), which says what its indexes look like.
  std::uint32_t colourTable[256] = {};
  std::unique_ptr<std::uint8_t[]> reducedPixels;
  std::unique_ptr<TextureLevel[]> reducedLevels;
};

void BmpReaderInit(BmpReader* reader);
// Loads the picture file (a game name, resolved as the file layer does).
int BmpReaderLoad(BmpReader* reader, std::string_view path);
// The same from the file's bytes.
int BmpReaderLoadBytes(BmpReader* reader, const std::uint8_t* data, std::size_t size);
TextureObject* BmpReaderTextureObject(BmpReader* reader);
// Builds the picture's reduced levels from its pixels (again after they were
// rewritten): each texel the colour of the table nearest to the mean of four, texels
// 253 (transparent) and 254 (owner colour) kept where they hold half the four.
void BmpReaderBuildReducedLevels(BmpReader* reader);
