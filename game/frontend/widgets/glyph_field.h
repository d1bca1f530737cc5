// A short entry field whose characters are drawn from large glyph cells of a picture
// (the name screen's player names). The picture holds its cells in rows of the cell
// size: row 0 A to K, row 1 L to V, row 2 W, X, Y, Z and 1 to 7 (columns 4 to 10),
// row 3 8, 9 and 0 (columns 0 to 2) and the blank (column 5). Letters are taken in
// either case and kept and shown as capitals; other characters have no glyph.
// The caret is an animated bar drawn just left of the cell it stands before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/list.h"
#include "common/result.h"
#include "game/frontend/menu/ticker.h"
#include "platform/display/surface.h"
#include "platform/display/window.h"

struct MenuDisplay;

struct GlyphField {
  std::int32_t caret = 0;
  plat::SurfaceRect rect;        // left, top, right, bottom on the target
  std::string text;              // at most bufferSize - 1 characters
  std::size_t bufferSize = 5;    // the characters and the terminator
  int offsetY = 0, offsetX = 0;  // of the first cell inside the rectangle
  int cells = 0;                 // cells that fit
  int cellWidth = 0, cellHeight = 0;
  MenuDisplay* display = nullptr;            // borrowed
  std::unique_ptr<plat::Surface> glyphs;     // cyan keyed
  std::int32_t active = 0, editable = 0, ready = 0;
  ListNode node;
  plat::SurfaceRect hit;
  std::int32_t hovered = 0;
  std::int32_t caretWidthValue = 200;
  Ticker caretTicker;
  plat::SurfaceRect caretRect;  // the first caret frame in the glyph picture

  GlyphField() { node.owner = this; }
};

// The cell of a character in the glyph picture: its column and row; false when the
// character has no glyph (letters in either case have one).
bool GlyphCell(char c, int& column, int& row);
// The blank's cell.
inline constexpr int kGlyphBlankColumn = 5, kGlyphBlankRow = 3;

// Empty, caret 0, buffer size 5, not ready.
std::unique_ptr<GlyphField> GlyphFieldCreate();
// The rectangle (also the hit rectangle), the cells that fit and their centring
// offsets, and the glyph picture (a game name) keyed on cyan; ready once the picture
// is loaded. kResultFail (with the loader's "ERROR: " line) when it cannot be.
Result GlyphFieldSetup(GlyphField& f, const plat::SurfaceRect& rect, const char* picturePath, MenuDisplay* display,
                       int cellWidth, int cellHeight);
// A fresh text of at most buffer size - 1 characters (null: empty), letters kept as
// capitals; the caret is kept within it.
void GlyphFieldSetText(GlyphField& f, const char* text);
// The caret's animation: count frames of the first frame's size (direction 0 side by
// side to the right, 1 one below the other), each shown `period` ms; the field becomes
// editable.
void GlyphFieldSetCaretFrames(GlyphField& f, int count, std::uint32_t period, const plat::SurfaceRect& first,
                              int direction);
inline void GlyphFieldSetActive(GlyphField& f, int flag) { f.active = flag; }
// Mouse moves: hovered = the point lies in the hit rectangle.
void GlyphFieldHover(GlyphField& f, plat::WParam wParam, plat::LParam lParam);
// A button release: while active, a release inside while hovered moves the caret to the
// cell under the point (not beyond the text); then the field is active when the
// release was inside and hovered.
void GlyphFieldClick(GlyphField& f, plat::WParam wParam, plat::LParam lParam);
// A key-down's key code, while active, editable and ready: a letter's key ('A' to 'Z')
// or a digit's ('0' to '9') is inserted at the caret while the text is shorter than buffer size - 1;
// Left, Right, Backspace and Delete move the caret and delete; the space and every
// other key are refused. 1 when the key changed the text or the caret, else 0.
int GlyphFieldKey(GlyphField& f, plat::WParam key);
// Blank cells after the text, the caret (while active and editable) and the text's
// glyphs onto the target (null: the display's back buffer). kResultFail when not ready.
Result GlyphFieldDraw(GlyphField& f, plat::Surface* target);
// Releases the picture, empties the text and the caret frames, unlinks the node.
void GlyphFieldFree(GlyphField& f);
