// What the core asks of its module's texture store to rewrite a picture in place
// (the HUD's radar picture, built from the map): the texture's largest level takes
// 16-bit RGB565 texels, rows top down, `width` x `height` of them; where the picture
// is smaller only its part is written, where it is larger the rest keeps its texels.
// Each store converts them to its own form (board texels, palette indexes, an OpenGL
// texture object). False when the texture cannot take them (null, gone, or a store
// without texels of its own). After rewriting, TextureCacheClear makes the board take
// the new texels.
#pragma once

#include <cstdint>

struct Texture;

bool TextureWrite565(Texture* texture, const std::uint16_t* texels, int width, int height);
