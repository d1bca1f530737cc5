/*
 * Software drawing into pixels_, a row-by-row buffer of 32-bit colours in which pixel (x, y) sits
 * at y * width_ + x. Resize sets the dimensions that the drawing methods clip against, so it has
 * to come before any drawing. Text and radio drawing also hand back extents, from which a caller
 * can place what comes next.
 */
#include "lobbylink/canvas.h"

#include <algorithm>
#include <cstring>

#include "platform/display/bitmap_font.h"

namespace lobby {

// Negative sizes become 0, and the old picture is lost: every pixel restarts at 0.
void Canvas::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(std::size_t(width_) * std::size_t(height_), 0);
}

void Canvas::Fill(std::uint32_t colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

void Canvas::Blit(const std::uint32_t* picture, int pictureWidth, int pictureHeight, int x, int y) {
  const int x0 = std::max(x, 0), x1 = std::min(x + pictureWidth, width_);
  const int y0 = std::max(y, 0), y1 = std::min(y + pictureHeight, height_);
  // A negative width would turn into a huge memcpy size; an empty row range simply skips the loop.
  // With x = -3 and a 10-pixel-wide picture, x0 = 0 and x1 = 7, so each row copies 7 pixels from
  // picture column 3.
  if (x0 >= x1) return;
  for (int row = y0; row < y1; ++row)
    std::memcpy(pixels_.data() + std::size_t(row) * std::size_t(width_) + std::size_t(x0),
                picture + std::size_t(row - y) * std::size_t(pictureWidth) + std::size_t(x0 - x),
                std::size_t(x1 - x0) * sizeof(std::uint32_t));
}

int Canvas::DrawText(Rect box, std::string_view text, const TextFont& font, std::uint32_t colour, int* right) {
  const int cell = plat::kFontCellWidth * font.scale;
  // Clipped to the box and the canvas.
  const int clipX0 = std::max(box.left, 0), clipY0 = std::max(box.top, 0);
  const int clipX1 = std::min(box.right, width_), clipY1 = std::min(box.bottom, height_);
  int lines = 0, widest = box.left;
  std::size_t at = 0;
  // The <= lets an empty text through once, so it still counts as one line high.
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // A text ending in a line break has no empty line after it.
    if (line.empty() && end == text.size() && lines > 0) break;
    // The glyphs sit in the middle of their line.
    const int y = box.top + lines * font.lineHeight + (font.lineHeight - plat::kFontGlyphHeight * font.scale) / 2;
    int x = 0;
    std::size_t runStart = 0;
    auto drawRun = [&](std::size_t from, std::size_t to) {
      if (to <= from) return;
      if (clipX1 > clipX0 && clipY1 > clipY0)
        plat::FontDrawText(pixels_.data(), width_, height_, box.left + x, y, line.substr(from, to - from), font.scale,
                           colour, clipX0, clipY0, clipX1, clipY1);
      // The pen advances even when clipping hides the run, so the measured width doesn't depend on
      // what is visible.
      x += int(to - from) * cell;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\t') continue;
      drawRun(runStart, i);
      // Moves to the next stop, counted from box.left: with tabWidth 40, x = 39 goes to 40 and x =
      // 40 to 80. tabWidth must not be 0.
      x = (x / font.tabWidth + 1) * font.tabWidth;
      runStart = i + 1;
    }
    drawRun(runStart, line.size());
    widest = std::max(widest, box.left + x);
    ++lines;
    at = end + 1;
  }
  // Nothing wraps, so this canvas x coordinate can lie beyond box.right.
  if (right) *right = widest;
  return lines * font.lineHeight;
}

int Canvas::DrawTeamRadio(int x, int y, bool checked) {
  // A white disc in a grey ring, a black dot when checked: centre at (x + 6.5, y + 6.5).
  for (int dy = 0; dy < 14; ++dy) {
    for (int dx = 0; dx < 14; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
      // Doubling keeps the half-pixel centre in integers: dx = 1, dy = 6 gives -11 and -1, so d2 =
      // 122, which falls in the grey ring.
      const int ex = 2 * dx - 13, ey = 2 * dy - 13;  // twice the distance from the centre
      const int d2 = ex * ex + ey * ey;
      std::uint32_t colour;
      if (d2 > 13 * 13) continue;
      else if (d2 > 10 * 10) colour = 0x808080;
      else if (checked && d2 <= 5 * 5) colour = 0x000000;
      else colour = 0xFFFFFF;
      pixels_[std::size_t(py) * std::size_t(width_) + std::size_t(px)] = colour;
    }
  }
  return x + 16;
}

}  // namespace lobby
