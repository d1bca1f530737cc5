// Least version of the Glide module's texture store that the shell needs: TGA (or
// PCX) pictures from "Graphics" through the file service, converted with the
// texture kit to RGB565 / ARGB1555 / ARGB4444 with all mip levels, downloaded into
// the board's texture memory and selected by address. Names are shared case-blind
// with a reference count. The texture store and the texture-memory manager replace
// this file.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>
#include <vector>

#include "game/core/file_service.h"
#include "interface/screen_exports.h"
#include "platform/texus.h"
#include "screen/core/device.h"
#include "screen/core/module_state.h"
#include "screen/core/texture_store.h"

// Keeps pictures as converted texels and copies them into the memory of texel unit 0 when they are
// needed. TextureAdd loads a picture, links its record into the list of s_store and downloads it;
// TextureSelect makes it the drawing source, downloading it again if it was evicted. s_store also
// remembers the last selection and filter to skip repeated board calls, so code that changes
// either must clear that memory. InitTextureStore has to run first, because it reads the address
// range.
struct Texture {
  int references = 1;
  char name[64] = {};
  // info.data points into texels, so the vector must not be resized or replaced without setting
  // info again.
  DeviceTexInfo info{};
  std::vector<std::uint8_t> texels;
  int width = 0, height = 0;
  int minFilter = kDevFilterBilinear, magFilter = kDevFilterBilinear;
  std::uint32_t start = 0;    // texture-memory address while resident
  // False after an eviction; start is then out of date and must not be given to the board.
  bool resident = false;
  Texture* newer = nullptr;   // the store's list, newest first
  Texture* older = nullptr;
};

namespace {

constexpr std::size_t kNameMax = 63;

struct Store {
  Texture* newest = nullptr;
  std::uint32_t next = 0;  // next free texture-memory address
  std::uint32_t minAddress = 0, maxAddress = 0;
  int units = 0;
  const Texture* selected = nullptr;
  // The filter modes last sent to the board; -1 makes the next TextureSelect send its own.
  int lastMin = -1, lastMag = -1;
};
Store s_store;

void Unlink(Texture* t) {
  if (t->newer) t->newer->older = t->older;
  else s_store.newest = t->older;
  if (t->older) t->older->newer = t->newer;
  t->newer = t->older = nullptr;
}

void Destroy(Texture* t) {
  Unlink(t);
  // Both remembered pointers are cleared before the delete; otherwise a new texture at the same
  // address could match selected, and TextureSelect would skip its set-up.
  if (s_store.selected == t) s_store.selected = nullptr;
  if (g_screen.host && g_screen.host->currentTexture == t) g_screen.host->currentTexture = nullptr;
  delete t;
}

// Puts the texels into texture memory; when memory runs out every texture leaves it
// and the allocation starts again from the bottom.
void Download(Texture* t) {
  const ScreenDevice& dev = Device();
  const std::uint32_t bytes = dev.TexCalcMemRequired(t->info.smallLod, t->info.largeLod, t->info.aspect, t->info.format);
  // A texture larger than the whole range would not fit even after an eviction, so it stays out of
  // texture memory.
  if (bytes == 0 || bytes > s_store.maxAddress - s_store.minAddress) return;
  // With a range of 0 to 1000, next at 900 and 200 bytes wanted, 1100 is past the end: every
  // texture is marked out, this one goes to 0 and next becomes 200.
  if (s_store.next + bytes > s_store.maxAddress) {
    for (Texture* o = s_store.newest; o; o = o->older) o->resident = false;
    s_store.next = s_store.minAddress;
  }
  t->start = s_store.next;
  s_store.next += bytes;
  dev.TexDownloadMipMap(0, t->start, kDevEvenOddBoth, &t->info);
  t->resident = true;
}

// The destination format for a picture format: palette and RGB pictures become
// RGB565, 32-bit ones ARGB4444, 16-bit ARGB1555 stays.
int DestinationFormat(int source) {
  switch (source) {
    case 5: case 17: return 10;
    case 16: return 12;
    case 11: return 11;
    default: return -1;
  }
}

Result LoadPicture(const char* name, Texture* t) {
  ScreenHost* host = g_screen.host;
  if (!host || !host->fileService) return kResultFail;
  FileService* files = host->fileService;
  const char* folder = host->graphicsFolder ? host->graphicsFolder : "Graphics";
  for (const char* ext : {"tga", "pcx"}) {
    char path[kFilePathMax];
    // snprintf returns the length it wanted, so a result of sizeof path or more means the path was
    // cut.
    if (std::snprintf(path, sizeof path, "%s\\%s.%s", folder, name, ext) >= int(sizeof path)) return kResultFail;
    void* data = nullptr;
    std::uint32_t size = 0;
    // Only a failed load moves on to "pcx"; a TGA that loads but cannot be converted ends the
    // search with an error.
    if (files->FileServiceLoad(path, kFileRead, &data, &size) != kResultOk || !data) continue;
    std::unique_ptr<plat::SourceImage> image;
    if (ext[0] == 't') image = std::make_unique<plat::TgaImage>(data, size);
    else image = std::make_unique<plat::PcxImage>(data, size);
    Result r = kResultTextureConvertFailed;
    const int format = image->IsValid() ? DestinationFormat(image->Format()) : -1;
    if (format >= 0) {
      std::vector<std::uint8_t> pixels(image->PixelBytes());
      std::vector<std::uint32_t> palette(256, 0);
      if (image->ReadPixels(pixels.data()) == kResultOk && image->ReadPalette(palette.data(), 256) == kResultOk) {
        auto description = std::make_unique<plat::Glide::Info3df>();
        int w = image->Width(), h = image->Height();
        // SetupDescription may change w and h, so they are copies: Convert still needs the
        // picture's own size, while the texture records the adjusted one.
        const std::uint32_t bytes = plat::Texus::SetupDescription(description.get(), format, &w, &h,
                                                                  plat::Texus::kAllMipLevels,
                                                                  plat::Texus::kShrinkToLegal);
        if (bytes) {
          t->texels.assign(bytes, 0);
          description->data = t->texels.data();
          if (plat::Texus::Convert(description.get(), image->Format(), image->Width(), image->Height(), pixels.data(),
                                   plat::Texus::kDitherErrorDiffusion, palette.data())) {
            t->info = DeviceTexInfo{description->smallLod, description->largeLod, description->aspect,
                                    description->format, t->texels.data()};
            t->width = w;
            t->height = h;
            r = kResultOk;
          }
        }
      }
    }
    files->FileServiceFree(data);
    return r;
  }
  return kResultFail;
}

Texture* Find(const char* name) {
  for (Texture* t = s_store.newest; t; t = t->older)
    if (strcasecmp(t->name, name) == 0) return t;
  return nullptr;
}

}  // namespace

Result InitTextureStore() {
  DeviceHardware hw;
  const ScreenDevice& dev = Device();
  if (!dev.SstQueryHardware(&hw)) return kResultFail;
  // For types 0 and 1 a count of 0 becomes 1 and a count of 3 becomes 2; other types, or no board,
  // give 1.
  s_store.units = hw.boardCount > 0 && (hw.boards[0].type == 0 || hw.boards[0].type == 1)
                      ? std::min(std::max(hw.boards[0].texelUnits, 1), 2)
                      : 1;
  s_store.minAddress = dev.TexMinAddress(0);
  s_store.maxAddress = dev.TexMaxAddress(0);
  s_store.next = s_store.minAddress;
  s_store.selected = nullptr;
  s_store.lastMin = s_store.lastMag = -1;
  dev.TexMipMapMode(0, kDevMipMapNearestDither, false);
  return kResultOk;
}

void ReleaseTextureStore() {
  // The textures go first, while the list still leads to them.
  TextureFreeAll();
  s_store = Store{};
}

void SetTextureFilter(Texture* texture, int minFilter, int magFilter) {
  if (!texture) return;
  texture->minFilter = minFilter;
  texture->magFilter = magFilter;
  // Makes the next TextureSelect pass its early return and compare the new filter with the last
  // one sent.
  if (s_store.selected == texture) s_store.selected = nullptr;
}

void SetMipMapMode(int mode) {
  Device().TexMipMapMode(0, mode ? kDevMipMapNearestDither : kDevMipMapNearest, false);
}

Result TextureAdd(const char* name, Texture** out, std::uint16_t) {
  if (out) *out = nullptr;
  if (!name || !*name || std::strlen(name) > kNameMax) return kResultBadArgument;
  if (Texture* t = Find(name)) {
    // "Wall" and "wall" share one record, and the file is not read again.
    ++t->references;
    if (out) *out = t;
    return kResultOk;
  }
  Texture* t = new (std::nothrow) Texture;
  if (!t) return kResultOutOfMemory;
  std::memcpy(t->name, name, std::strlen(name) + 1);
  Result r = LoadPicture(name, t);
  if (r != kResultOk) {
    // The record is not linked yet, so Destroy must not be used: with both neighbours null, Unlink
    // would set the list head to null and lose every other texture.
    delete t;
    return r;
  }
  t->older = s_store.newest;
  if (s_store.newest) s_store.newest->newer = t;
  s_store.newest = t;
  Download(t);
  if (out) *out = t;
  return kResultOk;
}

Texture* TextureFind(const char* name) {
  Texture* t = name ? Find(name) : nullptr;
  // The caller now owns a reference and must give it back through TextureRelease.
  if (t) ++t->references;
  return t;
}

int TextureRelease(Texture* texture, int) {
  if (!texture) return 0;
  const int left = --texture->references;
  if (left <= 0) {
    Destroy(texture);
    return 0;
  }
  return left;
}

int TextureReleaseName(const char* name, int freeBlock) {
  Texture* t = name ? Find(name) : nullptr;
  return t ? TextureRelease(t, freeBlock) : 0;
}

void TextureFree(Texture* texture) {
  // The reference count is ignored, so no other owner may use the pointer afterwards.
  if (texture) Destroy(texture);
}

int TextureFreeAll() {
  while (s_store.newest) Destroy(s_store.newest);
  s_store.next = s_store.minAddress;
  DeviceHardware hw;
  // The result is the number of texel units, or 0 when the board does not answer, not the number
  // of textures freed.
  return Device().SstQueryHardware(&hw) ? s_store.units : 0;
}

void TextureCacheClear() {
  s_store.selected = nullptr;
  s_store.lastMin = s_store.lastMag = -1;
  if (g_screen.host) g_screen.host->currentTexture = nullptr;
}

Result TextureSelect(Texture* texture) {
  if (!texture) return kResultOk;
  if (g_screen.host) g_screen.host->currentTexture = texture;
  // Residence is tested too, because an eviction in Download leaves selected as it was.
  if (s_store.selected == texture && texture->resident) return kResultOk;
  if (!texture->resident) Download(texture);
  if (!texture->resident) return kResultOk;
  const ScreenDevice& dev = Device();
  dev.TexSource(0, texture->start, kDevEvenOddBoth, &texture->info);
  if (texture->minFilter != s_store.lastMin || texture->magFilter != s_store.lastMag) {
    dev.TexFilterMode(0, texture->minFilter, texture->magFilter);
    s_store.lastMin = texture->minFilter;
    s_store.lastMag = texture->magFilter;
  }
  s_store.selected = texture;
  return kResultOk;
}

Result TextureUpdateSelect(Texture* texture) {
  if (!texture) return kResultOk;
  Download(texture);
  // Download has given the texture a new address, so the early return in TextureSelect must not be
  // taken, or the board would keep drawing from the old one.
  s_store.selected = nullptr;
  return TextureSelect(texture);
}

int TextureConvert(int value) { return value; }

const char* TextureGetName(Texture* texture) { return texture ? texture->name : nullptr; }
Texture* TextureGetFirst() { return s_store.newest; }
// Walks towards older textures and ends with null; fetch the next one before freeing the current
// one.
Texture* TextureGetNext(Texture* texture) { return texture ? texture->older : nullptr; }
Texture* TextureGetPrevious(Texture* texture) { return texture ? texture->newer : nullptr; }
