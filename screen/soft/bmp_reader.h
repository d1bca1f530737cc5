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
// picture is usable.
struct TextureObject {
  std::int32_t wrapS = kGlRepeat;
  std::int32_t wrapT = kGlRepeat;
  std::int32_t minFilter = kGlNearest;
  std::int32_t magFilter = kGlNearest;
  TextureLevel* level = nullptr;
  std::uint8_t complete = 0;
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
};

void BmpReaderInit(BmpReader* reader);
// Loads the picture file (a game name, resolved as the file layer does).
int BmpReaderLoad(BmpReader* reader, std::string_view path);
// The same from the file's bytes.
int BmpReaderLoadBytes(BmpReader* reader, const std::uint8_t* data, std::size_t size);
TextureObject* BmpReaderTextureObject(BmpReader* reader);
