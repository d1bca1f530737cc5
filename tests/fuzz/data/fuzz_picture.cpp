// Fuzz target for the texture kit's readers of outside files: TGA and PCX pictures
// and ".3df" texture files, then the conversion of what they decode. The first
// byte picks the reader; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/glide/glide.h"
#include "platform/glide/texus.h"

namespace {

void Picture(const plat::SourceImage& image) {
  if (!image.IsValid()) return;
  std::vector<std::uint8_t> pixels(image.PixelBytes());
  std::uint32_t palette[256];
  image.ReadPalette(palette, 256);
  if (image.ReadPixels(pixels.data()) != kResultOk) return;
  if (std::size_t(image.Width()) * std::size_t(image.Height()) > (1u << 18)) return;
  plat::Glide::Info3df description;
  int w = image.Width(), h = image.Height();
  std::uint32_t bytes = plat::Texus::SetupDescription(&description, plat::Glide::kTexArgb1555, &w, &h,
                                                      plat::Texus::kAllMipLevels, plat::Texus::kShrinkToLegal);
  if (bytes == 0) return;
  std::vector<std::uint8_t> texels(bytes);
  description.data = texels.data();
  plat::Texus::Convert(&description, image.Format(), image.Width(), image.Height(), pixels.data(), 0x12, palette);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t* file = data + 1;
  const std::size_t length = size - 1;
  switch (data[0] % 3) {
    case 0: Picture(plat::TgaImage(file, length)); break;
    case 1: Picture(plat::PcxImage(file, length)); break;
    default: {
      plat::Glide::Info3df info;
      if (!plat::Glide::Parse3df(file, length, &info, false)) break;
      std::vector<std::uint8_t> texels(info.memRequired);
      info.data = texels.data();
      plat::Glide::Parse3df(file, length, &info, true);
    }
  }
  return 0;
}
