#include "common/writers/pcx_writer.h"

#include "common/bytes.h"

namespace {

// One plane's scanline: runs of up to 63 equal bytes as a count byte (top bits set)
// and the value; a single byte below 0xC0 stands for itself.
void PutScanline(ByteWriter& w, const std::vector<std::uint8_t>& line) {
  std::size_t x = 0;
  while (x < line.size()) {
    std::size_t run = 1;
    while (x + run < line.size() && run < 63 && line[x + run] == line[x]) ++run;
    if (run > 1 || line[x] >= 0xC0) w.U8(std::uint8_t(0xC0 | run));
    w.U8(line[x]);
    x += run;
  }
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(const PcxPicture& p) {
  ByteWriter w;
  const int planes = p.planes == 1 ? 1 : 3;
  const int bytesPerLine = (p.width + 1) / 2 * 2;  // even, as the format asks
  w.U8(10);  // manufacturer
  w.U8(5);   // version
  w.U8(1);   // run-length encoding
  w.U8(8);   // bits per pixel and plane
  w.U16(0);
  w.U16(0);
  w.U16(std::uint16_t(p.width - 1));
  w.U16(std::uint16_t(p.height - 1));
  w.U16(72);
  w.U16(72);
  for (int i = 0; i < 48; ++i) w.U8(0);  // the 16-colour palette
  w.U8(0);
  w.U8(std::uint8_t(planes));
  w.U16(std::uint16_t(bytesPerLine));
  w.U16(1);  // colour picture
  while (w.bytes().size() < 128) w.U8(0);
  std::vector<std::uint8_t> line(std::size_t(bytesPerLine) * std::size_t(planes), 0);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
      if (planes == 1) {
        line[std::size_t(x)] = std::uint8_t(c);
      } else {
        line[std::size_t(x)] = std::uint8_t(c >> 16);
        line[std::size_t(bytesPerLine + x)] = std::uint8_t(c >> 8);
        line[std::size_t(2 * bytesPerLine + x)] = std::uint8_t(c);
      }
    }
    // Each plane is encoded on its own, so that no run crosses into the next plane.
    for (int plane = 0; plane < planes; ++plane)
      PutScanline(w, std::vector<std::uint8_t>(line.begin() + plane * bytesPerLine,
                                               line.begin() + (plane + 1) * bytesPerLine));
  }
  if (planes == 1) {
    w.U8(12);
    for (int i = 0; i < 256; ++i) {
      const std::uint32_t c = i < int(p.palette.size()) ? p.palette[std::size_t(i)] : 0;
      w.U8(std::uint8_t(c >> 16));
      w.U8(std::uint8_t(c >> 8));
      w.U8(std::uint8_t(c));
    }
  }
  return std::move(w.bytes());
}
