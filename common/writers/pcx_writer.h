// Writer of PCX pictures (version 5, run-length encoded, 8 bits a plane) for the data
// set's textures and test fixtures: one plane with a 256-colour palette behind the
// marker byte 12, or three planes of red, green and blue.
#pragma once

#include <cstdint>
#include <vector>

struct PcxPicture {
  int width = 0;
  int height = 0;
  int planes = 3;  // 1 (palette indexes) or 3 (red, green, blue)
  // 0x00RRGGBB per pixel, row 0 at the top; palette indexes with one plane.
  std::vector<std::uint32_t> pixels;
  // One plane: 256 colours 0x00RRGGBB (missing ones are black).
  std::vector<std::uint32_t> palette;
};

std::vector<std::uint8_t> EncodePcx(const PcxPicture& picture);
