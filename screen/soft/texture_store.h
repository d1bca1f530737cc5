// The software module's texture store: textures named by file name, reference
// counted, each holding an 8-bit BMP picture that the fillers sample directly. A
// name ending in the world's default scheme letter and a digit 1..9 has one variant
// per scheme ("CiCityD1" is "CiCityW1" on a map of scheme W): the loaded map's
// scheme picks the picture, and the texture keeps its name.
//
// The exported Texture family (TextureAdd, TextureFind, ...) is defined here with
// the types the game binds (interface/screen_exports.h).
#pragma once

#include <cstdint>
#include <vector>

#include "common/list.h"
#include "common/result.h"
#include "interface/screen_exports.h"
#include "screen/soft/bmp_reader.h"

struct Texture {
  ListNode node;
  std::int32_t references = 0;
  char* name = nullptr;  // the characters after the record, in the same block
  BmpReader* picture = nullptr;
  std::int32_t cacheSlot = 0;
  std::uint16_t flags = 0;
  std::uint8_t loadedScheme = 0;
  std::uint8_t requestedScheme = 0;
  // A picture rewritten in place (RGB565, rows top down), turned into palette indexes
  // once the display palette is known.
  std::vector<std::uint16_t> rewritten;
  std::int32_t rewrittenWidth = 0;
  std::int32_t rewrittenHeight = 0;
  bool rewrittenPending = false;
};
using SoftTexture = Texture;

void TextureStoreStart();
// Rewrites the texture's picture from RGB565 texels (rows top down) as the display
// palette's nearest colours; false for a texture without a picture.
bool SoftTextureWrite565(Texture* texture, const std::uint16_t* texels, int width, int height);
void TextureStoreShutdown();
bool TextureStoreActive();
void ReloadAllTextures();
// The picture's pixels, or null.
const std::uint8_t* TexturePixels(const Texture* texture);
int TexturePaletteSize();
// Loads the texture's picture for the world's scheme: 0, or 0x80004005 when it has
// none afterwards.
Result LoadSoftTexture(Texture* texture);
