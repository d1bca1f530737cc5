/*
 * Keeps pictures in memory at 8, 16 or 32 bits a pixel, and fills, copies, colour-matches and
 * flips them. A Display stores the mode and makes surfaces that share one block: the presenter, a
 * fallback palette and a pointer to the primary. Lock, Blt and BltFast first ask TakeFault, which
 * may answer with an injected error; the single-pixel calls do not. Flip swaps storage with the
 * back surface and hands the result to the presenter. DecodeBitmap turns BMP data into RGB pixels,
 * which StretchFromBitmap converts to a surface's depth.
 */
#include "platform/display/surface.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "common/bytes.h"
#include "platform/system/files.h"

namespace plat {

namespace {

constexpr int kMaxSurfaceSide = 16384;

// The last resort of GdiPalette: entry i is the grey (i, i, i), so an 8-bit surface without any
// palette still has colours to match against.
const PaletteEntries& GreyPalette() {
  static const PaletteEntries greys = [] {
    PaletteEntries p{};
    for (int i = 0; i < 256; ++i) p[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    return p;
  }();
  return greys;
}

std::uint32_t Pack(int r, int g, int b) { return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b); }

// Clips a copy of `src` (in the source) to `dst` (in the destination) of equal size
// against both surfaces; false when nothing is left.
bool ClipCopy(SurfaceRect& src, int& dx, int& dy, int srcW, int srcH, int dstW, int dstH) {
  // Cutting the source on the left or top moves the destination by the same amount, so the
  // remaining pixels land where they would have anyway. With src.left = -2 and dx = 5, the copy
  // starts at source 0 and destination 7.
  if (src.left < 0) { dx -= src.left; src.left = 0; }
  if (src.top < 0) { dy -= src.top; src.top = 0; }
  src.right = std::min(src.right, srcW);
  src.bottom = std::min(src.bottom, srcH);
  // The same cut from the other side: dx = -3 with a source of 0 to 10 becomes source 3 to 10 at
  // destination 0. The right and bottom limits come last because they depend on the final dx and
  // dy.
  if (dx < 0) { src.left -= dx; dx = 0; }
  if (dy < 0) { src.top -= dy; dy = 0; }
  if (dx + src.width() > dstW) src.right = src.left + (dstW - dx);
  if (dy + src.height() > dstH) src.bottom = src.top + (dstH - dy);
  return src.width() > 0 && src.height() > 0;
}

}  // namespace

bool Palette::GetEntries(int first, int count, PaletteEntry* out) const {
  // A range is refused whole rather than shortened: first 250 with count 7 ends at 257 and copies
  // nothing.
  if (first < 0 || count < 0 || first + count > 256) return false;
  std::copy_n(entries_.begin() + first, count, out);
  return true;
}

bool Palette::SetEntries(int first, int count, const PaletteEntry* in) {
  if (first < 0 || count < 0 || first + count > 256) return false;
  std::copy_n(in, count, entries_.begin() + first);
  return true;
}

struct Surface::Shared {
  Presenter presenter;
  std::shared_ptr<Palette> primaryPalette;  // the palette of the display's primary surface
  // Not owned. The surface's destructor clears it, so it does not outlast the primary.
  Surface* primary = nullptr;
};

int NearestEntry(const PaletteEntries& palette, std::uint32_t rgb) {
  // The first of the closest entries. All distances in one loop (the compiler runs
  // it several entries at a time), then the first that is the least.
  const int r = int((rgb >> 16) & 255), g = int((rgb >> 8) & 255), b = int(rgb & 255);
  // The largest distance is 3 * 255 * 255 = 195075, which fits an int.
  int d[256];
  int least = std::numeric_limits<int>::max();
  for (int i = 0; i < 256; ++i) {
    const int dr = r - palette[i].red, dg = g - palette[i].green, db = b - palette[i].blue;
    d[i] = dr * dr + dg * dg + db * db;
  }
  for (int i = 0; i < 256; ++i) least = std::min(least, d[i]);
  // Needs no bound, because least is one of the values in d. With duplicate colours in the palette
  // the lowest index wins.
  int best = 0;
  while (d[best] != least) ++best;
  return best;
}

// Rows are padded to a multiple of 4 bytes: 5 pixels at 16 bits take 10 bytes and get a pitch of
// 12. Code that walks rows must step by the pitch, not by the width.
Surface::Surface(int width, int height, int bits)
    : width_(width), height_(height), bits_(bits), pitch_(((width * (bits / 8)) + 3) & ~3) {
  storage_.assign(std::size_t(pitch_) * std::size_t(height_), 0);
}

Surface::~Surface() {
  // The comparison matters when a newer primary has already been registered: destroying the older
  // one must not clear the newer one's pointer.
  if (display_ && display_->primary == this) display_->primary = nullptr;
}

void Surface::SetPalette(std::shared_ptr<Palette> palette) {
  palette_ = std::move(palette);
  // Surfaces without a palette of their own follow the primary's. Setting a null palette on the
  // primary leaves the last shared one in place.
  if (display_ && display_->primary == this && palette_) display_->primaryPalette = palette_;
}

std::unique_ptr<Surface> Surface::Create(int width, int height, int bits) {
  if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return nullptr;
  if (bits != 8 && bits != 16 && bits != 32) return nullptr;
  return std::unique_ptr<Surface>(new Surface(width, height, bits));
}

SurfaceDesc Surface::Describe() const {
  // Hands out a pointer to the live pixels, not a copy. Flip swaps the storage, so a description
  // taken before a flip points into the other surface's pixels afterwards.
  return {width_, height_, bits_, pitch_, const_cast<std::uint8_t*>(storage_.data())};
}

// With stillDrawing = 2 and lost = true, the next two checked calls answer still drawing, and from
// the third on the surface is lost until Restore succeeds. With a count of 0 the loss takes effect
// at once.
void Surface::InjectFaults(int stillDrawing, bool lost, Result restoreError) {
  stillDrawing_ = std::max(stillDrawing, 0);
  loseAfter_ = lost;
  restoreError_ = restoreError;
  if (stillDrawing_ == 0 && loseAfter_) lost_ = true;
}

Result Surface::TakeFault() {
  if (stillDrawing_ > 0) {
    // The loss is set together with the last busy answer, so it shows from the following call on.
    if (--stillDrawing_ == 0 && loseAfter_) lost_ = true;
    return kSurfaceStillDrawing;
  }
  return lost_ ? kSurfaceLost : kResultOk;
}

Result Surface::Restore() {
  if (!lost_) return kResultOk;
  if (restoreError_ != kResultOk) {
    const Result r = restoreError_;
    // The injected error is spent on one call: the first Restore of a lost surface fails with it,
    // and the next one succeeds. The pixels are not cleared in either case.
    restoreError_ = kResultOk;
    return r;
  }
  lost_ = loseAfter_ = false;
  return kResultOk;
}

Result Surface::Lock(SurfaceDesc* desc) {
  if (const Result fault = TakeFault(); fault != kResultOk) return fault;
  // A flag, not a count: after two Locks a single Unlock releases the surface, and a second Unlock
  // answers kSurfaceNotLocked.
  locked_ = true;
  if (desc) *desc = Describe();
  return kResultOk;
}

Result Surface::Unlock() {
  if (!locked_) return kSurfaceNotLocked;
  locked_ = false;
  return kResultOk;
}

// Takes coordinates inside the surface on trust, as Write does; each caller tests or clips them
// beforehand.
std::uint32_t Surface::Read(int x, int y) const {
  const std::uint8_t* p = storage_.data() + std::size_t(y) * pitch_ + std::size_t(x) * (bits_ / 8);
  switch (bits_) {
    case 8: return *p;
    case 16: return LoadU16(p);
    default: return LoadU32(p);
  }
}

void Surface::Write(int x, int y, std::uint32_t value) {
  std::uint8_t* p = storage_.data() + std::size_t(y) * pitch_ + std::size_t(x) * (bits_ / 8);
  switch (bits_) {
    case 8: *p = std::uint8_t(value); break;
    case 16: StoreU16(p, std::uint16_t(value)); break;
    default: StoreU32(p, value); break;
  }
}

// The surface's own palette comes first, then the shared one, then the grey ramp. The reference
// points into whichever was chosen, so it must not be kept across a palette change.
const PaletteEntries& Surface::GdiPalette() const {
  if (palette_) return palette_->entries();
  if (display_ && display_->primaryPalette) return display_->primaryPalette->entries();
  return GreyPalette();
}

std::uint32_t Surface::PixelValueOf(std::uint32_t rgb) const {
  const int r = int((rgb >> 16) & 255), g = int((rgb >> 8) & 255), b = int(rgb & 255);
  switch (bits_) {
    case 8: return std::uint32_t(NearestEntry(GdiPalette(), rgb));
    // Packs 5 bits of red, 6 of green and 5 of blue by dropping the low bits: 0xFF8040 gives 31,
    // 32 and 8, which is 0xFC08.
    case 16: return std::uint32_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    default: return rgb & 0xFFFFFF;
  }
}

std::uint32_t Surface::RgbOf(std::uint32_t value) const {
  switch (bits_) {
    case 8: {
      const PaletteEntry& e = GdiPalette()[value & 255];
      return Pack(e.red, e.green, e.blue);
    }
    case 16: {
      const int r = int((value >> 11) & 31), g = int((value >> 5) & 63), b = int(value & 31);
      // Repeats each channel's top bits in its low bits, so that full intensity comes back as 255
      // rather than 248. The round trip is not exact: 0xFC08 reads back as 0xFF8242, not as
      // 0xFF8040.
      return Pack((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
    }
    default: return value & 0xFFFFFF;
  }
}

std::uint32_t Surface::GetPixelRgb(int x, int y) const {
  // Cannot be mistaken for a colour, since RgbOf leaves the top byte zero.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFFFF;
  return RgbOf(Read(x, y));
}

void Surface::SetPixelRgb(int x, int y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Write(x, y, PixelValueOf(rgb));
}

void Surface::StretchFromBitmap(const Bitmap& bitmap, int x, int y, int width, int height) {
  if (bitmap.width < 1 || bitmap.height < 1) return;
  // The source rectangle, cut to the bitmap.
  SurfaceRect src{x, y, x + width, y + height};
  // The cut comes before the scaling, so whatever part of the rectangle lies in the bitmap is
  // stretched over the whole surface; no border is left for the missing part.
  src.left = std::max(src.left, 0);
  src.top = std::max(src.top, 0);
  src.right = std::min(src.right, bitmap.width);
  src.bottom = std::min(src.bottom, bitmap.height);
  if (src.width() <= 0 || src.height() <= 0) return;
  // Colours repeat a lot in pictures (a palettised one has at most 256): each
  // colour's value is kept in a small direct-mapped memo, so that an 8-bit surface
  // searches its palette once per colour, not once per pixel.
  constexpr std::size_t kMemo = 4096;
  std::vector<std::uint32_t> memoRgb(kMemo, 0xFFFFFFFFu), memoValue(kMemo, 0);
  for (int row = 0; row < height_; ++row) {
    // Samples from the left and top edge of each step: 100 source rows on a surface 50 high put
    // source row 20 in row 10. The product is taken in 64 bits before the division.
    const int sy = src.top + int(std::int64_t(row) * src.height() / height_);
    for (int col = 0; col < width_; ++col) {
      const int sx = src.left + int(std::int64_t(col) * src.width() / width_);
      const std::uint32_t rgb = bitmap.pixels[std::size_t(sy) * bitmap.width + sx];
      const std::size_t slot = std::size_t((rgb * 0x9E3779B1u) >> 20);  // 12 bits, spread over kMemo
      // Looked up in the memo, this value would match an unused slot and wrongly return its
      // initial 0.
      if (rgb == 0xFFFFFFFFu) {  // the memo's empty mark: not kept
        Write(col, row, PixelValueOf(rgb));
        continue;
      }
      // Two colours that share a slot simply replace each other, which costs another match but
      // never gives a wrong value.
      if (memoRgb[slot] != rgb) memoRgb[slot] = rgb, memoValue[slot] = PixelValueOf(rgb);
      Write(col, row, memoValue[slot]);
    }
  }
}

std::vector<std::uint32_t> Surface::ToRgb() const {
  // The result is packed, with width_ values to a row and none of the storage's padding.
  std::vector<std::uint32_t> out(std::size_t(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out[std::size_t(y) * width_ + x] = RgbOf(Read(x, y));
  return out;
}

Result Surface::Blt(const SurfaceRect* dest, Surface* source, const SurfaceRect* sourceRect, unsigned flags,
                    std::uint32_t fill) {
  // Runs ahead of the argument checks, so even a call with bad arguments uses up one injected busy
  // answer.
  if (const Result fault = TakeFault(); fault != kResultOk) return fault;
  const SurfaceRect d = dest ? *dest : SurfaceRect{0, 0, width_, height_};
  if (d.width() <= 0 || d.height() <= 0) return kSurfaceInvalidRect;
  // A fill needs no source and ignores any that is given. The value is already in the surface's
  // pixel format, and a rectangle wholly outside the surface still answers kResultOk.
  if (flags & kBltColorFill) {
    const int left = std::max(d.left, 0), top = std::max(d.top, 0);
    const int right = std::min(d.right, width_), bottom = std::min(d.bottom, height_);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) Write(x, y, fill);
    return kResultOk;
  }
  if (source && source != this && source->lost_) return kSurfaceLost;
  if (!source || source->bits_ != bits_) return kResultBadArgument;
  const SurfaceRect s = sourceRect ? *sourceRect : SurfaceRect{0, 0, source->width_, source->height_};
  if (s.width() <= 0 || s.height() <= 0) return kSurfaceInvalidRect;
  // Keying needs both the flag and a key set on the source. The key is a range with both ends
  // included, compared on raw pixel values rather than RGB.
  const bool keyed = (flags & kBltKeySrc) && source->hasKey_;
  const ColorKey key = source->key_;
  // Each destination pixel takes the source pixel under its centre; destination
  // pixels outside this surface and source pixels outside the source are skipped.
  const int top = std::max(d.top, 0), bottom = std::min(d.bottom, height_);
  const int left = std::max(d.left, 0), right = std::min(d.right, width_);
  // Copying a surface onto itself: read from a snapshot.
  std::vector<std::uint8_t> snapshot;
  const std::uint8_t* srcBase = source->storage_.data();
  if (source == this) {
    // Without the copy, pixels already written by this call could be read again as source.
    snapshot = storage_;
    srcBase = snapshot.data();
  }
  const int bpp = bits_ / 8;
  for (int y = top; y < bottom; ++y) {
    // Uses the unclipped d, so clipping hides part of the picture without shifting or rescaling
    // the rest. Shrinking 4 rows to 2 reads rows 1 and 3; enlarging 2 rows to 4 reads 0, 0, 1, 1.
    const int sy = s.top + int((std::int64_t(y - d.top) * 2 + 1) * s.height() / (std::int64_t(d.height()) * 2));
    if (sy < 0 || sy >= source->height_) continue;
    for (int x = left; x < right; ++x) {
      const int sx = s.left + int((std::int64_t(x - d.left) * 2 + 1) * s.width() / (std::int64_t(d.width()) * 2));
      if (sx < 0 || sx >= source->width_) continue;
      const std::uint8_t* p = srcBase + std::size_t(sy) * source->pitch_ + std::size_t(sx) * bpp;
      const std::uint32_t v = bpp == 1 ? *p : bpp == 2 ? LoadU16(p) : LoadU32(p);
      if (keyed && v >= key.low && v <= key.high) continue;
      Write(x, y, v);
    }
  }
  return kResultOk;
}

Result Surface::BltFast(int x, int y, Surface* source, const SurfaceRect* sourceRect, unsigned flags) {
  if (const Result fault = TakeFault(); fault != kResultOk) return fault;
  if (source && source != this && source->lost_) return kSurfaceLost;
  if (!source || source->bits_ != bits_) return kResultBadArgument;
  SurfaceRect s = sourceRect ? *sourceRect : SurfaceRect{0, 0, source->width_, source->height_};
  if (s.width() <= 0 || s.height() <= 0) return kSurfaceInvalidRect;
  // A copy that falls wholly outside either surface counts as done, not as an error. Past this
  // point both rectangles lie inside their surfaces, which the unchecked reads and writes below
  // depend on.
  if (!ClipCopy(s, x, y, source->width_, source->height_, width_, height_)) return kResultOk;
  const bool keyed = (flags & kBltKeySrc) && source->hasKey_;
  const int bpp = bits_ / 8;
  if (!keyed) {
    // memmove: the source may be this surface.
    for (int row = 0; row < s.height(); ++row)
      std::memmove(storage_.data() + std::size_t(y + row) * pitch_ + std::size_t(x) * bpp,
                   source->storage_.data() + std::size_t(s.top + row) * source->pitch_ + std::size_t(s.left) * bpp,
                   std::size_t(s.width()) * bpp);
    return kResultOk;
  }
  const ColorKey key = source->key_;
  if (bpp == 2) {
    // The menus' 16-bit pictures: a plain loop over the rows, which the compiler runs
    // several pixels at a time.
    for (int row = 0; row < s.height(); ++row) {
      const std::uint8_t* in =
          source->storage_.data() + std::size_t(s.top + row) * source->pitch_ + std::size_t(s.left) * 2;
      std::uint8_t* out = storage_.data() + std::size_t(y + row) * pitch_ + std::size_t(x) * 2;
      for (int col = 0; col < s.width(); ++col) {
        const std::uint16_t v = LoadU16(in + 2 * col);
        if (v < key.low || v > key.high) StoreU16(out + 2 * col, v);
      }
    }
    return kResultOk;
  }
  for (int row = 0; row < s.height(); ++row)
    for (int col = 0; col < s.width(); ++col) {
      const std::uint32_t v = source->Read(s.left + col, s.top + row);
      if (v >= key.low && v <= key.high) continue;
      Write(x + col, y + row, v);
    }
  return kResultOk;
}

Result Surface::Flip() {
  if (!back_) return kResultFail;
  // Swaps the buffers without copying pixels, so the back surface then holds the previous front
  // picture. This relies on both surfaces having the same size and depth, as CreatePrimary makes
  // them.
  std::swap(storage_, back_->storage_);
  Present();
  return kResultOk;
}

void Surface::Present() {
  if (display_ && display_->presenter) {
    // The palette goes along at 8 bits only; at other depths the presenter gets a null pointer.
    const PaletteEntry* palette = bits_ == 8 ? GdiPalette().data() : nullptr;
    display_->presenter(storage_.data(), width_, height_, pitch_, bits_, palette);
  }
}

Display::Display(Presenter presenter) : shared_(std::make_shared<Surface::Shared>()) {
  shared_->presenter = std::move(presenter);
}

Display::~Display() = default;

void Display::SetPresenter(Presenter presenter) { shared_->presenter = std::move(presenter); }

// Only records the mode for surfaces made later; existing ones keep their size and depth. A
// refused mode leaves the previous one in force.
Result Display::SetDisplayMode(int width, int height, int bits) {
  if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return kResultBadArgument;
  if (bits != 8 && bits != 16 && bits != 32) return kResultBadArgument;
  width_ = width;
  height_ = height;
  bits_ = bits;
  return kResultOk;
}

std::unique_ptr<Surface> Display::CreatePrimary() {
  if (bits_ == 0) return nullptr;
  auto primary = Surface::Create(width_, height_, bits_);
  if (!primary) return nullptr;
  primary->back_ = Surface::Create(width_, height_, bits_);
  // Each surface holds a share of this block, so the presenter and the palette stay reachable even
  // if the Display is destroyed first.
  primary->display_ = shared_;
  primary->back_->display_ = shared_;
  shared_->primary = primary.get();
  return primary;
}

std::unique_ptr<Surface> Display::CreateSurface(int width, int height) {
  // Before a mode is set bits_ is 0, and the surface gets 8 bits.
  auto s = Surface::Create(width, height, bits_ ? bits_ : 8);
  if (s) s->display_ = shared_;
  return s;
}

std::shared_ptr<Palette> Display::CreatePalette(const PaletteEntries& entries) {
  auto palette = std::make_shared<Palette>(entries);
  // The first palette made for an 8-bit display is the one GDI sees until the
  // primary gets its own.
  if (!shared_->primaryPalette) shared_->primaryPalette = palette;
  return palette;
}

// Decoding of BMP pictures for the GDI stand-in.
std::optional<Bitmap> DecodeBitmap(const std::uint8_t* data, std::size_t size, std::string* why) {
  // The reasons are sentence endings without a subject, for the caller to put after the picture's
  // name.
  auto refuse = [why](const char* reason) -> std::optional<Bitmap> {
    if (why) *why = reason;
    return std::nullopt;
  };
  ByteReader in(data, size);
  if (in.U8() != 'B' || in.U8() != 'M') return refuse("is not a BMP picture");
  in.Skip(8);
  const std::uint32_t pixelOffset = in.U32();
  const std::uint32_t headerSize = in.U32();
  const std::int32_t width = in.I32();
  const std::int32_t rawHeight = in.I32();
  in.U16();  // planes
  const int bits = in.U16();
  const std::uint32_t compression = in.U32();
  in.Skip(12);
  std::uint32_t colorsUsed = in.U32();
  if (!in.ok()) return refuse("is cut short inside its header");
  if (headerSize < 40 || headerSize > size) return refuse("has a damaged header");
  // Must come before the height is negated and the sizes are multiplied, so that both stay within
  // range.
  if (width < 1 || width > kMaxSurfaceSide || rawHeight == 0 || rawHeight < -kMaxSurfaceSide ||
      rawHeight > kMaxSurfaceSide)
    return refuse("has a size outside 1..16384");
  if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return refuse("is compressed or of a depth other than 1, 4, 8, 24 or 32 bits");
  const int height = rawHeight < 0 ? -rawHeight : rawHeight;
  std::vector<std::uint32_t> table;
  if (bits <= 8) {
    // A table of more than 256 colours belongs to no picture of 8 bits or fewer.
    if (colorsUsed > 256) return refuse("claims more than 256 colours");
    const std::uint32_t maxColours = 1u << bits;
    // Zero means a full table, and a count too large for the depth is cut to one: 200 colours at 4
    // bits become 16.
    if (colorsUsed == 0 || colorsUsed > maxColours) colorsUsed = maxColours;
    // The table follows the header at whatever length that states, so headers longer than 40 bytes
    // are read too.
    if (!in.Seek(14 + headerSize)) return refuse("is cut short before its colour table");
    table.resize(colorsUsed);
    for (std::uint32_t i = 0; i < colorsUsed; ++i) {
      const int b = in.U8(), g = in.U8(), r = in.U8();
      in.U8();
      table[i] = Pack(r, g, b);
    }
    if (!in.ok()) return refuse("is cut short inside its colour table");
  }
  // Indexes beyond a short table read black, as GDI shows them.
  std::array<std::uint32_t, 256> colours{};
  std::copy(table.begin(), table.end(), colours.begin());
  // BMP rows are padded to 4 bytes: 5 pixels at 24 bits need 15 bytes and take 16.
  const std::size_t rowBytes = ((std::size_t(width) * bits + 31) / 32) * 4;
  // The loop below reads through raw pointers without further checks, so the whole pixel block has
  // to be proved present here.
  if (!InRange(size, pixelOffset, rowBytes * height)) return refuse("holds fewer pixels than its size needs");
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bits = bits;
  bitmap.colorTable = std::move(table);
  bitmap.pixels.resize(std::size_t(width) * height);
  for (int i = 0; i < height; ++i) {
    const std::uint8_t* row = data + pixelOffset + rowBytes * i;
    // A positive height means the rows are stored bottom up: with 3 rows, the first stored one
    // goes to y = 2. The decoded picture is top down either way.
    const int y = rawHeight < 0 ? i : height - 1 - i;
    std::uint32_t* out = bitmap.pixels.data() + std::size_t(y) * width;
    for (int x = 0; x < width; ++x) {
      switch (bits) {
        // The highest bit is the leftmost pixel, and at 4 bits the high half of the byte comes
        // first.
        case 1: out[x] = colours[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: out[x] = colours[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
        case 8: out[x] = colours[row[x]]; break;
        case 24: out[x] = Pack(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]); break;
        default: out[x] = Pack(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]); break;
      }
    }
  }
  return bitmap;
}

std::optional<Bitmap> LoadBitmapFile(std::string_view name, int width, int height, std::string* why) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(name, bytes)) {
    if (why) *why = "cannot be read";
    return std::nullopt;
  }
  auto bitmap = DecodeBitmap(bytes.data(), bytes.size(), why);
  // Scaling needs both sides positive and within the limit; otherwise the picture is returned at
  // its own size. A failed decode also leaves here, with why already filled in.
  if (!bitmap || width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return bitmap;
  if (width == bitmap->width && height == bitmap->height) return bitmap;
  Bitmap scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.bits = bitmap->bits;
  scaled.colorTable = bitmap->colorTable;
  scaled.pixels.resize(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    const int sy = int(std::int64_t(y) * bitmap->height / height);
    for (int x = 0; x < width; ++x)
      scaled.pixels[std::size_t(y) * width + x] =
          bitmap->pixels[std::size_t(sy) * bitmap->width + int(std::int64_t(x) * bitmap->width / width)];
  }
  return scaled;
}

bool ReadBitmapPalette(const std::uint8_t* data, std::size_t size, PaletteEntries& entries) {
  // The grey ramp goes in first, so entries the file does not supply stay grey. A header that
  // yields no table still counts as success; only one cut short gives false.
  for (int i = 0; i < 256; ++i) entries[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
  return ReadBitmapColorTable(data, size, entries) >= 0;
}

int ReadBitmapColorTable(const std::uint8_t* data, std::size_t size, PaletteEntries& entries) {
  ByteReader in(data, size);
  in.Skip(14);
  const std::uint32_t headerSize = in.U32();
  in.Skip(10);
  const int bits = in.U16();
  in.Skip(16);
  const std::uint32_t colorsUsed = in.U32();
  in.Skip(4);
  if (!in.ok()) return -1;
  // The reader now stands at byte 54, which is where the table starts only after a 40-byte header
  // (14 + 40).
  if (headerSize != 40) return 0;  // another header layout: no table is taken
  std::uint32_t count = colorsUsed;
  if (count == 0 && bits <= 8) count = 1u << bits;
  // The colours-used field comes from the file: never more than the table holds
  // nor more than the file has.
  if (count > 256) count = 256;
  const std::size_t present = in.remaining() / 4;
  // Only whole 4-byte entries count: 10 remaining bytes give 2. Entries past the count keep what
  // the caller had in them.
  if (count > present) count = std::uint32_t(present);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t blue = in.U8(), green = in.U8(), red = in.U8();
    in.U8();
    entries[i] = {red, green, blue, 0};
  }
  return int(count);
}

std::uint32_t MatchSurfaceColor(Surface* surface, std::uint32_t gdiColor) {
  if (gdiColor == kNoGdiColor) return gdiColor;
  if (!surface) return kNoGdiColor;
  auto lock = [surface](SurfaceDesc& desc) {
    return RetryWhileDrawing([&] { return surface->Lock(&desc); }) == kResultOk;
  };
  auto read = [](const SurfaceDesc& desc) -> std::uint32_t {
    const std::uint8_t* p = desc.pixels;
    return desc.bits == 8 ? p[0] : desc.bits == 16 ? LoadU16(p) : LoadU32(p);
  };
  auto write = [](const SurfaceDesc& desc, std::uint32_t v) {
    std::uint8_t* p = desc.pixels;
    if (desc.bits == 8) p[0] = std::uint8_t(v);
    else if (desc.bits == 16) StoreU16(p, std::uint16_t(v));
    else StoreU32(p, v);
  };
  // Let the surface's GDI colour match decide, through its first pixel, which is
  // put back as it was afterwards.
  SurfaceDesc desc;
  if (!lock(desc)) return kNoGdiColor;
  const std::uint32_t saved = read(desc);
  surface->Unlock();
  // Swaps red and blue: 0x0000FF, red in GDI's order, becomes 0xFF0000, which a 16-bit surface
  // stores as 0xF800.
  const std::uint32_t rgb = ((gdiColor & 0xFF) << 16) | (gdiColor & 0xFF00) | ((gdiColor >> 16) & 0xFF);
  surface->SetPixelRgb(0, 0, rgb);
  if (!lock(desc)) return kNoGdiColor;
  std::uint32_t value = read(desc);
  // The test avoids shifting a 32-bit value by 32, which is undefined.
  if (desc.bits < 32) value &= (1u << desc.bits) - 1;
  // The saved pixel goes back while the lock is held, since desc is only meant to be used until
  // Unlock.
  write(desc, saved);
  surface->Unlock();
  return value;
}

Result CopyBitmapToSurface(Surface* surface, const Bitmap* bitmap, int x, int y, int width, int height) {
  if (!surface || !bitmap) return kResultFail;
  surface->Restore();
  // Zero stands for the bitmap's full width or height. With x or y above 0 the rectangle then
  // reaches past the bitmap, and StretchFromBitmap cuts it.
  if (width == 0) width = bitmap->width;
  if (height == 0) height = bitmap->height;
  surface->StretchFromBitmap(*bitmap, x, y, width, height);
  return kResultOk;
}

Result SetSurfaceColorKey(Surface* surface, std::uint32_t gdiColor) {
  if (!surface) return kResultBadArgument;
  const std::uint32_t value = MatchSurfaceColor(surface, gdiColor);
  // Equal ends make a key of exactly one pixel value. At low depths other RGB colours that convert
  // to the same value become transparent too.
  surface->SetColorKey({value, value});
  return kResultOk;
}

}  // namespace plat
