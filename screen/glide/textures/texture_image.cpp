/*
 * Checks and writes the fixed header in front of a texture's texels and derives sizes from its
 * fields. ReadTextureImage decodes the fields in file order, then tests them in an order where
 * each check relies on the earlier ones, using TextureLevelBytes to find how many texel bytes the
 * levels need. TextureLevelBytes in turn takes the texel size from FormatTexelBytes, whose 0 marks
 * an unknown format. WriteTextureImageHeader does no checks, and nothing here keeps state between
 * calls.
 */
#include "screen/glide/textures/texture_image.h"

#include <algorithm>

#include "common/bytes.h"

namespace {

// Clearing the lowest set bit leaves 0 for a power of two: 8 & 7 is 0, but 6 & 5 is 4. Zero itself
// is ruled out first.
bool PowerOfTwo(std::uint32_t v) { return v && (v & (v - 1)) == 0; }

}  // namespace

const char* TextureImageFaultText(TextureImageFault fault) {
  switch (fault) {
    case TextureImageFault::kNone: return "is sound";
    case TextureImageFault::kShort: return "is shorter than its header";
    case TextureImageFault::kSize: return "has a size that is no texture size";
    case TextureImageFault::kLevels: return "has a bad level-of-detail range";
    case TextureImageFault::kFormat: return "has an unknown texture format";
    case TextureImageFault::kTexelCount: return "has a texel count that does not fit its bytes";
  }
  return "is damaged";
}

// Comparing products avoids the rounding of a division: 256 x 32 gives 0 because 256 is 8 * 32.
// Sides of zero or less count as 1:1.
int AspectCode(int width, int height) {
  if (width <= 0 || height <= 0) return 3;
  if (width == 8 * height) return 0;
  if (width == 4 * height) return 1;
  if (width == 2 * height) return 2;
  if (height == 2 * width) return 4;
  if (height == 4 * width) return 5;
  if (height == 8 * width) return 6;
  return 3;
}

int FormatTexelBytes(int format) {
  if (format >= 0 && format < 8) return 1;
  if (format >= 8 && format <= 14) return 2;
  return 0;
}

std::uint32_t TextureLevelBytes(std::uint32_t width, std::uint32_t height, int smallLod, int largeLod, int format) {
  const int texel = FormatTexelBytes(format);
  // The limit of 256 keeps the sum small: a full 256 x 256 chain of 2-byte texels is 174762 bytes.
  if (!texel || width == 0 || height == 0 || width > 256 || height > 256) return 0;
  if (largeLod < 0 || smallLod > 8 || largeLod > smallLod) return 0;
  std::uint32_t bytes = 0;
  for (int lod = largeLod; lod <= smallLod; ++lod) {
    // A 4 x 2 texture of 2-byte texels with levels 6 to 8 adds 16, 4 and 2 bytes, 22 in all.
    bytes += width * height * std::uint32_t(texel);
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
  }
  return bytes;
}

TextureImageFault ReadTextureImage(const std::uint8_t* bytes, std::size_t size, TextureImageHeader* out) {
  if (!bytes || size < kTextureImageHeaderBytes) return TextureImageFault::kShort;
  ByteReader r(bytes, size);
  TextureImageHeader h;
  h.width = r.U32();
  h.height = r.U32();
  h.smallLod = std::int32_t(r.U32());
  h.largeLod = std::int32_t(r.U32());
  h.aspect = std::int32_t(r.U32());
  h.format = std::int32_t(r.U32());
  for (std::uint32_t& word : h.table) word = r.U32();
  // The slot's value is dropped, but it must be read to bring the reader to the texel count.
  r.U32();  // the texel pointer slot
  h.texelBytes = r.U32();
  if (!r.ok()) return TextureImageFault::kShort;
  // This must come before the size check, which shifts by largeLod; a negative shift is undefined.
  if (h.largeLod < 0 || h.smallLod > 8 || h.largeLod > h.smallLod) return TextureImageFault::kLevels;
  // The longer side is the largest level's size; the shorter at least an eighth.
  const std::uint32_t longer = std::max(h.width, h.height), shorter = std::min(h.width, h.height);
  // For largeLod 2 the longer side must be 256 >> 2 = 64; the shorter may then be 8 (8 * 8 = 64)
  // but not 4.
  if (!PowerOfTwo(h.width) || !PowerOfTwo(h.height) || longer != (256u >> h.largeLod) || shorter * 8 < longer)
    return TextureImageFault::kSize;
  if (!FormatTexelBytes(h.format)) return TextureImageFault::kFormat;
  const std::uint32_t needed = TextureLevelBytes(h.width, h.height, h.smallLod, h.largeLod, h.format);
  // The subtraction cannot wrap, since the first check made sure of a whole header. Extra bytes
  // after the texels are accepted.
  if (needed == 0 || h.texelBytes < needed || h.texelBytes > size - kTextureImageHeaderBytes)
    return TextureImageFault::kTexelCount;
  // The output is written only when every check has passed. Its aspect is the stored value,
  // unchecked; SetTextureImage works out its own.
  if (out) *out = h;
  return TextureImageFault::kNone;
}

// The buffer must have room for all 1056 bytes. The table's last word ends at 24 + 4 * 256 = 1048,
// right where the pointer slot starts.
void WriteTextureImageHeader(std::uint8_t* bytes, const TextureImageHeader& h) {
  StoreU32(bytes + 0, h.width);
  StoreU32(bytes + 4, h.height);
  StoreU32(bytes + 8, std::uint32_t(h.smallLod));
  StoreU32(bytes + 12, std::uint32_t(h.largeLod));
  StoreU32(bytes + 16, std::uint32_t(h.aspect));
  StoreU32(bytes + 20, std::uint32_t(h.format));
  for (int i = 0; i < 256; ++i) StoreU32(bytes + kTextureImageTableOffset + 4 * std::size_t(i), h.table[i]);
  StoreU32(bytes + kTextureImageTexelSlotOffset, 0);
  StoreU32(bytes + kTextureImageTexelCountOffset, h.texelBytes);
}
