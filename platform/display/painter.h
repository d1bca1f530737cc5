// GDI-style drawing on a surface, the device context the menus paint their boxes,
// frames and texts with: colour fills, rectangles with a pen (solid, centred on the
// outline, or inside the frame) and a brush (solid or hollow), lines, and text in the
// layer's bitmap font (bitmap_font.h) at a whole-number scale, with its extent and a
// centred word-wrap that can also only measure.
//
// Colours are 0x00RRGGBB; each is turned into the surface's pixel value once, by the
// surface's own colour match (an 8-bit surface takes its nearest palette entry).
// Everything is clipped to the surface; rectangles exclude their right and bottom
// edges. A surface that cannot be locked (still drawing, lost) is left as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/surface.h"

namespace plat {

// A GDI colour 0x00BBGGRR as 0x00RRGGBB, and back.
inline std::uint32_t RgbOfGdiColor(std::uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline std::uint32_t GdiColorOfRgb(std::uint32_t rgb) { return RgbOfGdiColor(rgb); }

enum class PenStyle { kSolid, kInsideFrame, kNone };

struct TextSize {
  int width = 0, height = 0;
};

class Painter {
 public:
  explicit Painter(Surface* surface) : surface_(surface) {}

  void SetPen(PenStyle style, int width, std::uint32_t rgb);
  void SetBrush(std::uint32_t rgb) { brush_ = rgb, hollow_ = false; }
  void SetHollowBrush() { hollow_ = true; }
  void SetTextColor(std::uint32_t rgb) { text_ = rgb; }
  void SetTextScale(int scale) { scale_ = scale < 1 ? 1 : scale; }
  int textScale() const { return scale_; }

  // Fills the rectangle with a colour (neither pen nor brush).
  void FillRect(const SurfaceRect& rect, std::uint32_t rgb);
  // The brush inside the rectangle (none when hollow), then the pen's outline: a solid
  // pen of width w is centred on the one-pixel outline, an inside-frame pen lies
  // wholly inside the rectangle.
  void Rectangle(const SurfaceRect& rect);
  // A line from the current position to x, y with the pen, the end point left out, as
  // GDI draws it; the end becomes the current position.
  void MoveTo(int x, int y) { penX_ = x, penY_ = y; }
  void LineTo(int x, int y);

  // Text with its top-left corner at x, y in the text colour; the background shows
  // through.
  void TextOut(int x, int y, std::string_view text);
  TextSize TextExtent(std::string_view text) const;
  // Text broken into lines at spaces (and at line feeds) so that each fits the width
  // of `rect` (a word wider than that stands alone on its line), each line centred
  // when `centred`, from the top of `rect` down and clipped to it. Only measures when
  // `measureOnly`. Answers the size the text takes: the widest line and the lines'
  // height.
  TextSize DrawTextWrapped(const SurfaceRect& rect, std::string_view text, bool centred, bool measureOnly = false);
  // The lines DrawTextWrapped makes of a text for a width in pixels.
  std::vector<std::string> WrapLines(std::string_view text, int width) const;

 private:
  void Fill(int left, int top, int right, int bottom, std::uint32_t value, const SurfaceRect* clip = nullptr);
  void DrawLine(const SurfaceDesc& desc, std::uint32_t value, const SurfaceRect& clip, std::string_view text, int x,
                int y);

  Surface* surface_;
  PenStyle pen_ = PenStyle::kSolid;
  int penWidth_ = 1;
  std::uint32_t penColor_ = 0;
  std::uint32_t brush_ = 0xFFFFFF;
  bool hollow_ = false;
  std::uint32_t text_ = 0;
  int scale_ = 1;
  int penX_ = 0, penY_ = 0;
};

}  // namespace plat
