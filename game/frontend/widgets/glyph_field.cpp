/*
 * Keeps a short line of capitals and digits and draws it cell by cell from a glyph picture, with
 * an animated caret. GlyphFieldSetup must load the picture before drawing or typing works, and
 * GlyphFieldSetCaretFrames must make the field editable before keys count. Mouse moves set the
 * hovered flag, a click turns that into the active flag, and key codes then edit the text at the
 * caret. Text and caret are shared by all these steps, so the caret is clamped to the text before
 * it is used for editing or drawing.
 */
#include "game/frontend/widgets/glyph_field.h"

#include <algorithm>

#include "game/frontend/menu/menu_display.h"

namespace {

constexpr plat::WParam kKeyBackspace = 8, kKeySpace = 32, kKeyLeft = 37, kKeyRight = 39, kKeyDelete = 46;

bool Inside(const plat::SurfaceRect& r, plat::LParam l) {
  // The halves of lParam are read as signed 16-bit values, so a point left of or above the window
  // stays negative (0xFFFF gives -1, not 65535) and fails the test.
  const int x = int(std::int16_t(l & 0xFFFF)), y = int(std::int16_t((l >> 16) & 0xFFFF));
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

char Capital(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The caret stands between characters, so its range includes the text's length: a text of 3 allows
// 0 to 3.
void ClampCaret(GlyphField& f) { f.caret = std::clamp<std::int32_t>(f.caret, 0, std::int32_t(f.text.size())); }

plat::Surface* TargetOf(GlyphField& f, plat::Surface* target) {
  if (target) return target;
  return f.display ? f.display->backBuffer : nullptr;
}

Result BlitCell(GlyphField& f, plat::Surface* to, int x, int y, int column, int row) {
  const plat::SurfaceRect cell = {column * f.cellWidth, row * f.cellHeight, (column + 1) * f.cellWidth,
                                  (row + 1) * f.cellHeight};
  return SurfaceBltFast(to, x, y, f.glyphs.get(), &cell);
}

}  // namespace

// Capitals first, then one range per picture row: 'n' becomes 'N' and gives column 2, row 1; '3'
// gives column 4 + 2 = 6, row 2. On false, column and row are left untouched.
bool GlyphCell(char c, int& column, int& row) {
  c = Capital(c);
  if (c >= 'A' && c <= 'K') return column = c - 'A', row = 0, true;
  if (c >= 'L' && c <= 'V') return column = c - 'L', row = 1, true;
  if (c >= 'W' && c <= 'Z') return column = c - 'W', row = 2, true;
  if (c >= '1' && c <= '7') return column = 4 + c - '1', row = 2, true;
  if (c == '8' || c == '9') return column = c - '8', row = 3, true;
  if (c == '0') return column = 2, row = 3, true;
  return false;
}

std::unique_ptr<GlyphField> GlyphFieldCreate() { return std::make_unique<GlyphField>(); }

Result GlyphFieldSetup(GlyphField& f, const plat::SurfaceRect& rect, const char* picturePath, MenuDisplay* display,
                       int cellWidth, int cellHeight) {
  f.rect = rect;
  f.hit = rect;
  f.display = display;
  // At least 1, because the cell width divides both here and in GlyphFieldClick.
  f.cellWidth = std::max(cellWidth, 1);
  f.cellHeight = std::max(cellHeight, 1);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Whole cells only, with the remainder split evenly: a width of 100 with cells of 30 gives 3
  // cells and an offset of 5.
  f.cells = std::max(width / f.cellWidth, 0);
  f.offsetX = (width - f.cells * f.cellWidth) / 2;
  f.offsetY = (height - f.cellHeight) / 2;
  f.glyphs.reset();
  f.ready = 0;
  if (display && display->directDraw) f.glyphs = LoadUiBitmap(display->directDraw.get(), picturePath, 0, 0);
  if (!f.glyphs) return kResultFail;
  SetColorKeyRGB(f.glyphs.get(), kMenuKeyColor);
  f.ready = 1;
  return kResultOk;
}

void GlyphFieldSetText(GlyphField& f, const char* text) {
  f.text.clear();
  // Cut to leave room for the terminator: a buffer size of 5 keeps 4 characters.
  if (text) f.text.assign(text, std::min(std::char_traits<char>::length(text), f.bufferSize - 1));
  for (char& c : f.text) c = Capital(c);
  ClampCaret(f);
}

void GlyphFieldSetCaretFrames(GlyphField& f, int count, std::uint32_t period, const plat::SurfaceRect& first,
                              int direction) {
  TickerInit(f.caretTicker, std::uint32_t(std::max(count, 1)), period, &first, direction);
  f.caretRect = first;
  f.editable = 1;
}

void GlyphFieldHover(GlyphField& f, plat::WParam, plat::LParam lParam) { f.hovered = Inside(f.hit, lParam) ? 1 : 0; }

void GlyphFieldClick(GlyphField& f, plat::WParam, plat::LParam lParam) {
  const bool inside = Inside(f.hit, lParam);
  // Tests the active flag from before this click, so the click that activates the field leaves the
  // caret where it was.
  if (f.active && inside && f.hovered) {
    const int x = int(std::int16_t(lParam & 0xFFFF));
    const int cell = (x - f.rect.left) / f.cellWidth;
    // Equality is allowed, since it puts the caret behind the last character; a click further
    // right leaves the caret alone.
    if (cell <= int(f.text.size())) f.caret = cell;
  }
  f.active = inside && f.hovered ? 1 : 0;
}

int GlyphFieldKey(GlyphField& f, plat::WParam key) {
  if (!(f.active && f.editable && f.ready)) return 0;
  ClampCaret(f);
  const std::size_t caret = std::size_t(f.caret);
  switch (key) {
    case kKeySpace:
      return 0;
    case kKeyLeft:
      if (f.caret == 0) return 0;
      --f.caret;
      return 1;
    case kKeyRight:
      if (caret >= f.text.size()) return 0;
      ++f.caret;
      return 1;
    case kKeyBackspace:
      if (caret == 0) return 0;
      f.text.erase(caret - 1, 1);
      --f.caret;
      return 1;
    case kKeyDelete:
      if (caret >= f.text.size()) return 0;
      f.text.erase(caret, 1);
      return 1;
    default:
      break;
  }
  // Key codes: the letters' keys are 'A' to 'Z' and the digits' '0' to '9'; 0x61 to
  // 0x7A are the keypad's and the function keys, not letters.
  const bool letter = key >= 'A' && key <= 'Z', digit = key >= '0' && key <= '9';
  if (!letter && !digit) return 0;
  // Refuses once the text fills the buffer less its terminator: with a buffer size of 5, a text of
  // 4 gives 5 >= 5.
  if (f.text.size() + 1 >= f.bufferSize) return 0;
  f.text.insert(caret, 1, char(key));
  ++f.caret;
  return 1;
}

Result GlyphFieldDraw(GlyphField& f, plat::Surface* target) {
  if (!f.ready || !f.glyphs) return kResultFail;
  plat::Surface* to = TargetOf(f, target);
  if (!to) return kResultFail;
  ClampCaret(f);
  const int x0 = f.rect.left + f.offsetX, y = f.rect.top + f.offsetY;
  Result result = kResultOk;
  for (int i = int(f.text.size()); i < f.cells; ++i)
    result = BlitCell(f, to, x0 + f.cellWidth * i, y, kGlyphBlankColumn, kGlyphBlankRow);
  if (f.active && f.editable) {
    TickerAdvance(f.caretTicker);
    // Guards the index, as the ticker may hold no frames.
    if (f.caretTicker.count < f.caretTicker.frames.size()) {
      const plat::SurfaceRect& frame = f.caretTicker.frames[f.caretTicker.count];
      const int caretWidth = f.caretRect.right - f.caretRect.left;
      // The bar ends where the caret's cell begins: with cells 30 wide, caret 2 and a bar of 4, it
      // covers x0 + 56 up to x0 + 60, inside the cell before. The glyphs are drawn after it and so
      // lie over it.
      result = SurfaceBltFast(to, x0 + f.cellWidth * f.caret - caretWidth, y, f.glyphs.get(), &frame);
    }
  }
  for (int i = 0; i < int(f.text.size()) && i < f.cells; ++i) {
    int column = 0, row = 0;
    if (GlyphCell(f.text[std::size_t(i)], column, row)) result = BlitCell(f, to, x0 + f.cellWidth * i, y, column, row);
  }
  return result;
}

// The field object itself stays with its owner; with ready at 0, GlyphFieldKey and GlyphFieldDraw
// refuse until another successful setup.
void GlyphFieldFree(GlyphField& f) {
  f.glyphs.reset();
  f.ready = 0;
  f.text.clear();
  f.caretTicker.frames.clear();
  ListNodeUnlink(&f.node);
}
