// Writer of TGA pictures for the data set's textures and test fixtures: true colour
// (24 or 32 bits) or colour-mapped (8 bits with a 24-bit colour map), stored plain or
// run-length encoded, rows bottom first.
#pragma once

#include <cstdint>
#include <vector>

struct TgaPicture {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 24;  // 24, 32, or 8 (colour-mapped)
  bool runLength = false;
  // 0xAARRGGBB per pixel, row 0 at the top; palette indexes at 8 bits.
  std::vector<std::uint32_t> pixels;
  // 8 bits: up to 256 colours 0x00RRGGBB.
  std::vector<std::uint32_t> palette;

  void Resize(int w, int h, int bits = 24) {
    width = w;
    height = h;
    bitsPerPixel = bits;
    pixels.assign(std::size_t(w) * std::size_t(h), 0);
  }
  void Set(int x, int y, std::uint32_t argb) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = argb;
  }
};

std::vector<std::uint8_t> EncodeTga(const TgaPicture& picture);
