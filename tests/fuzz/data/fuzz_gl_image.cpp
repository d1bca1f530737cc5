// The OpenGL module's picture decoding: TGA (as "tga" or "tgt") and PCX bytes of any
// kind give a picture whose pixels fill its size, or a refusal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "screen/opengl/gl_images.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int kind = data[0] % 3;  // 0 tga, 1 tgt, 2 pcx
  GlImage image;
  if (DecodeGlImage(data + 1, size - 1, kind == 1, kind == 2, image) == kResultOk) {
    const std::size_t need = std::size_t(image.width) * std::size_t(image.height) * image.BytesPerPixel();
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != need) std::abort();
  }
  return 0;
}
