// The menus' drop-down choice: a boxed text field showing the current choice with a
// button picture at its right end. A click opens the list of items below it, a click
// on an item chooses it; every open, close and choice plays "Drop". Row 0 is the
// closed box; the items shown lie on rows 1, 2, ..., glyph height + 5 pixels apart.
// A list given a number of visible rows shows that many items at a time, opens with
// the chosen one in view and scrolls with the mouse wheel; otherwise it shows them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/frontend/menu/ticker.h"
#include "game/frontend/widgets/text_field.h"

inline constexpr std::uint32_t kDropListBoxColor = 25345;  // a GDI colour

struct DropList {
  std::unique_ptr<TextField> field;  // the current choice, and each item in turn while open
  int x = 0, y = 0;
  int boxHeight = 0, width = 0;  // glyph height + 4; glyph width x the width in glyphs
  std::int32_t selected = 0;     // 1 the first item, 2 the second...; 0 also the first
  std::vector<std::string> items;
  MenuDisplay* display = nullptr;
  SoundManager* soundManager = nullptr;
  std::uint32_t boxColor = kDropListBoxColor;
  std::int32_t open = 0;
  std::int32_t changed = 0;  // whether the last click was taken
  plat::SurfaceRect openPicture, closedPicture;  // in the field's font bitmap
  Sound* dropSound = nullptr;                    // owned, through soundManager
  Ticker marker;                                 // beside the selected row while open
  plat::SurfaceRect area;                        // an extra click area
  std::int32_t hovered = 0;                      // the cursor was last seen in it
  std::string current = " ";
  int visibleRows = 0;  // items shown at a time while open; 0 every item
  int firstShown = 0;   // the item (from 0) on row 1 while open

  DropList() = default;
  ~DropList();
  DropList(const DropList&) = delete;
  DropList& operator=(const DropList&) = delete;
};

std::unique_ptr<DropList> DropListCreate(MenuDisplay* display, SoundManager* sounds, const char* fontPath, int x,
                                         int y, int widthInGlyphs);
void DropListFree(std::unique_ptr<DropList> list);
void DropListAdd(DropList& list, const char* text);
// No items; the current text " ".
void DropListClear(DropList& list);
// The item at index (1 the first; 0 also the first) becomes the current text and the
// selected index; answers the index. An index outside the items selects nothing, shows
// " " and answers -1.
int DropListSelect(DropList& list, int index);
// The item's text (counted as by DropListSelect), or " " outside the items, into a
// buffer of `size` bytes, cut to fit.
void DropListGetText(const DropList& list, int index, char* buffer, std::size_t size);
// The position from 0 of the first item equal to the text without regard to case; -1.
int DropListFind(const DropList& list, const char* text);
void DropListSetArea(DropList& list, const plat::SurfaceRect& area);
// WM_MOUSEMOVE: whether the cursor is in the extra click area.
int DropListHover(DropList& list, plat::WParam wParam, plat::LParam lParam);
void DropListSetPictures(DropList& list, const plat::SurfaceRect& openPicture,
                         const plat::SurfaceRect& closedPicture);
Result DropListSetMarkerFrames(DropList& list, int x, int y, int width, int height, int frameCount);
Result DropListDraw(DropList& list);
// WM_LBUTTONUP: 1 when the list took the click.
int DropListClick(DropList& list, plat::WParam wParam, plat::LParam lParam);
// At most `rows` items shown at a time (0 or less: every item).
void DropListSetVisibleRows(DropList& list, int rows);
// How many items the open list shows.
int DropListShownRows(const DropList& list);
// Moves the shown items by `rows` (down for more than 0), kept within the items.
void DropListScroll(DropList& list, int rows);
// WM_MOUSEWHEEL: an open list that cannot show every item scrolls a row a notch (away
// from the player: up the list); answers 1 when it took the wheel.
int DropListWheel(DropList& list, plat::WParam wParam, plat::LParam lParam);
