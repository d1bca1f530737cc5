#include "screen/soft/bmp_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/bytes.h"
#include "platform/files.h"

BmpReader::BmpReader() = default;
BmpReader::~BmpReader() = default;

void BmpReaderInit(BmpReader* reader) {
  reader->pixels.reset();
  reader->width = reader->height = reader->width2 = reader->height2 = 0;
  reader->colours = 0;
  reader->bitsPerPixel = 0;
  reader->log2Width = reader->log2Height = 0;
  reader->level = TextureLevel{};
  reader->object = TextureObject{};
  reader->reducedPixels.reset();
  reader->reducedLevels.reset();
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
  // Texture pixels are display-palette indexes; the colour table only serves to
  // build the reduced levels.
  if (bits <= 16) {
    std::uint8_t table[256 * 4];
    if (!in.Bytes(table, sizeof table)) return kBmpTooShort;
    for (int i = 0; i < 256; ++i)
      reader->colourTable[i] = std::uint32_t(table[4 * i + 2]) << 16 | std::uint32_t(table[4 * i + 1]) << 8 | table[4 * i];
  }

  const std::int64_t rows = height < 0 ? -std::int64_t(height) : std::int64_t(height);
  const int log2Width = width < 0 ? -1 : Log2Side(width);
  const int log2Height = Log2Side(rows);
  if (log2Width < 0 || log2Height < 0) return kBmpNotSupported;
  if (compression != 0) return kBmpCompressed;
  if (bits != 8) return kBmpNotSupported;

  const std::size_t count = std::size_t(width) * std::size_t(rows);
  std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[count]);
  if (!pixels) return kBmpOutOfMemory;
  const std::size_t fill = (4 - (std::size_t(width) & 3)) & 3;
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::int64_t row = height < 0 ? i : rows - i - 1;
    if (!in.Bytes(pixels.get() + std::size_t(row) * width, std::size_t(width))) return kBmpTooShort;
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
  BmpReaderBuildReducedLevels(reader);
  return kBmpLoaded;
}

void BmpReaderBuildReducedLevels(BmpReader* reader) {
  TextureObject& object = reader->object;
  object.reduced = nullptr;
  object.reducedCount = 0;
  reader->reducedPixels.reset();
  reader->reducedLevels.reset();
  const TextureLevel& top = reader->level;
  if (!top.pixels) return;
  int count = 0;
  std::size_t bytes = 0;
  for (int w = top.width / 2, h = top.height / 2; std::min(w, h) >= 8; w /= 2, h /= 2, ++count)
    bytes += std::size_t(w) * std::size_t(h);
  if (count == 0) return;
  std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[bytes]);
  std::unique_ptr<TextureLevel[]> levels(new (std::nothrow) TextureLevel[std::size_t(count)]);
  if (!pixels || !levels) return;  // the picture is drawn at its one size
  // The nearest colour of the table (entries 0..252) to each mean, found once for
  // each 15-bit colour.
  std::vector<std::int16_t> nearest(32768, -1);
  auto match = [&](int r, int g, int b) {
    const int key = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    if (nearest[std::size_t(key)] < 0) {
      int best = 0, bestDistance = 1 << 30;
      for (int i = 0; i < 253; ++i) {
        const std::uint32_t c = reader->colourTable[i];
        const int dr = r - int(c >> 16 & 255), dg = g - int(c >> 8 & 255), db = b - int(c & 255);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) bestDistance = d, best = i;
      }
      nearest[std::size_t(key)] = std::int16_t(best);
    }
    return std::uint8_t(nearest[std::size_t(key)]);
  };
  const TextureLevel* from = &top;
  std::uint8_t* out = pixels.get();
  for (int k = 0; k < count; ++k) {
    TextureLevel& level = levels[std::size_t(k)];
    level = *from;
    level.width = level.width2 = from->width / 2;
    level.height = level.height2 = from->height / 2;
    level.log2Width = from->log2Width - 1;
    level.log2Height = from->log2Height - 1;
    level.pixels = out;
    for (int y = 0; y < level.height; ++y)
      for (int x = 0; x < level.width; ++x) {
        const std::uint8_t* in = from->pixels + std::size_t(2 * y) * std::size_t(from->width) + std::size_t(2 * x);
        const std::uint8_t four[4] = {in[0], in[1], in[from->width], in[from->width + 1]};
        int keyed = 0, owner = 0, n = 0, r = 0, g = 0, b = 0;
        for (std::uint8_t t : four) {
          if (t == 253) ++keyed;
          else if (t == 254) ++owner;
          else {
            const std::uint32_t c = reader->colourTable[t];
            r += int(c >> 16 & 255), g += int(c >> 8 & 255), b += int(c & 255), ++n;
          }
        }
        std::uint8_t& texel = out[std::size_t(y) * std::size_t(level.width) + std::size_t(x)];
        if (keyed >= 2) texel = 253;
        else if (owner >= 2 || n == 0) texel = 254;
        else texel = match(r / n, g / n, b / n);
      }
    out += std::size_t(level.width) * std::size_t(level.height);
    from = &level;
  }
  reader->reducedPixels = std::move(pixels);
  reader->reducedLevels = std::move(levels);
  object.reduced = reader->reducedLevels.get();
  object.reducedCount = count;
}

int BmpReaderLoad(BmpReader* reader, std::string_view path) {
  std::vector<std::uint8_t> bytes;
  if (!plat::ReadWholeFile(path, bytes)) return kBmpNotOpened;
  return BmpReaderLoadBytes(reader, bytes.data(), bytes.size());
}

TextureObject* BmpReaderTextureObject(BmpReader* reader) { return &reader->object; }
