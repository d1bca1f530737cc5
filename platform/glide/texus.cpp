// TGA and PCX readers, texture sizing and conversion of the board stand-in's kit.
#include "platform/glide/texus.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "common/bytes.h"

namespace plat {

// ---- TGA ----------------------------------------------------------------------------

TgaImage::TgaImage(const void* data, std::size_t size) {
  // Every early return below leaves valid_ false. Fields may already hold header values by then,
  // but the base accessors hide them, so a refused file reports size 0 and the reading methods
  // fail.
  data_ = static_cast<const std::uint8_t*>(data);
  size_ = size;
  if (!data_ || size_ < 20) return;
  ByteReader r(data_, size_);
  int idLength = r.U8();
  mapType_ = r.U8();
  imageType_ = r.U8();
  mapFirst_ = r.U16();
  mapLength_ = r.U16();
  mapEntryBits_ = r.U8();
  r.Skip(4);  // origin
  width_ = r.U16();
  height_ = r.U16();
  depth_ = r.U8();
  mapOffset_ = 18 + std::size_t(idLength);
  // The map's entry size is rounded up to whole bytes, so 15-bit entries take 2. It is counted
  // even when the pixels do not use the map, because the pixels start after it.
  std::size_t mapBytes = std::size_t(mapLength_) * std::size_t((mapEntryBits_ + 7) / 8);
  pixelOffset_ = mapOffset_ + mapBytes;
  // Keeps size_ - pixelOffset_ from wrapping below and puts the whole colour map inside the file,
  // which ReadPalette relies on.
  if (pixelOffset_ > size_ || imageType_ == 0) return;
  switch (depth_) {
    case 8: format_ = Glide::kTexPalette8; break;
    case 16: format_ = Glide::kTexArgb1555; break;
    case 24: format_ = Glide::kSrcRgb888; break;
    case 32: format_ = Glide::kSrcArgb8888; break;
    default: return;
  }
  if (width_ == 0 || height_ == 0) return;
  // No run-length packet gives more than 128 pixels: a picture that claims more
  // pixels than its data could hold is refused before anyone allocates for it.
  std::uint64_t pixels = std::uint64_t(width_) * std::uint64_t(height_);
  // The bound is loose but cheap: a 256 x 256 picture needs at least 512 bytes after the map.
  // Passing it does not prove the pixels are complete, so ReadPixels checks again as it goes.
  if (pixels > 128u * std::uint64_t(size_ - pixelOffset_)) return;
  pixelBytes_ = std::size_t(pixels) * std::size_t((depth_ + 7) / 8);
  valid_ = true;
}

// File row 0 goes to the last output row, which turns bottom-up storage into the top-down order
// callers get. On damaged run-length data it fails midway, leaving the rows decoded so far in the
// destination.
Result TgaImage::ReadPixels(void* destination) const {
  if (!valid_ || !destination) return kResultFail;
  auto* out = static_cast<std::uint8_t*>(destination);
  const std::size_t bpp = std::size_t(depth_ + 7) / 8;
  const std::size_t rowBytes = std::size_t(width_) * bpp;
  const std::uint8_t* src = data_ + pixelOffset_;
  const std::size_t available = size_ - pixelOffset_;
  // Types up to 3 are read as plain rows, higher ones as run-length packets.
  if (imageType_ <= 3) {
    if (available < pixelBytes_) return kResultFail;
    for (int row = 0; row < height_; ++row)
      std::memcpy(out + std::size_t(height_ - 1 - row) * rowBytes, src + std::size_t(row) * rowBytes, rowBytes);
  } else {
    std::size_t pos = 0;
    for (int row = 0; row < height_; ++row) {
      std::uint8_t* line = out + std::size_t(height_ - 1 - row) * rowBytes;
      std::size_t done = 0;  // pixels of this row
      while (done < std::size_t(width_)) {
        if (pos >= available) return kResultFail;
        std::uint8_t header = src[pos++];
        // The low seven bits hold the count less one, so 0x00 means 1 pixel and 0xFF a run of 128.
        std::size_t count = std::size_t(header & 0x7F) + 1;
        // A packet must end within its row: with 250 of 256 pixels done, a count of 10 is refused.
        // Without this the copy would run into a neighbouring row or past the buffer.
        if (count > std::size_t(width_) - done) return kResultFail;
        if (header & 0x80) {
          // Comparing with what is left, rather than adding to pos, cannot overflow, and pos never
          // passes available.
          if (bpp > available - pos) return kResultFail;
          for (std::size_t k = 0; k < count; ++k) std::memcpy(line + (done + k) * bpp, src + pos, bpp);
          pos += bpp;
        } else {
          if (count * bpp > available - pos) return kResultFail;
          std::memcpy(line + done * bpp, src + pos, count * bpp);
          pos += count * bpp;
        }
        done += count;
      }
    }
  }
  // The file keeps 24-bit pixels as blue, green, red, while the kSrcRgb888 format promises red
  // first. This runs over the finished output, so both storage paths share it.
  if (depth_ == 24)
    for (std::size_t i = 0; i + 2 < pixelBytes_; i += 3) std::swap(out[i], out[i + 2]);
  return kResultOk;
}

Result TgaImage::ReadPalette(std::uint32_t* entries, int count) const {
  if (!entries || count < 0) return kResultFail;
  // Zeroing comes before the validity check, so even a failed call leaves defined entries, unless
  // the arguments themselves were refused.
  std::fill(entries, entries + count, 0u);
  if (!valid_) return kResultFail;
  if (mapType_ == 0 || format_ != Glide::kTexPalette8) return kResultOk;
  if (mapEntryBits_ != 24 && mapEntryBits_ != 32) return kResultFail;
  const std::size_t entryBytes = std::size_t(mapEntryBits_ / 8);
  // The map may start above entry 0: with mapFirst_ 16 and mapLength_ 240 it fills entries 16 to
  // 255. Entries at or beyond count are dropped.
  for (int k = 0; k < mapLength_ && mapFirst_ + k < count; ++k) {
    const std::uint8_t* e = data_ + mapOffset_ + std::size_t(k) * entryBytes;  // inside: checked at open
    entries[mapFirst_ + k] =
        entryBytes == 3 ? (std::uint32_t(e[2]) << 16) | (std::uint32_t(e[1]) << 8) | e[0] : LoadU32(e);
  }
  return kResultOk;
}

// ---- PCX ----------------------------------------------------------------------------

PcxImage::PcxImage(const void* data, std::size_t size) {
  data_ = static_cast<const std::uint8_t*>(data);
  size_ = size;
  if (!data_ || size_ < 128) return;
  const std::uint8_t* h = data_;
  if (h[0] != 10 || h[1] > 5 || h[2] != 1 || h[3] != 8) return;
  planes_ = h[65];
  if (planes_ == 1) format_ = Glide::kTexPalette8;
  else if (planes_ == 3) format_ = Glide::kSrcRgb888;
  else return;
  // 897 is the 128-byte header plus a marker byte of 12 and 768 palette bytes at the file's end.
  // If they are absent the picture stays valid, and ReadPalette succeeds with all zeros.
  if (h[1] == 5 && format_ == Glide::kTexPalette8 && size_ >= 897 && data_[size_ - 769] == 12)
    palette_ = data_ + size_ - 768;
  // The window's corners are inclusive, so 0 to 319 gives 320. The subtraction is done in int so
  // that reversed corners come out as zero or negative and are refused below.
  width_ = int(LoadU16(h + 8)) - int(LoadU16(h + 4)) + 1;
  height_ = int(LoadU16(h + 10)) - int(LoadU16(h + 6)) + 1;
  const std::size_t bytesPerLine = LoadU16(h + 66);
  bytesPerScanline_ = bytesPerLine * std::size_t(planes_);
  if (width_ <= 0 || height_ <= 0) return;
  // A scanline shorter than the picture's width would make a row read past it.
  if (bytesPerLine < std::size_t(width_)) return;
  // No run gives more than 63 bytes from 2: refuse sizes the data cannot hold.
  if (std::uint64_t(bytesPerScanline_) * std::uint64_t(height_) > 32u * std::uint64_t(size_ - 128)) return;
  // Counts only visible pixels. bytesPerScanline_ can be larger, as file lines may carry padding.
  pixelBytes_ = std::size_t(planes_) * std::size_t(width_) * std::size_t(height_);
  valid_ = true;
}

Result PcxImage::ReadPixels(void* destination) const {
  if (!valid_ || !destination) return kResultFail;
  auto* out = static_cast<std::uint8_t*>(destination);
  // Each scanline, with its padding, is unpacked here first, so the output receives only the
  // visible width.
  std::vector<std::uint8_t> scan(bytesPerScanline_);
  // Distance between the colour planes within a scanline; used only when there are three.
  const std::size_t p = bytesPerScanline_ / 3;
  std::size_t pos = 128;
  for (int row = 0; row < height_; ++row) {
    std::size_t filled = 0;
    while (filled < bytesPerScanline_) {
      if (pos >= size_) return kResultFail;
      std::uint8_t byte = data_[pos++];
      std::size_t count = 1;
      // Both top bits set mark a run: 0xC5 0x10 gives five bytes of 0x10. A single byte of 0xC0 or
      // more therefore has to be stored as a run of one. A run of zero adds nothing but still
      // advances pos, so the loop ends.
      if ((byte & 0xC0) == 0xC0) {
        count = byte & 0x3F;
        if (pos >= size_) return kResultFail;
        byte = data_[pos++];
      }
      count = std::min(count, bytesPerScanline_ - filled);  // the rest of the run is dropped
      std::memset(scan.data() + filled, byte, count);
      filled += count;
    }
    std::uint8_t* line = out + std::size_t(row) * std::size_t(width_) * std::size_t(planes_);
    if (planes_ == 1) {
      std::memcpy(line, scan.data(), std::size_t(width_));
    } else {
      for (int i = 0; i < width_; ++i) {
        // A three-plane scanline holds all its reds, then greens, then blues; they are interleaved
        // here.
        line[3 * i] = scan[std::size_t(i)];
        line[3 * i + 1] = scan[p + std::size_t(i)];
        line[3 * i + 2] = scan[2 * p + std::size_t(i)];
      }
    }
  }
  return kResultOk;
}

Result PcxImage::ReadPalette(std::uint32_t* entries, int count) const {
  if (!entries || count < 0) return kResultFail;
  std::fill(entries, entries + count, 0u);
  if (!valid_) return kResultFail;
  if (palette_ && format_ == Glide::kTexPalette8)
    for (int i = 0; i < 256 && i < count; ++i)
      entries[i] = (std::uint32_t(palette_[3 * i]) << 16) | (std::uint32_t(palette_[3 * i + 1]) << 8) |
                   palette_[3 * i + 2];
  return kResultOk;
}

// ---- Sizing and conversion -----------------------------------------------------------

namespace Texus {
namespace {

// v & (v - 1) clears the lowest set bit: 64 leaves 0, but 96 leaves 64.
bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
// Gives 64 for 100, and 1 for anything below 2. Comparing with v / 2 keeps p from overflowing for
// large v.
int FloorPowerOfTwo(int v) {
  int p = 1;
  while (p <= v / 2) p *= 2;
  return p;
}
// Rounds up for other values, but the callers here pass only powers of two, for which it is exact.
int Log2(int v) {
  int l = 0;
  while ((1 << l) < v) ++l;
  return l;
}

struct Rgba {
  float r, g, b, a;
};

// Brings every source format to float channels of 0 to 255, so resampling and storing need only
// one form. The caller must supply width x height pixels, and a palette that covers every index
// used.
std::vector<Rgba> Decode(int format, int width, int height, const void* pixels, const std::uint32_t* palette) {
  std::vector<Rgba> out(std::size_t(width) * std::size_t(height));
  const auto* p = static_cast<const std::uint8_t*>(pixels);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint32_t argb = 0;
    switch (format) {
      // Palette colours are always opaque, whatever the entry's top byte holds; a null palette
      // gives opaque black.
      case Glide::kTexPalette8: argb = 0xFF000000u | (palette ? palette[p[i]] & 0xFFFFFFu : 0u); break;
      case Glide::kTexArgb1555: {
        unsigned v = LoadU16(p + 2 * i);
        // Five-bit fields are widened by repeating their top bits below, so 31 becomes 255 and 16
        // becomes 132; a plain shift would stop at 248.
        unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        argb = ((v & 0x8000) ? 0xFF000000u : 0u) | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
               ((b << 3) | (b >> 2));
        break;
      }
      case Glide::kSrcArgb8888: argb = LoadU32(p + 4 * i); break;
      default:  // kSrcRgb888
        argb = 0xFF000000u | (std::uint32_t(p[3 * i]) << 16) | (std::uint32_t(p[3 * i + 1]) << 8) | p[3 * i + 2];
    }
    out[i] = {float((argb >> 16) & 0xFF), float((argb >> 8) & 0xFF), float(argb & 0xFF), float(argb >> 24)};
  }
  return out;
}

// Area-weighted resampling: each output texel is the mean of the source area it covers.
std::vector<Rgba> Resample(const std::vector<Rgba>& src, int sw, int sh, int dw, int dh) {
  if (sw == dw && sh == dh) return src;
  std::vector<Rgba> out(std::size_t(dw) * std::size_t(dh));
  // Source texels per output texel. Going from 3 to 2 gives 1.5, so the first output takes texel 0
  // with weight 1 and half of texel 1. When enlarging by a whole factor, source texels simply
  // repeat.
  const double fx = double(sw) / dw, fy = double(sh) / dh;
  for (int y = 0; y < dh; ++y) {
    const double y0 = y * fy, y1 = (y + 1) * fy;
    for (int x = 0; x < dw; ++x) {
      const double x0 = x * fx, x1 = (x + 1) * fx;
      double r = 0, g = 0, b = 0, a = 0, total = 0;
      for (int sy = int(y0); sy < sh && sy < y1; ++sy) {
        // Length of the overlap between this source row and the output texel's span; the columns
        // get the same treatment, and the product is the covered area.
        const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
        for (int sx = int(x0); sx < sw && sx < x1; ++sx) {
          const double wgt = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
          const Rgba& s = src[std::size_t(sy) * std::size_t(sw) + std::size_t(sx)];
          r += s.r * wgt, g += s.g * wgt, b += s.b * wgt, a += s.a * wgt, total += wgt;
        }
      }
      if (total > 0) r /= total, g /= total, b /= total, a /= total;
      out[std::size_t(y) * std::size_t(dw) + std::size_t(x)] = {float(r), float(g), float(b), float(a)};
    }
  }
  return out;
}

unsigned Quantise(float v, unsigned max) {
  // Rounds to the nearest step instead of truncating: 128 in five bits is 15.56 and becomes 16.
  float q = std::round(std::clamp(v, 0.0f, 255.0f) * float(max) / 255.0f);
  return unsigned(q);
}

// Packs one level as 16-bit words. The final branch serves ARGB 4:4:4:4, the only other format
// Convert lets through. For 1:5:5:5 an alpha mean of exactly 127.5, such as two opaque texels of
// four, counts as opaque.
void Store(int format, const std::vector<Rgba>& level, std::uint8_t* out) {
  for (std::size_t i = 0; i < level.size(); ++i) {
    const Rgba& c = level[i];
    std::uint16_t v;
    if (format == Glide::kTexRgb565)
      v = std::uint16_t((Quantise(c.r, 31) << 11) | (Quantise(c.g, 63) << 5) | Quantise(c.b, 31));
    else if (format == Glide::kTexArgb1555)
      v = std::uint16_t((c.a >= 127.5f ? 0x8000 : 0) | (Quantise(c.r, 31) << 10) | (Quantise(c.g, 31) << 5) |
                        Quantise(c.b, 31));
    else
      v = std::uint16_t((Quantise(c.a, 15) << 12) | (Quantise(c.r, 15) << 8) | (Quantise(c.g, 15) << 4) |
                        Quantise(c.b, 15));
    StoreU16(out + 2 * i, v);
  }
}

}  // namespace

// The caller's size and the description are written only after every check has passed, so a return
// of 0 changes nothing. The data pointer is left alone; Convert needs it set.
std::uint32_t SetupDescription(Glide::Info3df* description, int format, int* width, int* height, int mipLevels,
                               std::uint32_t flags) {
  if (!description || !width || !height || *width <= 0 || *height <= 0) return 0;
  int w = *width, h = *height;
  // For example 640 x 480 becomes 512 x 256 and then 256 x 256, while 300 x 20 becomes 256 x 16
  // and then 128 x 16 under the 8:1 limit.
  if (flags & kShrinkToLegal) {
    w = FloorPowerOfTwo(w);
    h = FloorPowerOfTwo(h);
    while (w > 256) w /= 2;
    while (h > 256) h /= 2;
    while (w > 8 * h) w /= 2;
    while (h > 8 * w) h /= 2;
  } else if (!PowerOfTwo(w) || !PowerOfTwo(h) || w > 256 || h > 256 || w > 8 * h || h > 8 * w) {
    return 0;
  }
  const int longer = std::max(w, h);
  // Level numbers grow as textures shrink: a longer side of 256 is level 0, 64 is level 2.
  const int largeLod = 8 - Log2(longer);
  int smallLod = Glide::kLod1;
  if (mipLevels != kAllMipLevels) {
    if (mipLevels < 1) return 0;
    // A longer side of 64 with 3 levels runs from level 2 to 4, sides 64, 32 and 16. Requests for
    // more levels than exist stop at kLod1, and testing mipLevels first keeps the sum from
    // overflowing.
    smallLod = mipLevels > Glide::kLod1 ? int(Glide::kLod1) : std::min<int>(Glide::kLod1, largeLod + mipLevels - 1);
  }
  // Wide textures lie below kAspect1x1 and tall ones above, one step per doubling: 256 x 64 is two
  // below, 64 x 256 two above.
  const int aspect = w >= h ? Glide::kAspect1x1 - Log2(w / h) : Glide::kAspect1x1 + Log2(h / w);
  const std::uint32_t levelBytes = Glide::TexLevelBytes(smallLod, largeLod, aspect, format);
  if (levelBytes == 0) return 0;
  *width = w;
  *height = h;
  description->width = std::uint32_t(w);
  description->height = std::uint32_t(h);
  description->smallLod = smallLod;
  description->largeLod = largeLod;
  description->aspect = aspect;
  description->format = format;
  // Rounded up to the memory alignment, so it can exceed the texels' own size; Convert zeroes the
  // difference.
  description->memRequired = (levelBytes + Glide::kTexMemAlign - 1) / Glide::kTexMemAlign * Glide::kTexMemAlign;
  return description->memRequired;
}

bool Convert(Glide::Info3df* description, int sourceFormat, int sourceWidth, int sourceHeight, const void* pixels,
             std::uint32_t flags, const std::uint32_t* palette) {
  if (!description || !description->data || !pixels || sourceWidth <= 0 || sourceHeight <= 0) return false;
  const int format = description->format;
  if (format != Glide::kTexRgb565 && format != Glide::kTexArgb1555 && format != Glide::kTexArgb4444) return false;
  if (sourceFormat != Glide::kTexPalette8 && sourceFormat != Glide::kTexArgb1555 &&
      sourceFormat != Glide::kSrcArgb8888 && sourceFormat != Glide::kSrcRgb888)
    return false;
  int w, h;
  // The size is derived again from level and aspect and must match the stored one, so a
  // description altered or filled in inconsistently is refused before anything is written.
  if (!Glide::LevelSize(description->largeLod, description->aspect, &w, &h)) return false;
  if (std::uint32_t(w) != description->width || std::uint32_t(h) != description->height) return false;
  const std::uint32_t levelBytes =
      Glide::TexLevelBytes(description->smallLod, description->largeLod, description->aspect, format);
  // The levels must fit in memRequired, the size the output buffer is taken to have.
  if (levelBytes == 0 || levelBytes > description->memRequired) return false;

  // Levels stay in float and are quantised only by Store, so rounding to the texel format does not
  // build up from one mip level to the next.
  std::vector<Rgba> level =
      Resample(Decode(sourceFormat, sourceWidth, sourceHeight, pixels, palette), sourceWidth, sourceHeight, w, h);
  auto* out = static_cast<std::uint8_t*>(description->data);
  std::size_t offset = 0;
  // The first pass stores the base level as it is, since its size already matches; each later
  // level is made from the one before it. Levels are packed with no gap, two bytes a texel.
  for (int lod = description->largeLod; lod <= description->smallLod; ++lod) {
    int lw, lh;
    Glide::LevelSize(lod, description->aspect, &lw, &lh);
    if (lw != w || lh != h) level = Resample(level, w, h, lw, lh);  // halving: a 2x2 (or 2x1) mean
    w = lw, h = lh;
    Store(format, level, out + offset);
    offset += level.size() * 2;
  }
  std::memset(out + offset, 0, description->memRequired - offset);
  return true;
}

}  // namespace Texus
}  // namespace plat
