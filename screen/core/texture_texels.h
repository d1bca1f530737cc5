// What the core asks of its module's texture store to rewrite a picture in place
// (the HUD's radar picture): the largest level of a texture with 16-bit RGB565
// texels, rows top down, with its width and height; null when the texture holds no
// such level (another format, or a store that keeps no texels of its own). After
// rewriting, TextureCacheClear makes the board take the new texels.
#pragma once

#include <cstdint>

struct Texture;

std::uint16_t* TextureTexels565(Texture* texture, int* width, int* height);
