// What the core asks of its module's texture store beyond the texture exports
// (TextureAdd, TextureSelect, TextureRelease, ...). Each module has its own store
// (board texture memory, OpenGL texture objects, software pictures) and defines
// these once.
#pragma once

#include "common/result.h"

struct Texture;

// Creates the store at ScreenInit (after the board is up): 0, or the failure.
Result InitTextureStore();
// Frees every texture and the store at ScreenDestroy.
void ReleaseTextureStore();
// Sets a texture's minification and magnification filters (0 point, 1 bilinear).
void SetTextureFilter(Texture* texture, int minFilter, int magFilter);
// 1: the per-frame mipmap mode (nearest, dithered); 0: nearest without dither.
void SetMipMapMode(int mode);
// Reloads the textures whose picture was chosen for another colour scheme than the
// world's, when a map opens. A store that picks the scheme's picture at selection
// has nothing to do here.
void ReloadSchemeTextures();
