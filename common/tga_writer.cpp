#include "common/tga_writer.h"

#include "common/bytes.h"

std::vector<std::uint8_t> EncodeTga(const TgaPicture& p) {
  ByteWriter w;
  const int bytes = p.bitsPerPixel == 32 ? 4 : 3;
  w.U8(0);  // no image id
  w.U8(0);  // no colour map
  w.U8(2);  // uncompressed true colour
  for (int i = 0; i < 5; ++i) w.U8(0);  // colour map description
  w.U16(0);
  w.U16(0);
  w.U16(std::uint16_t(p.width));
  w.U16(std::uint16_t(p.height));
  w.U8(std::uint8_t(bytes * 8));
  w.U8(bytes == 4 ? 8 : 0);  // alpha bits; bottom-up rows
  for (int y = p.height - 1; y >= 0; --y) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
      w.U8(std::uint8_t(c));
      w.U8(std::uint8_t(c >> 8));
      w.U8(std::uint8_t(c >> 16));
      if (bytes == 4) w.U8(std::uint8_t(c >> 24));
    }
  }
  return std::move(w.bytes());
}
