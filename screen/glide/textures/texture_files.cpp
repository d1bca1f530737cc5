// Loading textures from files: the world's scheme letter in the name, the ".3dx"
// cache, ".3df" texture files, and TGA or PCX pictures converted by the texture kit
// and written back as the cache into the first search folder.
//
// Every image a texture takes passes ReadTextureImage first, so a damaged cache file
// cannot make a texture read past the bytes it has: it is reported and rebuilt from
// the picture.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/bytes.h"
#include "game/core/data/file_service.h"
#include "interface/world_settings.h"
#include "platform/glide/texus.h"
#include "screen/core/module/module_state.h"
#include "screen/glide/textures/texture_source_image.h"
#include "screen/glide/textures/glide_textures.h"

namespace {

// More than the largest texture (256 x 256 texels of 2 bytes, every level) takes.
constexpr std::uint32_t kMaxTexelBytes = 1u << 20;

FileService* Files() { return g_screen.host ? g_screen.host->fileService : nullptr; }

const char* GraphicsFolder() {
  return g_screen.host && g_screen.host->graphicsFolder ? g_screen.host->graphicsFolder : "Graphics";
}

// The world's "scheme" and "default_scheme" letters ('D' both without settings).
char SchemeLetter() {
  const WorldSettings* w = g_screen.host ? g_screen.host->worldSettings : nullptr;
  return w ? char(w->world.scheme) : 'D';
}
char DefaultSchemeLetter() {
  const WorldSettings* w = g_screen.host ? g_screen.host->worldSettings : nullptr;
  return w ? char(w->world.default_scheme) : 'D';
}

// "<folder>\<name>.<ext>" (or "<name>.<ext>" without a folder), cut to the longest path.
void MakePath(char (&path)[kFilePathMax], const char* folder, const char* name, const char* ext) {
  if (folder) std::snprintf(path, sizeof path, "%s\\%s.%s", folder, name, ext);
  else std::snprintf(path, sizeof path, "%s.%s", name, ext);
}

// The block's size as the file service holds it; 0 when it holds no such block.
std::uint32_t BlockSize(FileService* files, const void* block) {
  const FileRecord* record = files->FileServiceRecordOf(block);
  return record ? record->size : 0;
}

// The destination format the picture's format asks for.
int DestinationFormat(int requested, int source) {
  if (requested != kFormatAny) return requested;
  switch (source) {
    case kFormatPalette8:
    case kFormatRgb888: return kFormatRgb565;
    case kFormatArgb8888: return kFormatArgb4444;
    default: return source;
  }
}

// The cache header of a texture description: the texture kit's (plat::Glide::Info3df)
// or the device's reading of a ".3df" file (DeviceTextureFile), which share fields.
template <typename Description>
TextureImageHeader HeaderOf(const Description& d, std::uint32_t texelBytes) {
  TextureImageHeader h;
  h.width = d.width;
  h.height = d.height;
  h.smallLod = d.smallLod;
  h.largeLod = d.largeLod;
  h.aspect = d.aspect;
  h.format = d.format;
  std::memcpy(h.table, d.table, sizeof h.table);
  h.texelBytes = texelBytes;
  return h;
}

// The ".3df" route: the file found in the search folders and read by the board's
// utility calls into a new cache buffer. Null when there is no usable file.
std::uint8_t* ConvertTextureFile(FileService* files, const char* name) {
  char path[kFilePathMax];
  MakePath(path, GraphicsFolder(), name, "3df");
  void* data = nullptr;
  std::uint32_t size = 0;
  if (files->FileServiceLoad(path, kFileRead, &data, &size) != kResultOk || !data) return nullptr;
  char fullPath[kFilePathMax] = {};
  if (const FileRecord* record = files->FileServiceRecordOf(data))
    std::snprintf(fullPath, sizeof fullPath, "%s", record->path);
  files->FileServiceFree(data);

  DeviceTextureFile description{};
  const ScreenDevice& dev = Device();
  if (!fullPath[0] || !dev.Gu3dfGetInfo(fullPath, &description)) {
    ModulePrint("ERROR: Can't read texture file \"%s\".\n", path);
    return nullptr;
  }
  // The description's own texel count must match its levels before a buffer is made
  // for them.
  const std::uint32_t levels = TextureLevelBytes(description.width, description.height, description.smallLod,
                                                 description.largeLod, description.format);
  if (levels == 0 || description.memRequired < levels || description.memRequired > kMaxTexelBytes) {
    ModulePrint("ERROR: Can't read texture file \"%s\".\n", path);
    return nullptr;
  }
  char cacheName[kFilePathMax];
  MakePath(cacheName, GraphicsFolder(), name, "3dx");
  void* buffer = nullptr;
  if (files->FileServiceCreateBuffer(cacheName, description.memRequired + kTextureImageHeaderBytes, &buffer) !=
          kResultOk ||
      !buffer)
    return nullptr;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::memset(bytes, 0, kTextureImageHeaderBytes);
  description.data = bytes + kTextureImageHeaderBytes;
  if (!dev.Gu3dfLoad(fullPath, &description)) {
    ModulePrint("ERROR: Can't read texture file \"%s\".\n", path);
    files->FileServiceFree(buffer);
    return nullptr;
  }
  WriteTextureImageHeader(bytes, HeaderOf(description, description.memRequired));
  return bytes;
}

}  // namespace

void FreeTextureImage(const std::uint8_t* image) {
  if (image && Files()) Files()->FileServiceFree(image);
}

std::uint8_t* LoadTextureImage(const char* name, char current, char* letter) {
  const char scheme = SchemeLetter(), fallback = DefaultSchemeLetter();
  if (current == scheme) return nullptr;
  const std::size_t length = name ? std::strlen(name) : 0;
  if (length == 0 || length > std::size_t(kTextureNameMax)) return nullptr;
  if (length >= 2 && name[length - 1] >= '0' && name[length - 1] <= '9' &&
      std::toupper(static_cast<unsigned char>(name[length - 2])) == std::toupper(static_cast<unsigned char>(fallback))) {
    char variant[kTextureNameMax + 1];
    std::memcpy(variant, name, length + 1);
    variant[length - 2] = scheme;
    if (std::uint8_t* image = LoadTextureFile(variant)) {
      if (letter) *letter = scheme;
      return image;
    }
  }
  if (current == fallback) return nullptr;
  std::uint8_t* image = LoadTextureFile(name);
  if (image && letter) *letter = fallback;
  return image;
}

std::uint8_t* LoadTextureFile(const char* name) {
  FileService* files = Files();
  if (!files || !name) return nullptr;
  std::uint8_t* image = nullptr;
  if (!g_textureStore.forceConversion) {
    char path[kFilePathMax];
    MakePath(path, GraphicsFolder(), name, "3dx");
    void* data = nullptr;
    std::uint32_t size = 0;
    // The cached image is only read (checked here, its texels copied by the texture),
    // so a read-only view of the file does: no copy of it is made.
    if (files->FileServiceLoad(path, kFileMapped, &data, &size) == kResultOk && data) {
      const TextureImageFault fault = ReadTextureImage(static_cast<const std::uint8_t*>(data), size, nullptr);
      if (fault == TextureImageFault::kNone) return static_cast<std::uint8_t*>(data);
      // A damaged cache is made again from its picture.
      ModulePrint("ERROR: Texture cache \"%s\" %s; converting again.\n", path, TextureImageFaultText(fault));
      files->FileServiceFree(data);
    }
  }
  if (ConvertTexture(name, kFormatAny, kTextureConvertFlags, &image) != kResultOk) {
    if (image) files->FileServiceFree(image);
    return nullptr;
  }
  return image;
}

Result ConvertTexture(const char* name, int requestedFormat, std::uint32_t flags, std::uint8_t** out) {
  if (out) *out = nullptr;
  FileService* files = Files();
  if (!files || !name || !out) return kResultFail;

  std::uint8_t* buffer = ConvertTextureFile(files, name);
  Result r = kResultOk;
  std::uint8_t* pixels = nullptr;
  if (!buffer) {
    // The picture route.
    int format = kFormatAny, width = 0, height = 0;
    std::uint32_t palette[256];
    r = LoadImageFile(GraphicsFolder(), name, &pixels, &format, &width, &height, palette);
    if (r == kResultOk) {
      const int destination = DestinationFormat(requestedFormat, format);
      auto description = std::make_unique<plat::Glide::Info3df>();
      int w = width, h = height;
      const std::uint32_t texelBytes = plat::Texus::SetupDescription(
          description.get(), destination, &w, &h, plat::Texus::kAllMipLevels, plat::Texus::kShrinkToLegal);
      char cacheName[kFilePathMax];
      MakePath(cacheName, GraphicsFolder(), name, "3dx");
      void* created = nullptr;
      if (texelBytes == 0) {
        r = kResultTextureConvertFailed;
      } else if ((r = files->FileServiceCreateBuffer(cacheName, texelBytes + kTextureImageHeaderBytes, &created)) ==
                     kResultOk &&
                 created) {
        buffer = static_cast<std::uint8_t*>(created);
        std::memset(buffer, 0, kTextureImageHeaderBytes);
        description->data = buffer + kTextureImageHeaderBytes;
        ModulePrint("Converting \"%s\" to 3DFX Format\n", name);
        if (plat::Texus::Convert(description.get(), format, width, height, pixels, flags, palette))
          WriteTextureImageHeader(buffer, HeaderOf(*description, texelBytes));
        else
          r = kResultTextureConvertFailed;
      } else if (r == kResultOk) {
        r = kResultOutOfMemory;
      }
    }
  }
  if (r == kResultOk && buffer) {
    const TextureImageFault fault = ReadTextureImage(buffer, BlockSize(files, buffer), nullptr);
    if (fault != TextureImageFault::kNone) {
      ModulePrint("ERROR: The conversion of texture \"%s\" gave an image that %s.\n", name,
                  TextureImageFaultText(fault));
      r = kResultTextureConvertFailed;
    } else if (files->FileServiceWrite(nullptr, buffer, 1) != kResultOk) {
      ModulePrint("ERROR: Can't write \"%s\".\n", name);
    }
  }
  delete[] pixels;
  if (r != kResultOk && buffer) {
    files->FileServiceFree(buffer);
    buffer = nullptr;
  }
  *out = buffer;
  return r;
}

Result LoadImageFile(const char* folder, const char* name, std::uint8_t** pixels, int* format, int* width,
                     int* height, std::uint32_t* palette) {
  if (pixels) *pixels = nullptr;
  if (format) *format = kFormatAny;
  if (width) *width = 0;
  if (height) *height = 0;
  FileService* files = Files();
  if (!files || !name) return kResultFail;

  Result r = kResultFail;
  SourceImage* image = nullptr;
  void* data = nullptr;
  char path[kFilePathMax] = {};
  for (const char* ext : {"tga", "pcx"}) {
    MakePath(path, folder, name, ext);
    std::uint32_t size = 0;
    r = files->FileServiceLoad(path, kFileRead | kFileEmptyIsDamaged, &data, &size);
    if (r == kResultBadFileData) ModulePrint("ERROR: Picture \"%s\" is damaged or of a kind that cannot be read.\n", path);
    if (r != kResultOk || !data) continue;
    image = ext[0] == 't' ? CreateTgaImage(data, size) : CreatePcxImage(data, size);
    if (image && image->IsValid()) break;
    ModulePrint("ERROR: Picture \"%s\" is damaged or of a kind that cannot be read.\n", path);
    if (image) image->Release();
    image = nullptr;
    files->FileServiceFree(data);
    data = nullptr;
    r = kResultFail;
  }
  if (!image) return r == kResultOk ? kResultFail : r;

  if (format) *format = image->Format();
  if (width) *width = image->Width();
  if (height) *height = image->Height();
  std::uint8_t* decoded = new (std::nothrow) std::uint8_t[image->PixelBytes()];
  if (!decoded) {
    r = kResultOutOfMemory;
  } else if ((r = image->ReadPixels(decoded)) != kResultOk) {
    ModulePrint("ERROR: Picture \"%s\" has damaged pixel data.\n", path);
    delete[] decoded;
    decoded = nullptr;
  } else {
    if (pixels) *pixels = decoded;
    else delete[] decoded;
    if (palette) {
      if (image->Format() == kFormatPalette8) {
        r = image->ReadPalette(palette, 256);
      } else {
        std::memset(palette, 0, 256 * sizeof *palette);
      }
    }
  }
  image->Release();
  files->FileServiceFree(data);
  return r;
}
