// TextureImage: the form in which a texture is loaded, converted and cached, and the
// layout of a ".3dx" cache file (little-endian):
//
//   offset  size  field
//      0     4    width in texels
//      4     4    height in texels
//      8     4    smallest level of detail (8 = 1 texel .. 0 = 256 texels)
//     12     4    largest level of detail
//     16     4    aspect code (written, not read: it is worked out from the size)
//     20     4    format
//     24  1024    table: 256 palette words for formats 5 and 14, the 112-byte NCC
//                 table at its start for formats 1 and 9, otherwise unused
//   1048     4    texel pointer slot (a 32-bit word cannot hold one of our pointers:
//                 written as 0 and never read; the texels always start at 1056)
//   1052     4    texel byte count
//   1056     n    the texels of all levels, largest first, in the board's format
//
// An image in memory is a file-service block holding exactly these bytes. Every
// image, read from a cache file or made by a conversion, passes ReadTextureImage
// before a texture takes its texels.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t kTextureImageHeaderBytes = 1056;
inline constexpr std::size_t kTextureImageTableOffset = 24;
inline constexpr std::size_t kTextureImageTexelSlotOffset = 1048;
inline constexpr std::size_t kTextureImageTexelCountOffset = 1052;
inline constexpr int kNccTableBytes = 112;

// Texture formats by number (16 and 17 are picture formats of the converter only).
enum TextureFormat : int {
  kFormatYiq422 = 1,
  kFormatPalette8 = 5,
  kFormatAyiq8422 = 9,
  kFormatRgb565 = 10,
  kFormatArgb1555 = 11,
  kFormatArgb4444 = 12,
  kFormatAlphaPalette88 = 14,
  kFormatArgb8888 = 16,
  kFormatRgb888 = 17,
  kFormatAny = 0x7FFFFFFF,  // "choose from the picture"
};

inline bool FormatUsesPalette(int format) { return format == kFormatPalette8 || format == kFormatAlphaPalette88; }
inline bool FormatUsesNcc(int format) { return format == kFormatYiq422 || format == kFormatAyiq8422; }

struct TextureImageHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int smallLod = 0;
  int largeLod = 0;
  int aspect = 0;
  int format = 0;
  std::uint32_t table[256] = {};
  std::uint32_t texelBytes = 0;
};

// Why an image was refused; the text completes "ERROR: Texture cache \"...\" ".
enum class TextureImageFault {
  kNone,
  kShort,       // fewer bytes than the header
  kSize,        // width and height are no texture size of that level of detail
  kLevels,      // level-of-detail range out of order or out of 0..8
  kFormat,      // a format the board has no texels for
  kTexelCount,  // the texel count is less than the levels need, or runs past the file
};
const char* TextureImageFaultText(TextureImageFault fault);

// Reads and checks the header of an image of `size` bytes: the size must fit the
// largest level, the level range and the format must be ones the board knows, and
// the texel count must cover every level and lie inside the bytes.
TextureImageFault ReadTextureImage(const std::uint8_t* bytes, std::size_t size, TextureImageHeader* out);
// Writes the 1056 header bytes.
void WriteTextureImageHeader(std::uint8_t* bytes, const TextureImageHeader& header);

// The aspect code of a width / height ratio, computed exactly: 8 gives 0, 4 gives 1,
// 2 gives 2, 1/2 gives 4, 1/4 gives 5, 1/8 gives 6, anything else 3 (1:1).
int AspectCode(int width, int height);
// Bytes of one texel of a board format: 1 for formats below 8, 2 for 8..14, 0 for
// any other.
int FormatTexelBytes(int format);
// The exact bytes of the levels largeLod..smallLod of a width x height texture at
// largeLod (each level halves both sides, never below 1); 0 when not valid.
std::uint32_t TextureLevelBytes(std::uint32_t width, std::uint32_t height, int smallLod, int largeLod, int format);
