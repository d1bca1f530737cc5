/*
 * Keeps a linked list of textures found by name without regard to case, and loads, shares,
 * rewrites and frees their pictures. TextureAdd either takes another reference to a listed texture
 * or creates one through LoadSoftTexture, which picks the picture for the world's scheme.
 * Rewritten texels are kept as RGB565 and become palette indexes at once or at a later
 * TextureSelect, depending on whether the display palette is known. The list, the active flag and
 * the host's currentTexture are shared state without locking here, and freeing a texture also
 * clears currentTexture if it points there.
 */
#include "screen/soft/texture_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "interface/world_settings.h"
#include "screen/soft/device_layer.h"
#include "screen/soft/palette_tables.h"
#include "screen/soft/soft_module.h"

namespace {

ListHead g_textures;
bool g_storeActive = false;

int Lower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool SameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The casts keep characters above 127 from becoming negative; only A to Z are folded.
    if (Lower(static_cast<unsigned char>(*a)) != Lower(static_cast<unsigned char>(*b))) return false;
    if (!*a) return true;
  }
}

// Without a host or world settings both letters are 'D', so a name such as "CiCityD1" is loaded as
// it stands.
void SchemeLetters(std::uint8_t& scheme, std::uint8_t& fallback) {
  scheme = fallback = 'D';
  if (g_softHost && g_softHost->worldSettings) {
    scheme = g_softHost->worldSettings->world.scheme;
    fallback = g_softHost->worldSettings->world.default_scheme;
  }
}

BmpReader* LoadTexturePicture(const char* name) { return LoadBmpTexture(SoftPicturePath(name).c_str()); }

void DropTexturePicture(Texture* t) {
  if (t->picture) ReleaseBmpTexture(t->picture);
  t->picture = nullptr;
  t->loadedScheme = 0;
}

// The old picture is dropped first because DropTexturePicture also resets loadedScheme to 0.
// Marking the rewrite as pending lets the next TextureSelect apply it to the new picture.
void KeepPicture(Texture* t, BmpReader* picture, std::uint8_t letter) {
  DropTexturePicture(t);
  t->picture = picture;
  t->loadedScheme = letter;
  // A picture rewritten in place outlives a reload of the file's picture.
  t->rewrittenPending = !t->rewritten.empty();
}

void FreeSoftTexture(Texture* t) {
  ListNodeUnlink(&t->node);
  DropTexturePicture(t);
  if (g_softHost && g_softHost->currentTexture == t) g_softHost->currentTexture = nullptr;
  // The record was built by placement new in a raw block, so it is destroyed by hand and the block
  // freed afterwards. The name lies in the same block and goes with it.
  t->~Texture();
  ::operator delete(t);
}

Texture* Next(const ListNode* node) { return ListHead::NextOwner<Texture>(node); }

// A rewritten picture into the texture's palette indexes, once the display palette is
// known (a map may be opened before the screen is).
void ConvertRewrittenPicture(Texture* t) {
  // An early return keeps rewrittenPending set, so a later selection tries again.
  if (!t->rewrittenPending || !t->picture || !t->picture->level.pixels || !HaveDisplayPalette()) return;
  TextureLevel& level = t->picture->level;
  const int width = t->rewrittenWidth;
  // Only the overlap of the two sizes is written; pixels of a larger file picture outside it keep
  // their values.
  const int w = std::min(level.width, width), h = std::min(level.height, t->rewrittenHeight);
  // A picture has few colours: each is matched against the palette once.
  std::uint16_t seen[8] = {};
  std::uint8_t index[8] = {};
  int seenCount = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are stepped by the full rewritten width, not the clipped w, or every row after the
      // first would be read from the wrong place.
      const std::uint16_t v = t->rewritten[std::size_t(y) * std::size_t(width) + std::size_t(x)];
      int k = 0;
      while (k < seenCount && seen[k] != v) ++k;
      std::uint8_t i;
      if (k < seenCount) {
        i = index[k];
      } else {
        // Widens each channel to 0..255: 0xFFE0 has red 31, green 63 and blue 0, which gives
        // 0xFFFF00.
        const int r = ((v >> 11) & 31) * 255 / 31, g = ((v >> 5) & 63) * 255 / 63, b = (v & 31) * 255 / 31;
        i = DisplayPaletteIndex(std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b));
        // Once eight colours are remembered, further ones are looked up at each pixel; the result
        // is the same, only slower.
        if (seenCount < 8) {
          seen[seenCount] = v;
          index[seenCount++] = i;
        }
      }
      level.pixels[std::size_t(y) * std::size_t(level.width) + std::size_t(x)] = i;
    }
  t->rewrittenPending = false;
}

}  // namespace

Result LoadSoftTexture(Texture* t) {
  std::uint8_t scheme, fallback;
  SchemeLetters(scheme, fallback);
  // With scheme 'W' and default 'D', "CiCityD1" is first tried as "CiCityW1". If that picture is
  // missing, "CiCityD1" is loaded and 'D' recorded, so the next call tries the variant again but
  // keeps the picture it already has.
  if (t->loadedScheme != scheme) {
    bool done = false;
    const std::size_t len = std::strlen(t->name);
    if (len >= 2) {
      char& letter = t->name[len - 2];
      const char digit = t->name[len - 1];
      if (digit >= '1' && digit <= '9' && Lower(static_cast<unsigned char>(letter)) == Lower(fallback)) {
        const char kept = letter;
        letter = char(scheme);
        BmpReader* picture = LoadTexturePicture(t->name);
        // Restored before the result is examined, because TextureFind compares against this name.
        letter = kept;
        if (picture) {
          KeepPicture(t, picture, scheme);
          done = true;
        }
      }
    }
    if (!done && t->loadedScheme != fallback) {
      BmpReader* picture = LoadTexturePicture(t->name);
      if (!picture) {
        DropTexturePicture(t);
        return kResultFail;
      }
      KeepPicture(t, picture, fallback);
    }
  }
  // Also catches a scheme or default letter of 0, which equals the loadedScheme of a texture
  // without a picture and so skips loading.
  if (!t->picture) return kResultFail;
  t->requestedScheme = scheme;
  return kResultOk;
}

void TextureStoreStart() {
  // Textures of an earlier start must be freed before Clear, which would otherwise drop them from
  // the list with their blocks still allocated.
  if (!g_textures.empty()) TextureStoreShutdown();
  g_textures.Clear();
  if (g_softHost) g_softHost->currentTexture = nullptr;
  g_storeActive = true;
  ReloadAllTextures();
}

void TextureStoreShutdown() {
  TextureFreeAll();
  g_storeActive = false;
}

bool TextureStoreActive() { return g_storeActive; }

void ReloadAllTextures() {
  if (!g_storeActive) return;
  // Results are ignored: a texture whose picture fails to load stays listed without one. The walk
  // ends at the tail sentinel, whose next is null.
  for (ListNode* n = g_textures.first(); n->next; n = n->next) LoadSoftTexture(n->Owner<Texture>());
}

bool SoftTextureWrite565(Texture* texture, const std::uint16_t* texels, int width, int height) {
  if (!texture || !texels || width < 1 || height < 1 || !texture->picture || !texture->picture->level.pixels)
    return false;
  bool known = false;
  for (ListNode* n = g_textures.first(); n->next && !known; n = n->next) known = n->Owner<Texture>() == texture;
  if (!known) return false;
  // The texels are copied, so the caller's buffer is not needed afterwards, even if conversion has
  // to wait for the palette.
  texture->rewritten.assign(texels, texels + std::size_t(width) * std::size_t(height));
  texture->rewrittenWidth = width;
  texture->rewrittenHeight = height;
  texture->rewrittenPending = true;
  ConvertRewrittenPicture(texture);
  return true;
}

const std::uint8_t* TexturePixels(const Texture* texture) {
  return texture && texture->picture ? texture->picture->level.pixels : nullptr;
}

int TexturePaletteSize() { return 256; }

extern "C" {

Texture* TextureFind(const char* name) {
  if (!name) return nullptr;
  for (ListNode* n = g_textures.first(); n->next; n = n->next)
    if (SameName(n->Owner<Texture>()->name, name)) return n->Owner<Texture>();
  return nullptr;
}

Result TextureAdd(const char* name, Texture** out, std::uint16_t flags) {
  if (!name) {
    if (out) *out = nullptr;
    return kResultFail;
  }
  Texture* t = TextureFind(name);
  // For a name already listed, the flags argument is ignored and the picture is not reloaded.
  if (!t) {
    const std::size_t len = std::strlen(name);
    // One block holds the record, the characters and the closing zero; an 8-letter name adds 9
    // bytes.
    void* block = ::operator new(sizeof(Texture) + len + 1, std::nothrow);
    if (!block) {
      if (out) *out = nullptr;
      return kResultOutOfMemory;
    }
    t = new (block) Texture();
    t->node.owner = t;
    t->name = reinterpret_cast<char*>(t + 1);
    std::memcpy(t->name, name, len + 1);
    const Result r = LoadSoftTexture(t);
    if (r != kResultOk) {
      // The texture is not linked yet and a failed load leaves it without a picture, so destroying
      // the record and freeing the block is enough.
      t->~Texture();
      ::operator delete(block);
      if (out) *out = nullptr;
      return r;
    }
    t->flags = flags;
    g_textures.AddHead(&t->node);
  }
  ++t->references;
  if (out) *out = t;
  return kResultOk;
}

int TextureRelease(Texture* texture, int freeBlock) {
  if (!texture) return 0;
  // An exhausted count is returned unchanged, so extra releases neither go negative nor free the
  // texture.
  if (texture->references < 1) return texture->references;
  // Without freeBlock the texture stays listed at zero references, where TextureAdd can take it up
  // again.
  if (--texture->references == 0 && freeBlock) {
    FreeSoftTexture(texture);
    return 0;
  }
  return texture->references;
}

int TextureReleaseName(const char* name, int freeBlock) { return TextureRelease(TextureFind(name), freeBlock); }

// Frees whatever the reference count, so other holders of the pointer must be done with it.
void TextureFree(Texture* texture) {
  if (texture) FreeSoftTexture(texture);
}

int TextureFreeAll() {
  int freed = 0;
  while (!g_textures.empty()) {
    // FreeSoftTexture unlinks the node, which is what moves this loop forward.
    FreeSoftTexture(g_textures.first()->Owner<Texture>());
    ++freed;
  }
  return freed;
}

void TextureCacheClear() {
  if (!g_storeActive) return;
  for (ListNode* n = g_textures.first(); n->next; n = n->next) n->Owner<Texture>()->cacheSlot = -1;
  DeviceNoOp(-1);
  if (g_softHost) g_softHost->currentTexture = nullptr;
}

Result TextureSelect(Texture* texture) {
  // Must come before the early return, or a rewrite of the texture already selected would stay
  // unconverted.
  if (texture && texture->rewrittenPending) ConvertRewrittenPicture(texture);
  if (g_softHost && g_softHost->currentTexture == texture) return kResultOk;
  if (g_softHost) g_softHost->currentTexture = texture;
  if (texture) SelectSoftTexture(texture->picture);
  return kResultOk;
}

Result TextureUpdateSelect(Texture* texture) { return TextureSelect(texture); }

int TextureConvert(int value) { return value; }

const char* TextureGetName(Texture* texture) { return texture ? texture->name : nullptr; }

Texture* TextureGetFirst() { return g_textures.FirstOwner<Texture>(); }

Texture* TextureGetNext(Texture* texture) { return texture ? Next(&texture->node) : nullptr; }

Texture* TextureGetPrevious(Texture* texture) {
  // The node before the first texture is the head sentinel, recognised by its null prev.
  if (!texture || !texture->node.prev || !texture->node.prev->prev) return nullptr;
  return texture->node.prev->Owner<Texture>();
}

}  // extern "C"
