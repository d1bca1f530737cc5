/*
 * Runs a drop-down list in a menu: a box showing the current text that opens into rows of items
 * below it. A single text field draws everything, moved and refilled for each row and then put
 * back on the box. Clicks open the list or choose a row, while scrolling and the wheel move
 * firstShown, which is clamped again before rows are drawn or chosen. The chosen index counts from
 * 1, with 0 also meaning the first item, whereas firstShown counts from 0. A click on the separate
 * area works only after DropListHover has marked it as hovered.
 */
#include "game/frontend/widgets/drop_list.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_display.h"

namespace {

// A list created without a sound manager has no sound either and stays silent.
void PlayDrop(DropList& list) {
  if (list.dropSound && list.soundManager) list.soundManager->PlaySoundAt(list.dropSound);
}

// The item of a 1-based index (0 also the first), or null outside the items.
const std::string* ItemAt(const DropList& list, int index) {
  // With three items, 0 and 1 both give the first, 3 gives the last and 4 gives null.
  const long i = index == 0 ? 0 : long(index) - 1;
  if (i < 0 || std::size_t(i) >= list.items.size()) return nullptr;
  return &list.items[std::size_t(i)];
}

// Drawing and clicking both measure rows with this, so a row is chosen where it is seen. It is one
// more than boxHeight: glyphs 12 high give a box of 16 and rows 17 apart.
int RowHeight(const DropList& list) { return list.field->glyphHeight + 5; }

// The cap keeps later int sums of rows and positions far from overflowing.
int ItemCount(const DropList& list) { return int(std::min<std::size_t>(list.items.size(), 1 << 20)); }

// The first item shown kept within the items: the rows are filled to the last item.
void ClampFirstShown(DropList& list) {
  // With ten items and four rows shown, firstShown may run from 0 to 6.
  const int last = std::max(ItemCount(list) - DropListShownRows(list), 0);
  list.firstShown = std::clamp(list.firstShown, 0, last);
}

// Opening brings the chosen item into view, the fewest rows away.
void ShowSelected(DropList& list) {
  // The 1-based choice becomes a 0-based position. With four rows, firstShown 0 and item 7 chosen,
  // the position is 6, so firstShown moves to 3 and the item appears on the last row.
  const int chosen = list.selected <= 0 ? 0 : list.selected - 1;
  const int rows = DropListShownRows(list);
  if (chosen < list.firstShown) list.firstShown = chosen;
  if (rows > 0 && chosen >= list.firstShown + rows) list.firstShown = chosen - rows + 1;
  ClampFirstShown(list);
}

}  // namespace

// The sound is given back through the manager, which therefore has to outlive the list.
DropList::~DropList() {
  if (dropSound && soundManager) soundManager->SoundDelete(dropSound);
}

// The display and the sound manager are kept as plain pointers and are not owned. The box height
// and width are worked out after the field exists, because they come from its glyph size.
std::unique_ptr<DropList> DropListCreate(MenuDisplay* display, SoundManager* sounds, const char* fontPath, int x,
                                         int y, int widthInGlyphs) {
  auto list = std::make_unique<DropList>();
  list->display = display;
  list->soundManager = sounds;
  list->x = x;
  list->y = y;
  list->field = TextFieldCreate(fontPath, display, sounds, kMenuGlyphWidth, kMenuGlyphHeight, kMenuSheetOffset);
  TextField& f = *list->field;
  TextFieldSetPos(f, x, y);
  TextFieldSetBoxColor(f, kDropListBoxColor);
  TextFieldSetBoxed(f, 1);
  TextFieldSetMaxChars(f, widthInGlyphs);
  TextFieldSetText(f, "");
  TextFieldStartTypeIn(f, 1, 1);
  list->boxHeight = f.glyphHeight + 4;
  list->width = f.glyphWidth * std::max(widthInGlyphs, 0);
  if (sounds) list->dropSound = sounds->SoundCreate("Drop");
  return list;
}

void DropListFree(std::unique_ptr<DropList> list) { list.reset(); }

void DropListAdd(DropList& list, const char* text) { list.items.emplace_back(text ? text : ""); }

// The choice and firstShown are left alone; firstShown is clamped again when the open list is next
// drawn. The box shows the blank text from the next draw on.
void DropListClear(DropList& list) {
  list.items.clear();
  list.current = " ";
}

// An index outside the items blanks the box and answers -1, but the earlier choice stays in
// selected.
int DropListSelect(DropList& list, int index) {
  const std::string* item = ItemAt(list, index);
  list.current = item ? *item : std::string(" ");
  TextFieldSetText(*list.field, list.current.c_str());
  if (!item) return -1;
  list.selected = index;
  return index;
}

void DropListGetText(const DropList& list, int index, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  const std::string* item = ItemAt(list, index);
  // Both branches yield a temporary string, which the reference keeps alive to the end of the
  // function.
  const std::string& text = item ? *item : std::string(" ");
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The answer counts from 0, while DropListSelect counts from 1: a match at 2 is selected with 3.
// Upper and lower case are treated alike.
int DropListFind(const DropList& list, const char* text) {
  if (!text) return -1;
  for (std::size_t i = 0; i < list.items.size(); ++i)
    if (strcasecmp(list.items[i].c_str(), text) == 0) return int(i);
  return -1;
}

void DropListSetArea(DropList& list, const plat::SurfaceRect& area) { list.area = area; }

int DropListHover(DropList& list, plat::WParam, plat::LParam lParam) {
  // The low 16 bits are x and the next 16 are y, both taken as unsigned: 0x00140010 is x 16, y 20.
  const int px = int(lParam & 0xFFFF), py = int((lParam >> 16) & 0xFFFF);
  const plat::SurfaceRect& a = list.area;
  list.hovered = px >= a.left && px < a.right && py >= a.top && py < a.bottom ? 1 : 0;
  return list.hovered;
}

void DropListSetPictures(DropList& list, const plat::SurfaceRect& openPicture,
                         const plat::SurfaceRect& closedPicture) {
  list.openPicture = openPicture;
  list.closedPicture = closedPicture;
}

Result DropListSetMarkerFrames(DropList& list, int x, int y, int width, int height, int frameCount) {
  const plat::SurfaceRect first = {x, y, x + width, y + height};
  // The count is raised to at least 1 before the conversion, since a negative one would become a
  // huge unsigned number.
  return TickerInit(list.marker, std::uint32_t(std::max(frameCount, 1)), 75, &first, 0);
}

Result DropListDraw(DropList& list) {
  TextField& f = *list.field;
  plat::Surface* back = list.display ? list.display->backBuffer : nullptr;
  Result result = TextFieldDraw(f, back);
  const int buttonX = list.x + list.width - f.glyphWidth - 4;
  const plat::SurfaceRect& picture = list.open ? list.openPicture : list.closedPicture;
  if (back && f.font && picture.width() > 0 && picture.height() > 0)
    result = SurfaceBltFast(back, buttonX, list.y + 1, f.font.get(), &picture);
  if (list.open) {
    // Has to come before the loop: it ensures firstShown plus the rows stays within the items,
    // which the row lookup relies on.
    ClampFirstShown(list);
    const int rows = DropListShownRows(list);
    for (int row = 1; row <= rows; ++row) {
      TextFieldSetPos(f, list.x, list.y + RowHeight(list) * row);
      TextFieldSetText(f, list.items[std::size_t(list.firstShown + row - 1)].c_str());
      result = TextFieldDraw(f, back);
    }
    // The marker on the chosen item's row, when that is among the rows shown.
    TickerAdvance(list.marker);
    // A 1-based choice less the 0-based firstShown gives a 1-based row: item 7 with firstShown 3
    // is on row 4.
    const int chosenRow = std::max(list.selected, 1) - list.firstShown;
    if (back && f.font && list.marker.count < list.marker.frames.size() && chosenRow >= 1 && chosenRow <= rows) {
      const plat::SurfaceRect& frame = list.marker.frames[list.marker.count];
      result = SurfaceBltFast(back, buttonX, list.y + RowHeight(list) * chosenRow + 1, f.font.get(), &frame);
    }
  }
  // The next draw begins by drawing the field where it stands, so it has to be back on the box
  // with the current text.
  TextFieldSetPos(f, list.x, list.y);
  TextFieldSetText(f, list.current.c_str());
  return result;
}

int DropListClick(DropList& list, plat::WParam, plat::LParam lParam) {
  const int px = int(lParam & 0xFFFF), py = int((lParam >> 16) & 0xFFFF);
  const bool acrossBox = px > list.x && px < list.x + list.width;
  const plat::SurfaceRect& a = list.area;
  const bool inArea = px > a.left && px < a.right && py > a.top && py < a.bottom;
  if ((acrossBox && py > list.y && py < list.y + list.boxHeight) || (inArea && list.hovered)) {
    list.open = !list.open;
    if (list.open) ShowSelected(list);
    // Set on opening and closing too, so it does not by itself mean that another item was chosen.
    list.changed = 1;
    PlayDrop(list);
    return 1;
  }
  ClampFirstShown(list);
  // The box takes up one row height and the rows follow: at y 100 with rows 17 apart and four
  // shown, the end is 185.
  const long end = long(list.y) + long(DropListShownRows(list) + 1) * RowHeight(list);
  if (list.open && acrossBox && py > list.y && py < end) {
    list.changed = 1;
    // Each row chooses the item shown on it; the strip between the box and row 1 counts
    // as row 1, as index 0 does.
    const int row = std::max((py - list.y) / RowHeight(list), 1);
    // A click at y 140 in that example is 40 down, so row 2; with firstShown 3 it selects index 5,
    // the item drawn on that row.
    DropListSelect(list, list.firstShown + row);
    list.open = 0;
    PlayDrop(list);
    return 1;
  }
  // A click elsewhere closes the list without a sound and answers 0, which tells the caller it was
  // not used here.
  list.changed = 0;
  list.open = 0;
  return 0;
}

void DropListSetVisibleRows(DropList& list, int rows) {
  // Zero or a negative number lifts the limit, and DropListShownRows then answers the full item
  // count.
  list.visibleRows = std::max(rows, 0);
  ClampFirstShown(list);
}

int DropListShownRows(const DropList& list) {
  const int count = ItemCount(list);
  return list.visibleRows > 0 ? std::min(list.visibleRows, count) : count;
}

void DropListScroll(DropList& list, int rows) {
  // The step is limited before it is added, so an extreme value cannot overflow the sum.
  list.firstShown += std::clamp(rows, -(1 << 20), 1 << 20);
  ClampFirstShown(list);
}

int DropListWheel(DropList& list, plat::WParam wParam, plat::LParam) {
  // A closed list, or one with nothing to scroll, answers 0 and leaves its position alone.
  if (!list.open || DropListShownRows(list) >= ItemCount(list)) return 0;
  // The high word is signed: 0xFF88 is -120, which gives -1 row and, with the sign turned below,
  // moves the list one item down.
  const int delta = int(std::int16_t((wParam >> 16) & 0xFFFF));
  // A notch is 120; a finer wheel's part notch still moves a row.
  int rows = delta / 120;
  if (rows == 0 && delta != 0) rows = delta > 0 ? 1 : -1;
  DropListScroll(list, -rows);
  return 1;
}
