// The plug-in's own reader of BMP pictures: uncompressed 8-bit (with a colour table),
// 24-bit and 32-bit pictures of any size, rows bottom-up or top-down. Compressed
// pictures, other depths and files shorter than their header says are refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lobby {

// A picture in memory: 0x00RRGGBB pixels, rows top down.
struct Dib {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  // The colour table of an 8-bit picture (0x00RRGGBB, unused entries black).
  std::array<std::uint32_t, 256> colours{};
  int colourCount = 0;
};

inline constexpr int kDibMaxSide = 16384;

// Decodes the bytes of a BMP file; false (and `out` untouched) when they are not one
// this reader takes, with the reason in `why` when given.
bool DecodeDib(const std::uint8_t* data, std::size_t size, Dib& out, std::string* why = nullptr);

// Reads and decodes a file (a game name or host path); null when it cannot.
std::unique_ptr<Dib> LoadDibFile(std::string_view name);

}  // namespace lobby
