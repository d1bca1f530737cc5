// The 16-bit texels of a texture, read and rewritten in place.
#include <algorithm>

#include "screen/glide/textures/glide_textures.h"

std::uint16_t* TextureTexels565(Texture* texture, int* width, int* height) {
  if (!TextureInStore(texture) || texture->format != kFormatRgb565 || !texture->texels) return nullptr;
  // Two bytes a texel: 256 by 128 needs 65536. A smaller block is refused, so callers may index
  // the whole top level.
  const std::uint32_t level0 = std::uint32_t(texture->width) * texture->height * 2u;
  if (level0 > texture->texelBytes) return nullptr;
  if (width) *width = texture->width;
  if (height) *height = texture->height;
  return reinterpret_cast<std::uint16_t*>(texture->texels);
}

bool GlideTextureWrite565(Texture* texture, const std::uint16_t* texels, int width, int height) {
  int w = 0, h = 0;
  std::uint16_t* to = TextureTexels565(texture, &w, &h);
  if (!to || !texels) return false;
  // Copies only the overlap, each side stepping by its own width: row 1 of a 4-wide source goes
  // from index 4 to index 8 of an 8-wide texture.
  for (int y = 0; y < std::min(h, height); ++y)
    for (int x = 0; x < std::min(w, width); ++x) to[y * w + x] = texels[y * width + x];
  return true;
}
