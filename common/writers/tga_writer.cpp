#include "common/writers/tga_writer.h"

#include "common/bytes.h"

namespace {

void PutPixel(ByteWriter& w, std::uint32_t c, int bytes) {
  if (bytes == 1) {
    w.U8(std::uint8_t(c));
    return;
  }
  w.U8(std::uint8_t(c));
  w.U8(std::uint8_t(c >> 8));
  w.U8(std::uint8_t(c >> 16));
  if (bytes == 4) w.U8(std::uint8_t(c >> 24));
}

// One row as packets that never cross the row's end: a run of two or more equal
// pixels as a repeat packet, anything else as raw packets, 128 pixels at most each.
void PutRunLengthRow(ByteWriter& w, const std::uint32_t* row, int width, int bytes) {
  int x = 0;
  while (x < width) {
    int run = 1;
    while (x + run < width && run < 128 && row[x + run] == row[x]) ++run;
    if (run >= 2) {
      w.U8(std::uint8_t(0x80 | (run - 1)));
      PutPixel(w, row[x], bytes);
      x += run;
      continue;
    }
    int raw = 1;
    while (x + raw < width && raw < 128 && !(x + raw + 1 < width && row[x + raw] == row[x + raw + 1])) ++raw;
    w.U8(std::uint8_t(raw - 1));
    for (int k = 0; k < raw; ++k) PutPixel(w, row[x + k], bytes);
    x += raw;
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeTga(const TgaPicture& p) {
  ByteWriter w;
  const bool mapped = p.bitsPerPixel == 8;
  const int bytes = mapped ? 1 : p.bitsPerPixel == 32 ? 4 : 3;
  w.U8(0);                                                   // no image id
  w.U8(mapped ? 1 : 0);                                      // colour map
  w.U8(std::uint8_t((mapped ? 1 : 2) + (p.runLength ? 8 : 0)));  // image type
  w.U16(0);                                                  // first colour-map entry
  w.U16(mapped ? std::uint16_t(p.palette.size()) : 0);      // colour-map length
  w.U8(mapped ? 24 : 0);                                     // colour-map entry bits
  w.U16(0);
  w.U16(0);
  w.U16(std::uint16_t(p.width));
  w.U16(std::uint16_t(p.height));
  w.U8(std::uint8_t(bytes * 8));
  w.U8(bytes == 4 ? 8 : 0);  // alpha bits; bottom-up rows
  if (mapped)
    for (std::uint32_t c : p.palette) PutPixel(w, c, 3);
  for (int y = p.height - 1; y >= 0; --y) {
    const std::uint32_t* row = p.pixels.data() + std::size_t(y) * std::size_t(p.width);
    if (p.runLength) {
      PutRunLengthRow(w, row, p.width, bytes);
    } else {
      for (int x = 0; x < p.width; ++x) PutPixel(w, row[x], bytes);
    }
  }
  return std::move(w.bytes());
}
