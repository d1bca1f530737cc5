// Writer of uncompressed true-colour TGA pictures (24-bit or 32-bit, rows stored
// bottom first), for the data set's textures and test fixtures.
#pragma once

#include <cstdint>
#include <vector>

struct TgaPicture {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 24;  // 24 or 32
  // 0xAARRGGBB per pixel, row 0 at the top.
  std::vector<std::uint32_t> pixels;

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
