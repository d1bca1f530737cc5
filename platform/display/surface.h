// Memory surfaces with palettes, blits and flips, standing in for the DirectDraw
// surfaces of the screen modules and the menus, plus the GDI picture loading that
// fills them.
//
// A surface is a block of pixels of 8 (palette indexes), 16 (RGB 5:6:5) or 32
// (0x00RRGGBB) bits. Surfaces live in memory and are never lost, so Restore always
// succeeds, unless a test has asked a surface to behave like a video-memory one that
// is still drawing or was lost (InjectFaults). Rectangles are {left, top, right, bottom} with the right and bottom
// edges excluded, as DirectDraw counts them. Every blit is clipped to both surfaces:
// a blit never reads or writes outside a surface, whatever rectangles it is given.
//
// A display owns the "screen": its primary surface flips between the front and one
// back buffer, and each flip hands the new front picture to the display's presenter
// (a window, a screenshot, a test). Presentation to a real window is done by the
// caller's presenter; nothing here knows a window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace plat {

// Result codes of surface calls, in the form the surface callers test for.
inline constexpr Result kSurfaceStillDrawing = 0x8876021C;  // try again (memory surfaces: only when injected)
inline constexpr Result kSurfaceLost = 0x887601C2;          // restore, then redraw (likewise)
inline constexpr Result kSurfaceInvalidRect = 0x80070057;   // an empty or inverted rectangle
inline constexpr Result kSurfaceNotLocked = 0x887600E1;     // Unlock without Lock
inline constexpr Result kSurfaceNoPalette = 0x80004005;

// Calls `call` again while it answers kSurfaceStillDrawing; its last answer.
template <typename Call>
Result RetryWhileDrawing(Call call) {
  Result r;
  do r = call();
  while (r == kSurfaceStillDrawing);
  return r;
}

struct PaletteEntry {
  std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
};
using PaletteEntries = std::array<PaletteEntry, 256>;

class Palette {
 public:
  Palette() = default;
  explicit Palette(const PaletteEntries& entries) : entries_(entries) {}
  const PaletteEntries& entries() const { return entries_; }
  // Copies count entries from `first`; false when they do not fit.
  bool GetEntries(int first, int count, PaletteEntry* out) const;
  bool SetEntries(int first, int count, const PaletteEntry* in);

 private:
  PaletteEntries entries_{};
};

struct SurfaceRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
};

// What a lock hands out: the pixels and the distance between rows in bytes.
struct SurfaceDesc {
  int width = 0, height = 0, bits = 0, pitch = 0;
  std::uint8_t* pixels = nullptr;
};

// Colour key: pixel values low..high of the source are not copied by keyed blits.
struct ColorKey {
  std::uint32_t low = 0, high = 0;
};

// Flags of Blt and BltFast.
inline constexpr unsigned kBltColorFill = 1;  // fill the destination rectangle with `fill`
inline constexpr unsigned kBltKeySrc = 2;     // skip source pixels inside the source's colour key
inline constexpr unsigned kBltWait = 4;       // accepted; memory blits never have to wait

// A decoded picture: 0x00RRGGBB pixels, row 0 at the top. A picture of 8 bits or
// fewer per pixel also keeps its colour table (0x00RRGGBB): the header's used-colour
// count of entries, else 2 to the power of the bit count, never more than 256.
struct Bitmap {
  int width = 0, height = 0;
  int bits = 0;  // bits per pixel of the file
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint32_t> colorTable;
};

class Display;

class Surface {
 public:
  // A surface of width x height pixels of 8, 16 or 32 bits; null for other depths
  // or sizes outside 1..16384.
  static std::unique_ptr<Surface> Create(int width, int height, int bits);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int bits() const { return bits_; }
  int pitch() const { return pitch_; }
  bool locked() const { return locked_; }

  Result Lock(SurfaceDesc* desc);
  Result Unlock();
  // Restore succeeds (memory keeps its pixels) unless a failure was injected.
  Result Restore();
  bool IsLost() const { return lost_; }
  SurfaceDesc Describe() const;
  // A flip chain in memory never has a flip pending.
  Result GetFlipStatus() const { return kResultOk; }

  // Test switch: the next `stillDrawing` calls of Lock, Blt and BltFast answer
  // kSurfaceStillDrawing and do nothing; after them, when `lost`, those calls answer
  // kSurfaceLost until Restore, which then answers `restoreError` once (0: it works).
  void InjectFaults(int stillDrawing, bool lost, Result restoreError = kResultOk);

  // A palette given to a display's primary surface becomes the display palette.
  void SetPalette(std::shared_ptr<Palette> palette);
  const std::shared_ptr<Palette>& palette() const { return palette_; }

  void SetColorKey(const ColorKey& key) { key_ = key; hasKey_ = true; }
  void ClearColorKey() { hasKey_ = false; }
  std::optional<ColorKey> colorKey() const { return hasKey_ ? std::optional<ColorKey>(key_) : std::nullopt; }

  // Blt: copies (stretching with the nearest source pixel when the sizes differ) the
  // source rectangle onto the destination rectangle, or fills the destination with
  // `fill` (kBltColorFill). Null rectangles mean the whole surface. Sources must have
  // this surface's depth.
  Result Blt(const SurfaceRect* dest, Surface* source, const SurfaceRect* sourceRect, unsigned flags,
             std::uint32_t fill = 0);
  // BltFast: copies the source rectangle unstretched with its top-left corner at (x, y).
  Result BltFast(int x, int y, Surface* source, const SurfaceRect* sourceRect, unsigned flags);

  // The flip chain. A primary surface made by Display::CreatePrimary has a back
  // buffer; Flip exchanges their pixels and presents the new front.
  Surface* backBuffer() const { return back_.get(); }
  Result Flip();
  // Shows this surface's picture as it stands, as the screen shows what is blitted
  // onto a primary surface; nothing for a surface that belongs to no display.
  void Present();

  // GDI-style access: a colour is 0x00RRGGBB; 8-bit surfaces map it to the nearest
  // entry of their GDI palette (their own palette, else the display's, else greys).
  std::uint32_t GetPixelRgb(int x, int y) const;
  void SetPixelRgb(int x, int y, std::uint32_t rgb);
  // StretchBlt of a bitmap's rectangle onto the whole surface (SRCCOPY), each pixel
  // converted to the surface's format.
  void StretchFromBitmap(const Bitmap& bitmap, int x, int y, int width, int height);
  // The palette GDI uses on this surface.
  const PaletteEntries& GdiPalette() const;
  // The pixel value GDI writes for a colour.
  std::uint32_t PixelValueOf(std::uint32_t rgb) const;
  std::uint32_t RgbOf(std::uint32_t value) const;

  // The whole picture as 0x00RRGGBB (screenshots, tests).
  std::vector<std::uint32_t> ToRgb() const;

 private:
  friend class Display;
  Surface(int width, int height, int bits);
  std::uint32_t Read(int x, int y) const;
  void Write(int x, int y, std::uint32_t value);

  Result TakeFault();

  int width_, height_, bits_, pitch_;
  std::vector<std::uint8_t> storage_;
  bool locked_ = false;
  int stillDrawing_ = 0;
  bool lost_ = false, loseAfter_ = false;
  Result restoreError_ = kResultOk;
  std::shared_ptr<Palette> palette_;
  ColorKey key_{};
  bool hasKey_ = false;
  std::unique_ptr<Surface> back_;
  struct Shared;
  std::shared_ptr<Shared> display_;  // the display this surface belongs to, if any
};

// What a flip shows: the front picture (8-bit surfaces come with their palette; other
// depths with null).
using Presenter = std::function<void(const std::uint8_t* pixels, int width, int height, int pitch, int bits,
                                     const PaletteEntry* palette)>;

// The display ("DirectDraw object"): the display mode, the primary flip chain and the
// surfaces made for it. 8-bit surfaces of a display use the primary's palette for
// GDI work until they get one of their own, as on a palettised screen.
class Display {
 public:
  explicit Display(Presenter presenter = {});
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  Result SetDisplayMode(int width, int height, int bits);
  int width() const { return width_; }
  int height() const { return height_; }
  int bits() const { return bits_; }

  // The primary surface of the mode's size with one back buffer; the palette given
  // to it later (SetPalette) is the display palette.
  std::unique_ptr<Surface> CreatePrimary();
  // An off-screen surface of the display's depth.
  std::unique_ptr<Surface> CreateSurface(int width, int height);
  std::shared_ptr<Palette> CreatePalette(const PaletteEntries& entries);

  void SetPresenter(Presenter presenter);

 private:
  int width_ = 0, height_ = 0, bits_ = 0;
  std::shared_ptr<Surface::Shared> shared_;
};

// GDI picture loading (LoadImage from a file): decodes a BMP file (1, 4, 8, 24 or
// 32 bits, uncompressed) and, when width and height are not 0, scales it to that
// size. Nothing when the file is missing or is not such a picture; `why` (when given)
// then says what is wrong with it.
std::optional<Bitmap> LoadBitmapFile(std::string_view name, int width = 0, int height = 0, std::string* why = nullptr);
std::optional<Bitmap> DecodeBitmap(const std::uint8_t* data, std::size_t size, std::string* why = nullptr);

// The colour table of a BMP file's bytes as a palette: entries start grey, then take
// the table of a 40-byte information header (the used-colour count, else 2 to the
// power of the bit count, at most 256 and at most what the file holds). False when
// the bytes are too short for the headers.
bool ReadBitmapPalette(const std::uint8_t* data, std::size_t size, PaletteEntries& entries);
// The same table over the entries as they are: answers how many it replaced, -1 when
// the bytes are too short for the headers.
int ReadBitmapColorTable(const std::uint8_t* data, std::size_t size, PaletteEntries& entries);

// The GDI colour match: the pixel value a surface gets for a colour 0x00BBGGRR (GDI's
// byte order). The pixel at 0, 0 is set to the colour through GDI, read back under a
// lock (retried while the surface is still drawing), masked to the surface's depth and
// put back as it was. kNoGdiColor (all bits set) is answered as it is; a null surface
// or a failing lock answers kNoGdiColor too.
inline constexpr std::uint32_t kNoGdiColor = 0xFFFFFFFF;
std::uint32_t MatchSurfaceColor(Surface* surface, std::uint32_t gdiColor);
// Restores the surface and copies the bitmap part at x, y of the given size (0: the
// bitmap's width or height) onto the whole surface, stretched (StretchBlt, SRCCOPY).
// 0, or kResultFail without surface or bitmap.
Result CopyBitmapToSurface(Surface* surface, const Bitmap* bitmap, int x, int y, int width, int height);
// Sets the source colour key (both ends) to the matched value of a GDI colour.
Result SetSurfaceColorKey(Surface* surface, std::uint32_t gdiColor);

// Nearest palette entry to a colour (squared distance, first of equals), the colour
// match GDI makes on palettised surfaces.
int NearestEntry(const PaletteEntries& palette, std::uint32_t rgb);

}  // namespace plat
