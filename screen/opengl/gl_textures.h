// The OpenGL screen module's texture store: one GlTexture per loaded name, shared by
// reference count, drawn by binding its texture object (level 0 and a full chain of
// mipmaps). Names that end in a letter and a digit 1 to 9 ("DwaterD1") have one
// picture per texture scheme: the letter names the scheme, and the store loads the
// picture of the world's wanted scheme when there is one.
//
// Every call needs the module's GL context to be current, except that the records
// (names, references, list order) stay valid while the screen is off.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/list.h"
#include "common/result.h"

struct GlImage;

struct GlTexture {
  ListNode node;                  // the texture list, newest first
  std::int32_t references = 0;    // holders
  char* name = nullptr;           // the name as first asked for, stored behind the record
  std::uint32_t glTexture = 0;    // the texture object; 0 when none
  std::int32_t width = 0;         // level 0 as GL reports it
  std::int32_t height = 0;
  std::int32_t components = 0;    // level 0 internal format
  std::uint8_t hasAlpha = 0;      // 1 for a "tgt" picture
  // 1 for a picture whose alpha is the board's one alpha bit (every texel 0 or 255):
  // its texture alpha is then 0 for black (the colour key), 1/15 for the other texels
  // and 1 for those with the bit, which take the constant colour where a draw has
  // alpha-controlled lighting on.
  std::uint8_t alphaBit = 0;
  std::uint16_t flags = 0;        // as given to GlTextureAdd, kept only
  std::uint8_t loadedScheme = 0;  // the scheme letter whose picture is uploaded; 0: none
  std::uint8_t selectedScheme = 0;  // the wanted letter when last loaded
  std::uint8_t variantLoaded = 0;   // 1 when the picture came from the scheme variant's name
  // A picture rewritten in place (RGB565, rows top down) replaces the file's picture
  // whenever the texture object is made again (a new context, a scheme reload).
  std::vector<std::uint16_t> rewritten;
  std::int32_t rewrittenWidth = 0;
  std::int32_t rewrittenHeight = 0;
  // The picture read and decoded while there was no context (the screen not open yet):
  // its texture object is made from it when the screen opens, without reading the
  // file again. Null once uploaded.
  std::shared_ptr<GlImage> decoded;
};

// The export family on GlTexture records (the module's exports cast to and from the
// interface's opaque Texture).
Result GlTextureAdd(const char* name, GlTexture** out, std::uint16_t flags);
GlTexture* GlTextureFind(const char* name);
int GlTextureRelease(GlTexture* t, int freeFlag);
int GlTextureReleaseName(const char* name, int freeFlag);
void GlTextureFree(GlTexture* t);
int GlTextureFreeAll();
Result GlTextureSelect(GlTexture* t);
const char* GlTextureGetName(GlTexture* t);
GlTexture* GlTextureGetFirst();
GlTexture* GlTextureGetNext(GlTexture* t);
GlTexture* GlTextureGetPrevious(GlTexture* t);
int GlTextureConvert(int force);

// Module operations.
Result TextureStoreStart();
void TextureStoreShutdown();
void ReloadAllTextures();    // a map was opened: the scheme may have changed
void DeleteAllGlTextures();  // the context is about to go
void ReuploadAllTextures();  // a new context: every texture object again
void SelectTextureFiltered(GlTexture* t, int minFilter, int magFilter);
// Replaces the texture object's picture (level 0 and its mipmaps) with RGB565 texels,
// rows top down; false for a texture that is not the store's or has no object.
bool GlTextureWrite565(GlTexture* t, const std::uint16_t* texels, int width, int height);
int TextureWidth(const GlTexture* t);   // 1 for null
int TextureHeight(const GlTexture* t);  // 1 for null

// Internal steps, visible for the tests.
Result LoadGlTexture(GlTexture* t);
Result UploadTexture(const char* name, GlTexture& rec);
Result UploadTextureChecked(const char* name, GlTexture& rec);
void ReleaseGlTexture(GlTexture& t);
// Builds the texture object of a decoded picture into rec (bound, with mipmaps).
Result UploadImage(GlImage& image, GlTexture& rec);
// Where the scheme letter of a name sits (the letter before a final digit 1 to 9),
// or -1 when the name has none.
int SchemeLetterIndex(const char* name);
int TextureStoreOn();
