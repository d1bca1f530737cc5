// The 16-bit texels of a texture for the core to rewrite in place.
#include "screen/core/texture_texels.h"

#include "screen/glide/textures/glide_textures.h"

std::uint16_t* TextureTexels565(Texture* texture, int* width, int* height) {
  if (!TextureInStore(texture) || texture->format != kFormatRgb565 || !texture->texels) return nullptr;
  const std::uint32_t level0 = std::uint32_t(texture->width) * texture->height * 2u;
  if (level0 > texture->texelBytes) return nullptr;
  if (width) *width = texture->width;
  if (height) *height = texture->height;
  return reinterpret_cast<std::uint16_t*>(texture->texels);
}
