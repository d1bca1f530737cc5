/*
 * Draws two kinds of pop-up list and tracks the mouse over them. ListBox owns its texts and counts
 * rows from 1, with 0 for none; a click inside chooses a row and hides the list. Its height is
 * worked out in ListBoxDraw, and the hover and click tests rely on it, so after rows change they
 * follow only once the list is drawn. TextList instead reads an array of the caller's and counts
 * rows from 0, with -1 for none. Both paint back to front with clipped fills.
 */
#include "game/frontend/widgets/list_box.h"

#include <algorithm>

#include "game/frontend/menu/menu_display.h"

namespace {

Result Fill(plat::Surface* target, std::uint32_t gdiColor, int left, int top, int right, int bottom) {
  // Only the part on the surface is filled.
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, target->width()), bottom = std::min(bottom, target->height());
  // An area with nothing left on the surface counts as success, not as a failure.
  if (right <= left || bottom <= top) return kResultOk;
  const plat::SurfaceRect r = {left, top, right, bottom};
  return SurfaceFill(target, gdiColor, &r, plat::kBltWait);
}

plat::Surface* TargetOf(MenuDisplay* display, plat::Surface* target) {
  if (target) return target;
  return display ? display->backBuffer : nullptr;
}

}  // namespace

std::unique_ptr<ListBox> ListBoxCreate(MenuDisplay* display, SoundManager* sounds, const char* fontPath, int x,
                                       int y, int widthValue, int firstSelected) {
  auto list = std::make_unique<ListBox>();
  list->display = display;
  list->soundManager = sounds;
  // One text field serves every row; ListBoxDraw moves it and changes its text as it goes.
  list->field = TextFieldCreate(fontPath, display, sounds, kMenuGlyphWidth, kMenuGlyphHeight, kMenuSheetOffset);
  list->x = x;
  list->y = y;
  // The given width is in units of the row height, not in pixels.
  list->width = kListRowHeight * widthValue;
  list->selected = firstSelected;
  return list;
}

void ListBoxFree(std::unique_ptr<ListBox> list) { list.reset(); }

void ListBoxAdd(ListBox& list, const char* text) {
  // A null text still takes a row, as an empty one, so row numbers keep in step with the calls.
  list.texts.emplace_back(text ? text : "");
  list.count = std::int32_t(list.texts.size());
}

// The count follows the texts, so that a list filled again has the rows it shows.
void ListBoxClear(ListBox& list) {
  list.texts.clear();
  list.count = 0;
}

namespace {

bool InsideList(const ListBox& list, int px, int py) {
  return px > list.x && px < list.x + list.width && py > list.y && py < list.y + list.height;
}

// With a row height of H, an offset of H - 1 gives row 1 and an offset of H gives row 2. The clamp
// holds a point below the last row on that row, and gives 0 for an empty list.
std::int32_t RowAt(const ListBox& list, int py) {
  return std::clamp<std::int32_t>((py - list.y) / kListRowHeight + 1, 0, list.count);
}

}  // namespace

int ListBoxHover(ListBox& list, plat::WParam, plat::LParam lParam) {
  const int px = int(lParam & 0xFFFF), py = int((lParam >> 16) & 0xFFFF);
  // A point outside leaves hoverRow as it was, so the last row touched stays highlighted.
  if (InsideList(list, px, py)) list.hoverRow = RowAt(list, py);
  return 0;
}

int ListBoxClick(ListBox& list, plat::WParam, plat::LParam lParam) {
  const int px = int(lParam & 0xFFFF), py = int((lParam >> 16) & 0xFFFF);
  if (InsideList(list, px, py)) {
    list.selected = RowAt(list, py);
    list.visible = 0;
  }
  // The answer is 1 wherever the point lies; only a click inside changes the list.
  return 1;
}

Result ListBoxDraw(ListBox& list, plat::Surface* target) {
  if (list.visible != 1) return kResultOk;
  plat::Surface* to = TargetOf(list.display, target);
  if (!to) return kResultFail;
  // At least one row high, so that an empty list still shows a box.
  list.height = std::max(list.count * kListRowHeight, kListRowHeight);
  const int x = list.x, y = list.y, w = list.width, h = list.height;
  // The order makes the raised edge: white under everything, dark over the right and bottom lines,
  // then the face inside, which leaves white showing at the left and top.
  Fill(to, kListWhite, x - 1, y - 2, x + w + 1, y + h + 1);
  Fill(to, kListDark, x + w, y - 1, x + w + 1, y + h + 1);
  Fill(to, kListDark, x - 1, y + h, x + w, y + h + 1);
  Fill(to, kListFace, x, y - 1, x + w, y + h);
  // Rows count from 1, so the band ends at the row's lower edge: row 2 covers the 14 pixels above
  // y + 2 * kListRowHeight.
  if (list.hoverRow > 0)
    Fill(to, kListHighlight, x, y + kListRowHeight * list.hoverRow - 14, x + w, y + kListRowHeight * list.hoverRow);
  TextField& f = *list.field;
  Result result = kResultOk;
  for (std::size_t i = 0; i < list.texts.size(); ++i) {
    const int rowY = y + kListRowHeight * int(i);
    // selected counts from 1 and i from 0, so a selected value of 0 marks no row.
    if (long(i) == long(list.selected) - 1) {
      TextFieldSetPos(f, x + w - 10, rowY);
      TextFieldSetText(f, "*");
      result = TextFieldDraw(f, to);
    }
    // Position and text must both be set again here, since the mark may just have used the same
    // field.
    TextFieldSetPos(f, x + 10, rowY);
    TextFieldSetText(f, list.texts[i].c_str());
    result = TextFieldDraw(f, to);
  }
  return result;
}

void TextListInit(TextList& list, MenuDisplay* display, std::int32_t callerValue, int x, int y,
                  const char* const* texts, int capacity, int width) {
  list.display = display;
  list.callerValue = callerValue;
  list.x = x;
  list.y = y;
  // The array is kept by pointer, not copied, so it must outlive the list; changes to it show at
  // the next count.
  list.texts = texts;
  list.capacity = std::max(capacity, 0);
  list.width = width;
  list.selected = -1;
  list.visible = 0;
}

// Ends at the first null entry or at the capacity, whichever comes first, so a full array needs no
// null at its end.
int TextListCount(const TextList& list) {
  if (!list.texts) return 0;
  int n = 0;
  while (n < list.capacity && list.texts[n]) ++n;
  return n;
}

int TextListHover(TextList& list, plat::WParam, plat::LParam lParam) {
  const int px = int(lParam & 0xFFFF), py = int((lParam >> 16) & 0xFFFF);
  const int n = TextListCount(list);
  // Cleared first, so a move off the list drops the highlight, unlike in ListBoxHover.
  list.selected = -1;
  if (px > list.x && px < list.x + list.width && py > list.y && py < list.y + kListRowHeight * n + 2) {
    const int row = (py - list.y - 1) / kListRowHeight;
    // The box is 2 pixels taller than its rows: with 3 rows, its lowest pixel line gives row 3,
    // which is refused here.
    if (row >= 0 && row < n) list.selected = row;
  }
  return 0;
}

Result TextListDraw(TextList& list, plat::Surface* target) {
  if (!list.visible) return kResultOk;
  plat::Surface* to = TargetOf(list.display, target);
  if (!to) return kResultFail;
  const int n = TextListCount(list);
  // Two pixels more than the rows, for the border; an empty list still gets a box 14 high.
  const int h = std::max(kListRowHeight * n + 2, 14);
  const int x = list.x, y = list.y, w = list.width;
  Fill(to, kListWhite, x, y, x + w, y + h);
  // Inset by a pixel on each side, which leaves the white as a thin frame.
  Fill(to, kListFace, x + 1, y + 1, x + w - 1, y + h - 1);
  if (list.selected >= 0)
    Fill(to, kListHighlight, x + 1, y + kListRowHeight * list.selected + 1, x + w - 1,
         y + kListRowHeight * list.selected + 13);
  return kResultOk;
}
