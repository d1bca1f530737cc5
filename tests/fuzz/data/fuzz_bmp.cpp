// BMP texture reader and the picture decoder over arbitrary bytes: every result
// must be one of the reader's codes, a loaded picture must hold exactly its
// power-of-two size, and nothing may be read past the bytes.
#include <cstdint>
#include <vector>

#include "platform/display/surface.h"
#include "screen/soft/bmp_reader.h"
#include "screen/soft/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);  // exactly `size` bytes
  BmpReader reader;
  BmpReaderInit(&reader);
  const int result = BmpReaderLoadBytes(&reader, bytes.data(), bytes.size());
  if (result < kBmpNotOpened || result > kBmpCompressed) __builtin_trap();
  if (result == kBmpLoaded) {
    const TextureLevel* level = BmpReaderTextureObject(&reader)->level;
    if (!level || level->width < 1 || level->height < 1 || (level->width & (level->width - 1)) ||
        (level->height & (level->height - 1)) || (1 << level->log2Width) != level->width)
      __builtin_trap();
    // Touch every pixel: the sanitizer checks that the picture is really that large.
    unsigned sum = 0;
    for (int i = 0; i < level->width * level->height; ++i) sum += level->pixels[i];
    if (sum == 0xFFFFFFFFu) __builtin_trap();
  }
  plat::PaletteEntries palette;
  ReadBitmapPalette(bytes.data(), bytes.size(), palette);
  plat::ReadBitmapColorTable(bytes.data(), bytes.size(), palette);
  if (auto bitmap = plat::DecodeBitmap(bytes.data(), bytes.size())) {
    if (bitmap->pixels.size() != std::size_t(bitmap->width) * bitmap->height) __builtin_trap();
    // The colour table: at most 256 entries, and only pictures of 8 bits or fewer have one.
    if (bitmap->colorTable.size() > 256 || (bitmap->bits > 8 && !bitmap->colorTable.empty())) __builtin_trap();
  }
  return 0;
}
