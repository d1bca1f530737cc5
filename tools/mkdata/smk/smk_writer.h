// A small writer of ".smk" videos (the menus' video format), independent of any
// decoder: palettised frames, palette chunks and an uncompressed 8-bit mono sound
// track.
//
// The format: a 104-byte header (size, frame rate, the sizes of four code trees and
// of the sound tracks), a table of frame sizes (bit 0: key frame) and one of frame
// types (bit 0: a palette chunk, bit 1: a chunk of sound track 0), the four code
// trees, then the frames. A frame holds its palette chunk (runs of kept entries and
// new 6-bit entries), its sound chunk (a 32-bit length, then the samples) and the
// picture: 4 x 4 blocks in raster order, coded as runs of one block type. The writer
// uses three types: skip (the block keeps the previous frame's pixels), solid (one
// colour) and full (every pixel given, as pairs of pixels). Codes are read bit by
// bit from the low bit of each byte; the trees are written with balanced shapes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mkdata {

// A palette of the format: 256 entries of red, green, blue in 6-bit levels (0..63).
using SmkPalette = std::array<std::array<std::uint8_t, 3>, 256>;

// The 8-bit level a reader shows for a 6-bit level of the file (the top bits repeated
// below), and the 6-bit level the writer stores for an 8-bit one.
inline std::uint8_t SmkWidenLevel(std::uint8_t six) { return std::uint8_t((six << 2) | (six >> 4)); }
inline std::uint8_t SmkNarrowLevel(std::uint8_t eight) { return std::uint8_t(eight >> 2); }

struct SmkFrame {
  std::vector<std::uint8_t> pixels;    // width x height palette indexes, rows top down
  std::optional<SmkPalette> palette;   // written when the frame changes the palette (frame 0 must)
  std::vector<std::uint8_t> sound;     // 8-bit unsigned mono samples played with this frame
};

struct SmkMovie {
  std::uint32_t width = 0, height = 0;
  std::uint32_t framesPerSecond = 30;
  std::uint32_t soundRate = 22050;  // 0: no sound track
  std::vector<SmkFrame> frames;
};

// The bytes of the file; false with `error` set when the movie cannot be written
// (no frames, a size that is not a multiple of 4, pixels of the wrong count, no
// palette in frame 0).
bool WriteSmk(const SmkMovie& movie, std::vector<std::uint8_t>* out, std::string* error);

}  // namespace mkdata
