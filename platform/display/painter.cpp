/*
 * Paints boxes, lines and scaled bitmap text straight into the pixels of one surface. A drawing
 * call turns its colour into a pixel value with PixelValueOf and writes clipped pixels between
 * Lock and Unlock. Boxes go through Fill, which takes the lock itself, while text goes through
 * DrawLine, whose caller must already hold it. Pen, brush, text colour and scale persist from call
 * to call, and LineTo also moves the pen position. A failed lock skips the drawing without any
 * report.
 */
#include "platform/display/painter.h"

#include <algorithm>
#include <cstdlib>

#include "common/bytes.h"
#include "platform/display/bitmap_font.h"

namespace plat {

namespace {

// Checks no bounds, so callers must clip x and y first. At 16 bits and a pitch of 12, pixel (3, 2)
// starts at byte 2 * 12 + 3 * 2 = 30.
void Put(const SurfaceDesc& desc, int x, int y, std::uint32_t value) {
  std::uint8_t* p =
      desc.pixels + std::size_t(y) * std::size_t(desc.pitch) + std::size_t(x) * std::size_t(desc.bits / 8);
  if (desc.bits == 8) *p = std::uint8_t(value);
  else if (desc.bits == 16) StoreU16(p, std::uint16_t(value));
  else StoreU32(p, value);
}

// Tries the lock once, without waiting for a busy surface. On false nothing is locked, and the
// caller must return without calling Unlock.
bool LockFor(Surface* surface, SurfaceDesc& desc) { return surface && surface->Lock(&desc) == kResultOk; }

}  // namespace

void Painter::SetPen(PenStyle style, int width, std::uint32_t rgb) {
  pen_ = style;
  // At width 0 the plotting loops of LineTo would draw nothing.
  penWidth_ = std::max(width, 1);
  penColor_ = rgb;
}

void Painter::Fill(int left, int top, int right, int bottom, std::uint32_t value, const SurfaceRect* clip) {
  SurfaceDesc desc;
  if (!LockFor(surface_, desc)) return;
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, desc.width), bottom = std::min(bottom, desc.height);
  if (clip) {
    left = std::max(left, clip->left), top = std::max(top, clip->top);
    right = std::min(right, clip->right), bottom = std::min(bottom, clip->bottom);
  }
  // An empty or inverted rectangle runs these loops zero times and still reaches Unlock.
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) Put(desc, x, y, value);
  surface_->Unlock();
}

void Painter::FillRect(const SurfaceRect& rect, std::uint32_t rgb) {
  if (!surface_) return;
  Fill(rect.left, rect.top, rect.right, rect.bottom, surface_->PixelValueOf(rgb));
}

void Painter::Rectangle(const SurfaceRect& r) {
  if (!surface_ || r.width() <= 0 || r.height() <= 0) return;
  if (!hollow_) Fill(r.left, r.top, r.right, r.bottom, surface_->PixelValueOf(brush_));
  if (pen_ == PenStyle::kNone) return;
  const std::uint32_t value = surface_->PixelValueOf(penColor_);
  const int w = penWidth_;
  // The band's outer edges: inside the frame, or centred on the outline pixels.
  int left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  if (pen_ == PenStyle::kSolid) {
    // For w = 3 each side grows by 1. For w = 4, out stays 1, so left and top grow by 1 but right
    // and bottom by 2.
    const int out = (w - 1) / 2;
    left -= out, top -= out, right += w - 1 - out, bottom += w - 1 - out;
  }
  // Keeps a thick pen from crossing the opposite edge: a box 4 wide with w = 6 inside the frame
  // gets bands 4 wide.
  const int bandW = std::min(w, right - left), bandH = std::min(w, bottom - top);
  Fill(left, top, right, top + bandH, value);
  Fill(left, bottom - bandH, right, bottom, value);
  Fill(left, top, left + bandW, bottom, value);
  Fill(right - bandW, top, right, bottom, value);
}

void Painter::LineTo(int x, int y) {
  if (!surface_) return;
  const int x0 = penX_, y0 = penY_;
  // Moves the position before the early returns below, so a chain of lines continues from the
  // right point even when this one is not drawn.
  penX_ = x, penY_ = y;
  if (pen_ == PenStyle::kNone) return;
  SurfaceDesc desc;
  if (!LockFor(surface_, desc)) return;
  const std::uint32_t value = surface_->PixelValueOf(penColor_);
  const int w = penWidth_, before = (w - 1) / 2;
  auto plot = [&](int px, int py) {
    for (int dy = 0; dy < w; ++dy)
      for (int dx = 0; dx < w; ++dx) {
        const int qx = px - before + dx, qy = py - before + dy;
        if (qx >= 0 && qy >= 0 && qx < desc.width && qy < desc.height) Put(desc, qx, qy, value);
      }
  };
  // Bresenham from the start, leaving out the end point.
  const int dx = std::abs(x - x0), dy = -std::abs(y - y0);
  const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
  int err = dx + dy, cx = x0, cy = y0;
  // The walk stops once it has left the surface in its direction of travel.
  const long long steps = std::max<long long>(dx, -dy);
  for (long long i = 0; i < steps; ++i) {
    plot(cx, cy);
    const int e2 = 2 * err;
    // Both tests use the same e2, taken before err changes, so one pass may step in x and y
    // together. From (0, 0) to (4, 2) the plotted points are (0, 0), (1, 1), (2, 1) and (3, 2).
    if (e2 >= dy) err += dy, cx += sx;
    if (e2 <= dx) err += dx, cy += sy;
    if ((sx > 0 ? cx >= desc.width + w : cx < -w) || (sy > 0 ? cy >= desc.height + w : cy < -w)) break;
  }
  surface_->Unlock();
}

void Painter::DrawLine(const SurfaceDesc& desc, std::uint32_t value, const SurfaceRect& clip, std::string_view text,
                       int x, int y) {
  const int s = scale_;
  for (char c : text) {
    const std::uint8_t* rows = FontGlyph(c);
    for (int gy = 0; gy < kFontGlyphHeight; ++gy)
      for (int gx = 0; gx < kFontGlyphWidth; ++gx) {
        // Bit 4 of a row byte is the glyph's leftmost column.
        if (!(rows[gy] & (0x10 >> gx))) continue;
        for (int py = y + gy * s; py < y + (gy + 1) * s; ++py) {
          if (py < clip.top || py >= clip.bottom) continue;
          for (int px = x + gx * s; px < x + (gx + 1) * s; ++px)
            if (px >= clip.left && px < clip.right) Put(desc, px, py, value);
        }
      }
    x += kFontCellWidth * s;
  }
}

void Painter::TextOut(int x, int y, std::string_view text) {
  SurfaceDesc desc;
  if (!LockFor(surface_, desc)) return;
  DrawLine(desc, surface_->PixelValueOf(text_), SurfaceRect{0, 0, desc.width, desc.height}, text, x, y);
  surface_->Unlock();
}

TextSize Painter::TextExtent(std::string_view text) const {
  return {FontTextWidth(text, scale_), kFontCellHeight * scale_};
}

std::vector<std::string> Painter::WrapLines(std::string_view text, int width) const {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line has been started (an empty one after a line feed counts)
  std::size_t at = 0;
  // The extra pass at text.size() flushes the last line. Empty text gives no lines, and runs of
  // spaces shrink to one space.
  while (at <= text.size()) {
    if (at == text.size() || text[at] == '\n') {
      if (open || at < text.size() || !line.empty()) lines.push_back(line);
      line.clear();
      open = false;
      ++at;
      continue;
    }
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
    const std::string_view word = text.substr(at, end - at);
    const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (!line.empty() && FontTextWidth(joined, scale_) > width) {
      lines.push_back(line);
      line = std::string(word);
    } else {
      line = joined;
    }
    open = true;
    at = end;
  }
  return lines;
}

TextSize Painter::DrawTextWrapped(const SurfaceRect& rect, std::string_view text, bool centred, bool measureOnly) {
  const std::vector<std::string> lines = WrapLines(text, rect.width());
  TextSize size;
  for (const std::string& line : lines) size.width = std::max(size.width, FontTextWidth(line, scale_));
  size.height = int(lines.size()) * kFontCellHeight * scale_;
  if (measureOnly || !surface_) return size;
  SurfaceDesc desc;
  if (!LockFor(surface_, desc)) return size;
  // DrawLine tests against this clip alone, so it must also lie inside the surface.
  const SurfaceRect clip{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, desc.width),
                         std::min(rect.bottom, desc.height)};
  const std::uint32_t value = surface_->PixelValueOf(text_);
  int y = rect.top;
  for (const std::string& line : lines) {
    // A line wider than the rectangle starts left of it and loses both ends to the clip: width 120
    // in 100 starts at left - 10.
    const int x = centred ? rect.left + (rect.width() - FontTextWidth(line, scale_)) / 2 : rect.left;
    DrawLine(desc, value, clip, line, x, y);
    y += kFontCellHeight * scale_;
  }
  surface_->Unlock();
  return size;
}

}  // namespace plat
