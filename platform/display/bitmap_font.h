// The layer's own bitmap font for its dialogs: printable ASCII (32..126) in glyphs
// of 5 x 8 pixels (the eighth row for descenders) drawn in cells of 6 x 10.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

inline constexpr int kFontGlyphWidth = 5;
inline constexpr int kFontGlyphHeight = 8;
inline constexpr int kFontCellWidth = 6;
inline constexpr int kFontCellHeight = 10;

// The rows of a character's glyph, bit 4 the leftmost pixel; characters outside
// 32..126 draw as '?'.
const std::uint8_t* FontGlyph(char c);

// Width in pixels of a text at a scale.
inline int FontTextWidth(std::string_view text, int scale) { return int(text.size()) * kFontCellWidth * scale; }

// Draws a text into 0x00RRGGBB pixels (width x height, rows top down) with its top-left
// corner at x, y, each font pixel a scale x scale square; clipped to the buffer and to
// the clip rectangle [clipX0, clipX1) x [clipY0, clipY1).
void FontDrawText(std::uint32_t* pixels, int width, int height, int x, int y, std::string_view text, int scale,
                  std::uint32_t colour, int clipX0, int clipY0, int clipX1, int clipY1);

}  // namespace plat
