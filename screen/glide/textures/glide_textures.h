// The texture store of the screen module: reference-counted Texture records named by
// their file name without extension, shared palettes and NCC tables, and the texel
// units' memory the textures are downloaded into for drawing.
//
// Loading (texture_files.cpp): the ".3dx" cache in "Graphics", else a ".3df" texture
// file, else a TGA or PCX picture converted by the texture kit, written back as the
// cache into the first search folder. The name may first be rewritten for the world's
// colour scheme.
// Records and exports (texture_records.cpp); texture memory and selection
// (texture_memory.cpp, over the block allocator of texture_heap.h).
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/result.h"
#include "screen/core/module/device.h"
#include "screen/glide/textures/texture_image.h"

struct TmuBlock;
struct TmuHeap;
struct TextureStore;

// A palette shared by every texture with the same 256 entries.
struct PaletteRecord {
  ListNode link;
  std::uint32_t entries[256];
  int references;
};

// An NCC table (the 112 bytes of the image's table) shared by content.
struct NccRecord {
  ListNode link;
  std::uint32_t table[kNccTableBytes / 4];
  int references;
};

struct Texture {
  ListNode link;                 // the store's texture list, newest first
  TmuBlock* blocks[2];           // the block in texel unit 0 and 1, null when not downloaded
  TextureStore* store;
  PaletteRecord* palette;        // formats 5 and 14
  NccRecord* ncc;                // formats 1 and 9
  char* name;                    // as given to TextureAdd
  std::uint32_t texelBytes;      // the texel copy, all levels
  int references;                // owners; 1 when created
  // The board's description of the texels.
  int smallLod;
  int largeLod;
  int aspect;
  int format;
  std::uint8_t* texels;
  std::uint16_t width;
  std::uint16_t height;
  std::uint8_t clampFlags;   // bit 0 clamp s, bit 1 clamp t; 0 wraps both
  std::uint8_t filterFlags;  // bit 0 point minification, bit 1 point magnification
  char schemeLetter;         // the scheme letter of the image now loaded

  DeviceTexInfo Info() const { return DeviceTexInfo{smallLod, largeLod, aspect, format, texels}; }
};

// What the store keeps per texel unit; 255 in a "last" field never equals a real mode.
struct TmuState {
  TmuHeap* heap = nullptr;
  Texture* current = nullptr;
  PaletteRecord* palette = nullptr;
  NccRecord* nccSlot0 = nullptr;
  NccRecord* nccSlot1 = nullptr;
  int nccCurrent = 0;
  int lastClamp = 255;
  int lastFilter = 255;
  int lastMipmap = 255;
};

struct TextureStore {
  ListHead textures;  // newest first
  ListHead palettes;  // newest first
  ListHead nccTables;
  int units = 0;  // texel units in use: 0 before set-up, then 1 or 2
  TmuState tmu[2];
  int mipmapMode = kDevMipMapNearestDither;
  int forceConversion = 0;  // TextureConvert's value

  TextureStore() = default;
  TextureStore(const TextureStore&) = delete;
  TextureStore& operator=(const TextureStore&) = delete;
  ~TextureStore();
};

extern TextureStore g_textureStore;

inline constexpr int kTextureNameMax = 63;
inline constexpr std::uint32_t kTextureConvertFlags = 0x12;  // error diffusion, heuristic NCC

// ---- Store and records (texture_records.cpp)

// Queries the board and sets the texel units up: 0, or kResultFail when the query fails.
Result InitTextureStore();
// Destroys every texture, palette and NCC record and the texel units' heaps.
void ClearTextureStore();
// The same, at ScreenDestroy.
void ReleaseTextureStore();
// A texture named `name` from `image` (a file-service block of a TextureImage that
// passed ReadTextureImage): an existing one gains a reference and takes the image.
Texture* CreateTexture(const char* name, const std::uint8_t* image);
// The texture takes the image's size, description and texels, and its table's shared
// palette or NCC record; its blocks in texture memory are left as they are.
void SetTextureImage(Texture* texture, const std::uint8_t* image);
// Unlinks the texture and frees what it holds (not the record itself).
void TextureDestroy(Texture* texture);
// Reloads the textures whose scheme letter no longer fits the world's scheme.
void ReloadSchemeTextures();

// True when the texture is one of the store's. TextureFree and TextureFreeAll destroy
// records that views, the font and the game may still hold; the exports that take a
// texture ignore one that is gone instead of touching freed memory.
bool TextureInStore(const Texture* texture);

std::uint8_t* TextureTexels(Texture* texture);  // null for null
// The largest level's 16-bit RGB565 texels with its size, for rewriting in place;
// null unless the texture is the store's and holds such a level.
std::uint16_t* TextureTexels565(Texture* texture, int* width, int* height);
// Rewrites those texels from a picture of `width` x `height` (the part that fits);
// false when the texture holds no such level.
bool GlideTextureWrite565(Texture* texture, const std::uint16_t* texels, int width, int height);
int TextureFormat(Texture* texture);            // 255 for null
int TextureWidth(Texture* texture);             // 1 for null
int TextureHeight(Texture* texture);            // 1 for null
// filterFlags = (minBilinear ? 0 : 1) + (magBilinear ? 0 : 2); null: nothing.
void SetTextureFilter(Texture* texture, int minBilinear, int magBilinear);

// ---- Texture files (texture_files.cpp)

// The image of `name` for the world's scheme: null when `current` already is the
// letter it would load. *letter = the scheme letter of the image returned.
std::uint8_t* LoadTextureImage(const char* name, char current, char* letter);
// The cache file, else a conversion; null when neither gives an image.
std::uint8_t* LoadTextureFile(const char* name);
// The ".3df" file, else the TGA or PCX picture, converted to a cache image that is
// written into the first search folder.
Result ConvertTexture(const char* name, int requestedFormat, std::uint32_t flags, std::uint8_t** out);
// Reads "<folder>\<name>.tga", else ".pcx": pixels (the caller's to delete[]), source
// format, size and, when asked, 256 palette entries.
Result LoadImageFile(const char* folder, const char* name, std::uint8_t** pixels, int* format, int* width,
                     int* height, std::uint32_t* palette);
// Gives an image back to the file service.
void FreeTextureImage(const std::uint8_t* image);

// ---- Texel units (texture_memory.cpp)

// Sets up the texel units the hardware has (at most 2): fresh heaps, reset states,
// no texture downloaded. Returns the units.
int SetupTmus(const DeviceHardware& hardware);
void TmuInit(int unit);
void DownloadTexture(Texture* texture, int unit);
void SelectTexture(Texture* texture, int unit);
void FreeTextureBlock(Texture* texture, int unit);
void ClearTmuCache(int unit);
// Destroys the texel units' heaps (every texture forgets its blocks).
void DestroyTmus();
// Forgets a palette or NCC record that is about to go in every unit's state.
void ForgetTmuTables(const PaletteRecord* palette, const NccRecord* ncc);
// 1: nearest mipmapping with dither; 0: nearest. Sent at once, outside the state.
void SetMipMapMode(int on);
