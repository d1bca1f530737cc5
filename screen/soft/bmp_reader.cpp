/*
 * Turns the bytes of an uncompressed 8-bit BMP into palette-index pixels stored top row first, and
 * fills in the level and texture object that describe them for sampling. BmpReaderLoad fetches the
 * file and hands its bytes to BmpReaderLoadBytes, which publishes the picture only once every row
 * has been read. The texture object points at the level and the level at the pixels, all held by
 * one reader, so the reader must outlive each use of its texture.
 */
#include "screen/soft/bmp_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/bytes.h"
#include "platform/system/files.h"

BmpReader::BmpReader() = default;
BmpReader::~BmpReader() = default;

void BmpReaderInit(BmpReader* reader) {
  reader->pixels.reset();
  reader->width = reader->height = reader->width2 = reader->height2 = 0;
  reader->colours = 0;
  reader->bitsPerPixel = 0;
  reader->log2Width = reader->log2Height = 0;
  // The level keeps a bare pointer to the pixels freed above, so it is reset along with them.
  reader->level = TextureLevel{};
  reader->object = TextureObject{};
}

namespace {

// log2 of a power of two from 1 to kBmpMaxSide; -1 for any other size.
int Log2Side(std::int64_t side) {
  int log = 0;
  for (std::int64_t v = 1; v <= kBmpMaxSide; v <<= 1, ++log)
    if (v == side) return log;
  return -1;
}

}  // namespace

int BmpReaderLoadBytes(BmpReader* reader, const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  if (!in.Bytes(reader->fileHeader, 14) || !in.Bytes(reader->infoHeader, 40)) return kBmpTooShort;
  const std::uint8_t* info = reader->infoHeader;
  const std::int32_t width = std::int32_t(LoadU32(info + 4));
  const std::int32_t height = std::int32_t(LoadU32(info + 8));
  const int bits = LoadU16(info + 14);
  const std::uint32_t compression = LoadU32(info + 16);
  reader->colours = 256;
  reader->bitsPerPixel = bits;
  // The colour table is read past: texture pixels are display-palette indexes.
  if (bits <= 16 && !in.Skip(256 * 4)) return kBmpTooShort;

  // Widened to 64 bits because the lowest 32-bit height, -2147483648, has no positive 32-bit
  // counterpart.
  const std::int64_t rows = height < 0 ? -std::int64_t(height) : std::int64_t(height);
  const int log2Width = width < 0 ? -1 : Log2Side(width);
  const int log2Height = Log2Side(rows);
  if (log2Width < 0 || log2Height < 0) return kBmpNotSupported;
  if (compression != 0) return kBmpCompressed;
  if (bits != 8) return kBmpNotSupported;

  const std::size_t count = std::size_t(width) * std::size_t(rows);
  std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[count]);
  if (!pixels) return kBmpOutOfMemory;
  // BMP rows are padded to a multiple of four bytes: width 1 needs 3 more, width 2 needs 2, and
  // accepted widths from 4 up need none.
  const std::size_t fill = (4 - (std::size_t(width) & 3)) & 3;
  for (std::int64_t i = 0; i < rows; ++i) {
    // A positive height means the file stores the bottom row first: with 4 rows, file row 0 lands
    // in row 3. A negative height is already top-down.
    const std::int64_t row = height < 0 ? i : rows - i - 1;
    if (!in.Bytes(pixels.get() + std::size_t(row) * width, std::size_t(width))) return kBmpTooShort;
    // Clamped so that a file ending without the last row's padding still loads.
    in.Skip(std::min(fill, in.remaining()));
  }

  reader->pixels = std::move(pixels);
  reader->width = reader->width2 = width;
  reader->height = reader->height2 = std::int32_t(rows);
  reader->log2Width = log2Width;
  reader->log2Height = log2Height;
  TextureLevel& level = reader->level;
  level.format = kGlColorIndex;
  level.width = level.width2 = width;
  level.height = level.height2 = std::int32_t(rows);
  level.border = 0;
  level.reserved = 0;
  level.log2Width = log2Width;
  level.log2Height = log2Height;
  level.pixels = reader->pixels.get();
  level.tag1 = 1;
  level.tag2 = 0;
  level.tag3 = 2;
  TextureObject& object = reader->object;
  object.wrapS = object.wrapT = kGlRepeat;
  object.minFilter = object.magFilter = kGlNearest;
  object.level = &level;
  object.complete = 1;
  return kBmpLoaded;
}

int BmpReaderLoad(BmpReader* reader, std::string_view path) {
  std::vector<std::uint8_t> bytes;
  if (!plat::ReadWholeFile(path, bytes)) return kBmpNotOpened;
  return BmpReaderLoadBytes(reader, bytes.data(), bytes.size());
}

TextureObject* BmpReaderTextureObject(BmpReader* reader) { return &reader->object; }
