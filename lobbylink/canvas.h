// The offer window's drawing surface: 0x00RRGGBB pixels of the window's size, with
// text in the layer's bitmap font (the big font at scale 2, the small one at scale 1,
// both upright: the bitmap font has no italic), tabs expanded to the font's stops.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace lobby {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct TextFont {
  int scale;       // bitmap-font pixels per glyph pixel
  int lineHeight;  // pixels a line moves down
  int tabWidth;    // pixels between tab stops
};
inline constexpr TextFont kBigFont{2, 22, 84};
inline constexpr TextFont kSmallFont{1, 14, 56};

class Canvas {
 public:
  void Resize(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  const std::uint32_t* pixels() const { return pixels_.data(); }
  std::uint32_t Pixel(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }

  void Fill(std::uint32_t colour);
  // Copies a picture with its top-left corner at x, y, clipped to the canvas.
  void Blit(const std::uint32_t* picture, int pictureWidth, int pictureHeight, int x, int y);

  // Draws text from the top-left of `box`, clipped to it: '\n' starts a line, '\t'
  // moves to the next tab stop counted from the box's left. Returns the height of
  // the lines drawn; `right` (when given) gets the right edge of the widest line.
  int DrawText(Rect box, std::string_view text, const TextFont& font, std::uint32_t colour, int* right = nullptr);

  // A radio button in the square (x, y)-(x + 14, y + 14), checked or not; returns x + 16.
  int DrawTeamRadio(int x, int y, bool checked);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace lobby
