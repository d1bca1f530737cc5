// Writer of Windows BMP pictures: 8-bit palettised and 24-bit, uncompressed, rows
// filled to multiples of 4 bytes. Used for the data set's pictures, screenshots and
// test fixtures; the fields a test wants to damage can be set directly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct BmpPicture {
  int width = 0;
  int height = 0;          // rows in `pixels`; written as a positive (bottom-up) height unless topDown
  bool topDown = false;    // write a negative height and the rows top first
  int bitsPerPixel = 8;    // 8 or 24 (other values are written into the header only, for damaged fixtures)
  std::uint32_t compression = 0;  // written as given (a non-zero value makes a damaged fixture)
  int paletteEntries = 256;       // colour-table entries written for 8-bit pictures
  std::uint32_t colorsUsed = 0;   // the header's colours-used field
  // 0x00RRGGBB colour table (8-bit pictures).
  std::array<std::uint32_t, 256> palette{};
  // Row 0 at the top: one byte per pixel (8-bit) or 0x00RRGGBB words packed as
  // three bytes blue, green, red per pixel (24-bit, see SetRgb).
  std::vector<std::uint8_t> pixels;

  // Helpers filling `pixels` for a picture of this size.
  void Resize(int w, int h, int bits = 8);
  void SetIndex(int x, int y, std::uint8_t index) { pixels[std::size_t(y) * width + x] = index; }
  void SetRgb(int x, int y, std::uint32_t rgb);
};

// The file's bytes.
std::vector<std::uint8_t> EncodeBmp(const BmpPicture& picture);
