// Fuzz target for the texture loader's readers of outside files: the ".3dx" cache
// header check (first byte even) and, through the module's picture readers, TGA and
// PCX files (first byte odd). Whatever the check accepts is read to its end, so a
// count that lets a read run past the bytes shows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/glide/textures/texture_image.h"
#include "screen/glide/textures/texture_source_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::vector<std::uint8_t> file(data + 1, data + size);  // exactly the file's bytes
  if ((data[0] & 1) == 0) {
    TextureImageHeader h;
    if (ReadTextureImage(file.data(), file.size(), &h) != TextureImageFault::kNone) return 0;
    volatile std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < h.texelBytes; ++i) sum = sum + file[kTextureImageHeaderBytes + i];
    return 0;
  }
  SourceImage* image = (data[0] & 2) ? CreatePcxImage(file.data(), file.size()) : CreateTgaImage(file.data(), file.size());
  if (!image) return 0;
  if (image->IsValid() && image->PixelBytes() <= (1u << 22)) {
    const void* pixels = nullptr;
    if (image->LockPixels(&pixels) == 0) image->UnlockPixels();
    std::uint32_t palette[256];
    image->ReadPalette(palette, 256);
  }
  image->Release();
  return 0;
}
