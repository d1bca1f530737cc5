/*
 * Finds a picture file by trying three extensions in turn and decodes it into a GlImage.
 * LoadGlImageFile gets the bytes from the file service, hands them to DecodeGlImage and frees
 * them. The decoder picks the output format from the extension and the source's pixel format, and
 * ToBgra widens pixels to four bytes where needed. Both entry points clear the output first, so an
 * early failure leaves an empty image.
 */
#include "screen/opengl/gl_images.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/core/data/file_service.h"
#include "platform/glide/glide.h"
#include "platform/glide/texus.h"

namespace {

// One decoded pixel of any source format as blue, green, red, alpha bytes.
void ToBgra(const plat::SourceImage& image, const std::vector<std::uint8_t>& src, const std::uint32_t* palette,
            std::vector<std::uint8_t>& out) {
  const std::size_t count = std::size_t(image.Width()) * std::size_t(image.Height());
  out.resize(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* o = &out[4 * i];
    switch (image.Format()) {
      case plat::Glide::kTexPalette8: {
        // The index is a single byte, so it cannot pass the end of the 256 entries.
        const std::uint32_t c = palette[src[i]];
        o[0] = std::uint8_t(c);
        o[1] = std::uint8_t(c >> 8);
        o[2] = std::uint8_t(c >> 16);
        o[3] = 255;
        break;
      }
      case plat::Glide::kTexArgb1555: {
        const unsigned w = unsigned(src[2 * i]) | (unsigned(src[2 * i + 1]) << 8);
        // Repeating the top bits in the low ones fills the full range: 31 becomes 255, where a
        // plain shift would stop at 248, and 16 becomes 132.
        const auto five = [](unsigned v) { return std::uint8_t((v << 3) | (v >> 2)); };
        o[0] = five(w & 31);
        o[1] = five((w >> 5) & 31);
        o[2] = five((w >> 10) & 31);
        // The single alpha bit gives either fully opaque or fully transparent.
        o[3] = (w & 0x8000) ? 255 : 0;
        break;
      }
      case plat::Glide::kSrcArgb8888:
        std::memcpy(o, &src[4 * i], 4);
        break;
      default:  // red, green, blue
        o[0] = src[3 * i + 2];
        o[1] = src[3 * i + 1];
        o[2] = src[3 * i];
        o[3] = 255;
        break;
    }
  }
}

}  // namespace

Result DecodeGlImage(const std::uint8_t* data, std::size_t size, bool tgt, bool pcx, GlImage& out) {
  out = GlImage{};
  // Both readers are built, but the one not wanted gets size 0 and is not used further.
  plat::TgaImage tga(data, pcx ? 0 : size);
  plat::PcxImage pcxImage(data, pcx ? size : 0);
  const plat::SourceImage& image = pcx ? static_cast<const plat::SourceImage&>(pcxImage) : tga;
  // The side limit is checked before the pixel buffer is allocated, so a header with huge sides is
  // refused first.
  if (!image.IsValid() || image.Width() > kGlImageMaxSide || image.Height() > kGlImageMaxSide)
    return kResultBadFileData;
  std::vector<std::uint8_t> src(image.PixelBytes());
  if (image.ReadPixels(src.data()) != kResultOk) return kResultBadFileData;
  std::uint32_t palette[256];
  // Asked for whatever the format, so a failure here refuses pictures without palette indices too.
  if (image.ReadPalette(palette, 256) != kResultOk) return kResultBadFileData;

  out.width = image.Width();
  out.height = image.Height();
  const int format = image.Format();
  // Tested before the pixel format, so even a palette picture is expanded to four bytes here.
  if (tgt) {
    out.format = kGlImageTgt;
    ToBgra(image, src, palette, out.pixels);
  } else if (format == plat::Glide::kTexPalette8) {
    out.format = kGlImagePalette8;
    out.pixels = std::move(src);
    std::memcpy(out.palette, palette, sizeof palette);
  } else if (format == plat::Glide::kSrcRgb888) {
    out.format = kGlImageRgb24;
    out.pixels = std::move(src);
  } else {
    // 32-bit pictures keep their bytes; 16-bit ones are widened to the same four
    // bytes a pixel, so that the upload never reads more than the picture holds.
    out.format = kGlImageBgra32;
    ToBgra(image, src, palette, out.pixels);
  }
  return kResultOk;
}

Result LoadGlImageFile(FileService* files, const char* folder, const char* name, GlImage& out, GlPrintFn print) {
  out = GlImage{};
  if (!files || !name) return kResultFail;
  static const char* const kExtensions[] = {"tgt", "tga", "pcx"};
  for (int i = 0; i < 3; ++i) {
    const char* ext = kExtensions[i];
    char path[kFilePathMax];
    const int n = std::snprintf(path, sizeof path, "%s\\%s.%s", folder ? folder : "", name, ext);
    // A path that did not fit is refused, since the cut name could match another file.
    if (n < 0 || n >= int(sizeof path)) return kResultFail;
    void* data = nullptr;
    std::uint32_t size = 0;
    const Result loaded = files->FileServiceLoad(path, kFileRead | kFileEmptyIsDamaged, &data, &size);
    // A damaged file ends the search; later extensions are not tried in its place.
    if (loaded == kResultBadFileData) {
      if (print) print("ERROR: Damaged picture \"%s\".\n", path);
      return kResultBadFileData;
    }
    if (loaded != kResultOk || !data) continue;
    // The flags follow the order of kExtensions: index 0 is tgt and index 2 is pcx, so reordering
    // the list means changing them.
    const Result r = DecodeGlImage(static_cast<const std::uint8_t*>(data), size, i == 0, i == 2, out);
    // Freed before the result is looked at, so success and failure both release it; the decoded
    // pixels live in their own vector.
    files->FileServiceFree(data);
    if (r != kResultOk && print) print("ERROR: Damaged picture \"%s\".\n", path);
    return r;
  }
  return kResultFail;
}
