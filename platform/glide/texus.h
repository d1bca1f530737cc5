// Texture conversion kit of the board stand-in: the TGA and PCX picture readers,
// sizing a picture to a legal texture size, and converting pixels to the board's
// texture formats with every mip level.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/result.h"
#include "platform/glide/glide.h"

namespace plat {

// A picture reader over the bytes of a loaded file (not copied: the bytes must stay
// while the reader is used). Decoded pixels are rows of Width() pixels from the top
// row down: source format 5 one palette index a pixel, 11 one 16-bit ARGB 1:5:5:5
// word, 16 one 32-bit word 0xAARRGGBB, 17 three bytes red, green, blue.
class SourceImage {
 public:
  virtual ~SourceImage() = default;
  bool IsValid() const { return valid_; }
  int Width() const { return valid_ ? width_ : 0; }
  int Height() const { return valid_ ? height_ : 0; }
  std::size_t PixelBytes() const { return valid_ ? pixelBytes_ : 0; }
  int Format() const { return valid_ ? format_ : 0x7FFFFFFF; }
  // Decodes into `destination` (PixelBytes() bytes): kResultOk, or kResultFail for a
  // reader that is not valid or damaged data.
  virtual Result ReadPixels(void* destination) const = 0;
  // Writes `count` palette entries 0x00RRGGBB (zeros where the file has none).
  virtual Result ReadPalette(std::uint32_t* entries, int count) const = 0;

 protected:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool valid_ = false;
  int width_ = 0, height_ = 0, format_ = 0x7FFFFFFF;
  std::size_t pixelBytes_ = 0;
};

class TgaImage : public SourceImage {
 public:
  TgaImage(const void* data, std::size_t size);
  Result ReadPixels(void* destination) const override;
  Result ReadPalette(std::uint32_t* entries, int count) const override;

 private:
  int imageType_ = 0, depth_ = 0;
  int mapType_ = 0, mapFirst_ = 0, mapLength_ = 0, mapEntryBits_ = 0;
  std::size_t mapOffset_ = 0, pixelOffset_ = 0;
};

class PcxImage : public SourceImage {
 public:
  PcxImage(const void* data, std::size_t size);
  Result ReadPixels(void* destination) const override;
  Result ReadPalette(std::uint32_t* entries, int count) const override;

 private:
  int planes_ = 0;
  std::size_t bytesPerScanline_ = 0;
  const std::uint8_t* palette_ = nullptr;  // 768 bytes, or null
};

namespace Texus {

// Flags of SetupDescription and Convert.
enum : std::uint32_t {
  kDitherErrorDiffusion = 0x02,
  kNccHeuristic = 0x10,
  kShrinkToLegal = 0x2000,
};
constexpr int kAllMipLevels = -1;

// Fills the description (format, level range, aspect, width, height, memRequired)
// for a `width` x `height` texture with `mipLevels` levels (kAllMipLevels: down to
// one texel on the longer side). With kShrinkToLegal the size is first made legal
// in place: each side down to a power of two, halved while above 256, then the
// longer side halved while more than 8 times the shorter. Returns the texel bytes
// (as TexCalcMemRequired gives them), 0 when the size or format cannot be used.
std::uint32_t SetupDescription(Glide::Info3df* description, int format, int* width, int* height, int mipLevels,
                               std::uint32_t flags);

// Converts source pixels (format 5, 11, 16 or 17, rows top first) into the texels
// of a set-up description (format 10, 11 or 12), resampled to its size, every mip
// level largest first, into description->data (memRequired bytes). Format 5 takes
// its colours from `palette` (256 words 0x00RRGGBB). False when it cannot convert.
bool Convert(Glide::Info3df* description, int sourceFormat, int sourceWidth, int sourceHeight, const void* pixels,
             std::uint32_t flags, const std::uint32_t* palette);

}  // namespace Texus
}  // namespace plat
