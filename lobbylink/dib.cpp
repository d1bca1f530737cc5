/*
 * Turns the bytes of a BMP file into 0x00RRGGBB pixels. DecodeDib checks the header, the colour
 * table and the pixel range against the byte count before it reads them, fills a local picture and
 * moves it to the caller's only at the end. LoadDibFile reads a whole file and passes its bytes
 * through the same checks.
 */
#include "lobbylink/dib.h"

#include "platform/system/files.h"

namespace lobby {
namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of `p` matters: the bytes
// 36 04 give 0x0436.
std::uint32_t U16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

bool Refuse(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderMin = 40;

}  // namespace

bool DecodeDib(const std::uint8_t* data, std::size_t size, Dib& out, std::string* why) {
  if (!data || size < kFileHeaderSize + kInfoHeaderMin) return Refuse(why, "too short for a BMP header");
  if (data[0] != 'B' || data[1] != 'M') return Refuse(why, "not a BMP file");
  const std::uint32_t pixelOffset = U32(data + 10);
  const std::uint8_t* info = data + kFileHeaderSize;
  const std::uint32_t infoSize = U32(info);
  // The subtraction cannot wrap, as `size` is at least 54 here. A header longer than 40 bytes is
  // accepted, and the colour table is then looked for after its real end.
  if (infoSize < kInfoHeaderMin || infoSize > size - kFileHeaderSize) return Refuse(why, "unknown header size");
  const auto width = std::int32_t(U32(info + 4));
  const auto rawHeight = std::int32_t(U32(info + 8));
  const std::uint32_t planes = U16(info + 12);
  const std::uint32_t bits = U16(info + 14);
  const std::uint32_t compression = U32(info + 16);
  const std::uint32_t colorsUsed = U32(info + 32);
  if (planes != 1) return Refuse(why, "more than one plane");
  if (compression != 0) return Refuse(why, "compressed pictures are not read");
  if (bits != 8 && bits != 24 && bits != 32) return Refuse(why, "only 8, 24 and 32 bits per pixel are read");
  // The smallest negative height has no positive counterpart: refused with the too-large ones.
  if (width <= 0 || width > kDibMaxSide || rawHeight == 0 || rawHeight < -kDibMaxSide || rawHeight > kDibMaxSide)
    return Refuse(why, "bad picture size");
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;

  Dib dib;
  dib.width = width;
  dib.height = height;
  if (bits == 8) {
    // A count of zero stands for the full table of 256 entries.
    const std::uint32_t entries = colorsUsed == 0 ? 256 : colorsUsed;
    if (entries > 256) return Refuse(why, "colour table of more than 256 entries");
    const std::size_t tableAt = kFileHeaderSize + infoSize;
    if (tableAt + std::size_t(entries) * 4 > size) return Refuse(why, "colour table past the end of the file");
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = data + tableAt + 4 * i;
      // File entries are four bytes in the order blue, green, red and one that is dropped.
      dib.colours[i] = std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0];
    }
    dib.colourCount = int(entries);
  }
  // Rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
  // * 4 = 16 bytes, of which 15 hold pixels.
  const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
  // The offset is tested first, because `size - pixelOffset` would wrap to a huge number if it lay
  // past the end.
  if (pixelOffset > size || stride * std::size_t(height) > size - pixelOffset)
    return Refuse(why, "pixels past the end of the file");

  dib.pixels.resize(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    // In a bottom-up picture of 3 rows, output row 0 comes from file row 2.
    const int fileRow = topDown ? y : height - 1 - y;
    const std::uint8_t* in = data + pixelOffset + std::size_t(fileRow) * stride;
    std::uint32_t* row = dib.pixels.data() + std::size_t(y) * std::size_t(width);
    if (bits == 8) {
      // Indices past the table show black, as the table's unused entries do.
      for (int x = 0; x < width; ++x) row[x] = dib.colours[in[x]];
    } else {
      const std::size_t step = bits / 8;
      for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = in + std::size_t(x) * step;
        row[x] = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
      }
    }
  }
  out = std::move(dib);
  return true;
}

std::unique_ptr<Dib> LoadDibFile(std::string_view name) {
  std::vector<std::uint8_t> bytes;
  if (!plat::ReadWholeFile(name, bytes)) return nullptr;
  auto dib = std::make_unique<Dib>();
  if (!DecodeDib(bytes.data(), bytes.size(), *dib)) return nullptr;
  return dib;
}

}  // namespace lobby
