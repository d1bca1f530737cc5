/*
 * Loads a button layout from text into a tree of panels and records, then hit-tests, draws and
 * slides that tree. The loader fills the panel list, an id table that points into the tree, and a
 * sprite table, and these are freed together. Mouse handling finds the record under a point,
 * changes its state bits and informs the panel's window by message. A state change marks both the
 * record and its root panel dirty, and the redraw pass uses those marks to ask the window for just
 * the drawing needed. Separately, a text file can be split into lines and shown line by line in a
 * text field.
 */
#include "game/frontend/controls/button_layout.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/frontend/menu/menu_display.h"
#include "game/frontend/menu/menu_screen.h"
#include "game/frontend/widgets/text_field.h"
#include "platform/system/files.h"

const std::uint32_t kMenuColorRgb[kMenuColors] = {
    0x000000, 0xFFFFFF, 0x97979F, 0x00BFBF, 0xBF00BF, 0xFFCF53, 0xFF8B00, 0xA6CAF0, 0xFF00FF, 0xFFFF63,
    0xFFBF1B, 0x00FFFF, 0xFFFF00, 0x00FFFF, 0x46C22F, 0x058C00, 0x46C22F, 0x058C00, 0x00007F,
};

ControlsScreenState::ControlsScreenState() = default;
ControlsScreenState::~ControlsScreenState() { FreeButtonLayout(this); }

LayoutPanel::~LayoutPanel() { surface.reset(); }

// Without a surface the RGB values themselves are stored, so the colours are filled in either way.
void LayoutMatchColors(ControlsScreenState* screen, plat::Surface* surface) {
  for (int i = 0; i < kMenuColors; ++i)
    screen->colors[i] = surface ? surface->PixelValueOf(kMenuColorRgb[i]) : kMenuColorRgb[i];
}

void LayoutCopyKeyed(plat::Surface* target, int x, int y, plat::Surface* source, plat::SurfaceRect rect) {
  if (!target || !source) return;
  // Left and top hold the wanted position, right and bottom the target's size as the limit for
  // clipping. The blit below reads both rectangles after the clipping.
  plat::SurfaceRect place{x, y, target->width(), target->height()};
  if (!ClipBlitRect(rect, place)) return;
  SurfaceBltFast(target, place.left, place.top, source, &rect);
}

namespace {

// Fills with a pixel value, repeated while still drawing; a lost surface is restored
// and the fill is not repeated.
void FillValue(plat::Surface* surface, const plat::SurfaceRect* rect, std::uint32_t value) {
  if (!surface) return;
  const Result r = plat::RetryWhileDrawing(
      [&] { return surface->Blt(rect, nullptr, nullptr, plat::kBltColorFill | plat::kBltWait, value); });
  if (r == plat::kSurfaceLost) surface->Restore();
}

// The fields of one line: decimal integers separated by blanks, commas, tabs and line
// ends. False when a field is no number or does not fit 32 bits.
bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

struct Fields {
  std::vector<std::string> words;
};

// A run of separators counts as one, so no empty word arises: "1,, 2" followed by a carriage
// return gives the two words "1" and "2".
Fields Split(const std::string& line) {
  Fields f;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !IsSeparator(line[i])) ++i;
    if (i > start) f.words.push_back(line.substr(start, i - start));
  }
  return f;
}

bool ToInt(const std::string& word, std::int32_t* out) {
  // strtoll does not reset errno on success, so an old error would otherwise make a good number
  // fail.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  // Refuses a word without digits, one with a tail such as "12a", and one that fits 64 bits but
  // not 32, such as 3000000000.
  if (end == word.c_str() || *end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  *out = std::int32_t(v);
  return true;
}

// Words beyond `count` are ignored. On failure the numbers before the bad word have already been
// written to `out`.
bool Numbers(const Fields& f, int count, std::int32_t* out) {
  if (int(f.words.size()) < count) return false;
  for (int i = 0; i < count; ++i)
    if (!ToInt(f.words[std::size_t(i)], &out[i])) return false;
  return true;
}

void Warn(const char* name, int line, const char* what) {
  ConsolePrintf("Warning: %s line %d: %s; the line was skipped.", name, line, what);
}

bool ValidSprite(std::int32_t n) { return n >= 0 && n < kLayoutIds; }

// Expects 16 numbers already checked by the loader. The rectangle holds just the size, while x and
// y place the record within its parent. The record starts dirty so that the first draw of its
// panel includes it.
void FillRecord(LayoutRecord* r, const std::int32_t* v) {
  r->parentId = v[0];
  r->id = v[1];
  r->tooltip = std::int16_t(v[2]);
  r->flags = std::uint32_t(v[3]);
  r->pairFlags = std::uint16_t(v[4]);
  // Fields 6 and 7 are read and not used.
  r->rect = {0, 0, v[7], v[8]};
  r->x = v[9];
  r->y = v[10];
  r->normalSprite = v[11];
  r->highlightSprite = v[12];
  r->disabledSprite = v[13];
  r->assignedSprite = v[14];
  r->labelSprite = v[15];
  r->state = kStateDirty;
}

// Sizes beyond any screen are damage, not layout.
constexpr std::int32_t kLargestRecord = 4096;

// Gives the panel its own drawing surface, or leaves it without one when there is no display, a
// side is below 1 or creation fails; LayoutDrawPanel copes with a missing surface.
void MakePanelSurface(ControlsScreenState* screen, LayoutPanel* panel) {
  if (!screen->display || panel->panelWidth < 1 || panel->panelHeight < 1) return;
  panel->surface = SurfaceCreateOffscreen(panel->panelWidth, panel->panelHeight, screen->display);
  if (!panel->surface) return;
  // The palette goes in before the transparent colour is matched, since on a palettized surface
  // the pixel value depends on it. Filling with the key colour then leaves undrawn parts
  // see-through when the panel is copied.
  if (screen->display->palette) panel->surface->SetPalette(screen->display->palette);
  panel->transparent = panel->surface->PixelValueOf(kMenuColorRgb[kColorTransparent]);
  panel->surface->SetColorKey({panel->transparent, panel->transparent});
  FillValue(panel->surface.get(), nullptr, panel->transparent);
}

}  // namespace

// Returns the number of records loaded; sprites are not counted. An earlier layout is not cleared
// first, so its ids stay taken and new lines for them are skipped. A damaged line costs just
// itself, but a wrong version in the header empties the whole layout.
int LoadButtonLayoutText(ControlsScreenState* screen, const char* text, std::size_t size, const char* name) {
  int loaded = 0, section = 1, number = 0;
  std::size_t at = 0;
  while (at < size) {
    std::size_t end = at;
    while (end < size && text[end] != '\n') ++end;
    std::string line(text + at, end - at);
    at = end + 1;
    ++number;
    if (line.size() > std::size_t(kLayoutLineMax)) {
      Warn(name, number, "longer than 1999 characters");
      continue;
    }
    const Fields f = Split(line);
    if (number == 1 && !f.words.empty() && f.words[0] == "VFG=") {
      std::int32_t version = 0;
      if (f.words.size() < 2 || !ToInt(f.words[1], &version) || version != 1) {
        ConsolePrintf("ERROR: %s is not a button layout of version 1: nothing was loaded.", name);
        FreeButtonLayout(screen);
        return 0;
      }
      continue;
    }
    if (!f.words.empty() && f.words[0] == "END") {
      // The first END moves from records to sprites, the second makes the section 3 and stops the
      // reading.
      if (++section > 2) break;
      continue;
    }
    // Lines that do not start with a digit, including blank, indented and negative ones, are
    // passed over without a warning.
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    if (section == 1) {
      std::int32_t v[16];
      if (!Numbers(f, 16, v)) {
        Warn(name, number, "a record needs 16 numbers");
        continue;
      }
      if (v[1] < 0 || v[1] >= kLayoutIds || v[0] < 0 || v[0] >= kLayoutIds) {
        Warn(name, number, "ids run from 0 to 599");
        continue;
      }
      if (v[7] < 0 || v[8] < 0 || v[7] > kLargestRecord || v[8] > kLargestRecord) {
        Warn(name, number, "sizes run from 0 to 4096");
        continue;
      }
      if (!ValidSprite(v[11]) || !ValidSprite(v[12]) || !ValidSprite(v[13]) || !ValidSprite(v[14]) ||
          !ValidSprite(v[15])) {
        Warn(name, number, "sprites run from 0 to 599");
        continue;
      }
      if (screen->ids[std::size_t(v[1])]) continue;  // the first record of an id holds
      // Parent 0 means a panel, the root of a tree. The list holds the panel, while the id table
      // keeps a plain pointer for finding parents and duplicates.
      if (v[0] == 0) {
        if (!screen->panels) screen->panels = std::make_unique<NodeList>();
        auto* panel = new LayoutPanel;
        FillRecord(panel, v);
        panel->window = screen->window;
        panel->display = screen->display;
        panel->screen = screen;
        panel->panelWidth = v[7];
        panel->panelHeight = v[8];
        // The home position is kept apart from x and y because LayoutSlide moves those and needs a
        // fixed place to return to.
        panel->homeX = v[9];
        panel->homeY = v[10];
        MakePanelSurface(screen, panel);
        ListPushBack(screen->panels.get(), panel);
        screen->ids[std::size_t(v[1])] = panel;
      } else {
        // The parent may be a panel or another record, which allows nesting, but its line must
        // already have been accepted. A parent skipped as damaged therefore costs its children
        // too.
        LayoutRecord* parent = screen->ids[std::size_t(v[0])];
        if (!parent) {
          Warn(name, number, "its parent does not come before it");
          continue;
        }
        if (!NodeChildren(parent) && !NodeCreateChildren(parent)) continue;
        auto* record = new LayoutRecord;
        FillRecord(record, v);
        ListPushBack(NodeChildren(parent), record);
        screen->ids[std::size_t(v[1])] = record;
      }
      ++loaded;
    } else {
      std::int32_t v[8];
      if (!Numbers(f, 8, v)) {
        Warn(name, number, "a sprite needs 8 numbers");
        continue;
      }
      // Sprite 0 is dropped quietly, so entry 0 keeps its cleared value, and a record may name 0
      // because ValidSprite accepts it.
      if (v[1] == 0) continue;
      if (v[1] < 0 || v[1] >= kLayoutIds) {
        Warn(name, number, "sprite indexes run from 1 to 599");
        continue;
      }
      if (v[0] < 2 || v[0] > 5) {
        Warn(name, number, "surface numbers run from 2 to 5");
        continue;
      }
      // Numbers 2 to 5 are left, top, right and bottom. Equal edges pass, so a sprite may have no
      // width or height.
      if (v[4] < v[2] || v[5] < v[3]) {
        Warn(name, number, "a sprite's right and bottom lie before its left and top");
        continue;
      }
      // Unlike records, where the first line of an id holds, a later line for the same sprite
      // replaces the earlier one.
      LayoutSprite& s = screen->sprites[std::size_t(v[1])];
      s = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    }
  }
  return loaded;
}

// 0 can mean an unreadable or empty file, a wrong version, or a layout in which no record was
// accepted.
int LoadButtonLayout(ControlsScreenState* screen, const char* name) {
  std::size_t size = 0;
  std::unique_ptr<char[]> text = ReadWholeFile(name, &size);
  if (!text) return 0;
  return LoadButtonLayoutText(screen, text.get(), size, name);
}

// The id table has to be cleared along with the panels, as its pointers lead into the tree they
// hold.
void FreeButtonLayout(ControlsScreenState* screen) {
  screen->panels.reset();
  screen->ids.fill(nullptr);
  screen->sprites.fill(LayoutSprite{});
}

// Compares ids at leaves: a record with children is searched but its own id is not tested.
// `thisLevelOnly` leaves out the siblings of `first`, while the children below it are still
// searched in full.
LayoutRecord* LayoutFindById(LayoutRecord* first, int id, int thisLevelOnly) {
  for (TreeNode* n = first; n; n = thisLevelOnly ? nullptr : n->next) {
    auto* r = static_cast<LayoutRecord*>(n);
    if (NodeChildren(r) && ListFirst(NodeChildren(r))) {
      if (LayoutRecord* found = LayoutFindById(static_cast<LayoutRecord*>(ListFirst(NodeChildren(r))), id, 0))
        return found;
    } else if (r->id == id) {
      return r;
    }
  }
  return nullptr;
}

LayoutPanel* LayoutFindPanelOf(LayoutPanel* first, int id) {
  for (TreeNode* n = first; n; n = n->next)
    if (LayoutFindById(static_cast<LayoutPanel*>(n), id, 1)) return static_cast<LayoutPanel*>(n);
  return nullptr;
}

// Compares the panels' own ids, which LayoutFindById passes over once a panel has children.
LayoutPanel* LayoutFindPanel(LayoutPanel* first, int id) {
  for (TreeNode* n = first; n; n = n->next)
    if (static_cast<LayoutPanel*>(n)->id == id) return static_cast<LayoutPanel*>(n);
  return nullptr;
}

LayoutPanel* LayoutFirstPanel(const ControlsScreenState* screen) {
  return screen->panels ? static_cast<LayoutPanel*>(ListFirst(screen->panels.get())) : nullptr;
}

// The cast to a panel rests on the loader's rule that a record without a parent is created as a
// LayoutPanel.
LayoutPanel* LayoutPanelOf(LayoutRecord* record) {
  return record ? static_cast<LayoutPanel*>(static_cast<LayoutRecord*>(NodeRoot(record))) : nullptr;
}

// Takes the point in the parent's coordinates and hands it on relative to each record. With a
// panel at x 100 and a button at x 20, 30 wide, the point 125 becomes 25, then 5, and hits; 150
// becomes 30 and misses. Where siblings overlap the earlier one wins. A record with children is
// not itself returned: if none of them is hit, the search goes on to its next sibling.
LayoutRecord* LayoutHitTest(LayoutPanel* panel, LayoutRecord* first, int x, int y, int thisLevelOnly) {
  for (TreeNode* n = first; n; n = thisLevelOnly ? nullptr : n->next) {
    auto* r = static_cast<LayoutRecord*>(n);
    const int rx = x - r->x, ry = y - r->y;
    if (rx < 0 || ry < 0 || rx >= r->width() || ry >= r->height()) continue;
    TreeNode* child = NodeChildren(r) ? ListFirst(NodeChildren(r)) : nullptr;
    if (!child) return r;
    if (LayoutRecord* hit = LayoutHitTest(panel, static_cast<LayoutRecord*>(child), rx, ry, 0)) return hit;
  }
  return nullptr;
}

// Sums the positions of the ancestors but leaves out the root, giving an offset within the panel's
// surface. For a record in a group at 10 in a panel at 100 the result is 10, not 110.
void LayoutParentOffset(const LayoutRecord* record, int* x, int* y) {
  *x = *y = 0;
  for (const TreeNode* n = NodeParent(record); n && NodeParent(n); n = NodeParent(n)) {
    *x += static_cast<const LayoutRecord*>(n)->x;
    *y += static_cast<const LayoutRecord*>(n)->y;
  }
}

// Both marks are needed: LayoutRedrawPanels passes over a panel without kStatePanelDirty, and
// DrawDirty passes over a leaf without kStateDirty.
void LayoutMarkDirty(LayoutRecord* record) {
  if (!record) return;
  record->state |= kStateDirty;
  static_cast<LayoutRecord*>(NodeRoot(record))->state |= kStatePanelDirty;
}

namespace {

// Sending returns after the window has handled the message, whereas Post queues it for later. Both
// carry the record's address, so a posted record must still exist when its message is handled.
void Send(LayoutPanel* panel, std::uint32_t message, plat::WParam w, LayoutRecord* r) {
  plat::SendWindowMessage(panel->window, message, w, plat::LParam(reinterpret_cast<std::uintptr_t>(r)));
}
void Post(LayoutPanel* panel, std::uint32_t message, plat::WParam w, LayoutRecord* r) {
  plat::PostWindowMessage(panel->window, message, w, plat::LParam(reinterpret_cast<std::uintptr_t>(r)));
}
void SetState(LayoutRecord* r, std::uint32_t bit, bool on) {
  if (on)
    r->state |= bit;
  else
    r->state &= ~bit;
  LayoutMarkDirty(r);
}

}  // namespace

// Goes through the panels in list order until an enabled record is hit; a disabled one lets the
// point through to later panels. The press message goes out for any such hit, but the record is
// held as pressedItem just in panels with a behaviour flag.
LayoutRecord* LayoutPress(LayoutPanel* first, int x, int y) {
  for (TreeNode* n = first; n; n = n->next) {
    auto* panel = static_cast<LayoutPanel*>(n);
    if (!panel->enabled()) continue;
    LayoutRecord* hit = LayoutHitTest(panel, panel, x, y, 1);
    if (!hit || !hit->enabled()) continue;
    Send(panel, kMsgModalResult1, kLayoutPress, hit);
    if (panel->flags & kLayoutBehaviourMask) {
      if (panel->pressedItem && panel->pressedItem != hit) SetState(panel->pressedItem, kStatePressed, false);
      panel->pressedItem = hit;
      SetState(hit, kStatePressed, true);
    }
    return hit;
  }
  return nullptr;
}

LayoutRecord* LayoutTrack(LayoutPanel* first, int x, int y) {
  for (TreeNode* n = first; n; n = n->next) {
    auto* panel = static_cast<LayoutPanel*>(n);
    if (!panel->enabled()) continue;
    LayoutRecord* hit = LayoutHitTest(panel, panel, x, y, 1);
    // The held item stays held while its pressed look follows the mouse: the bit goes off when the
    // point leaves the item and on again when it returns. SetState is called on a change alone,
    // which avoids needless redrawing.
    if (LayoutRecord* item = panel->pressedItem) {
      const bool shown = (item->state & kStatePressed) != 0;
      if (hit != item && shown) SetState(item, kStatePressed, false);
      if (hit == item && item->enabled() && !shown) SetState(item, kStatePressed, true);
    }
    if (hit && hit->enabled()) return hit;
  }
  return nullptr;
}

LayoutRecord* LayoutRelease(LayoutPanel* first, int x, int y) {
  bool clicked = false;
  for (TreeNode* n = first; n; n = n->next) {
    auto* panel = static_cast<LayoutPanel*>(n);
    if (!panel->enabled()) continue;
    LayoutRecord* hit = LayoutHitTest(panel, panel, x, y, 1);
    if ((panel->flags & kLayoutBehaviourMask) && panel->pressedItem) {
      LayoutRecord* item = panel->pressedItem;
      // A click needs the release on the same record that was pressed, still enabled. Releasing
      // elsewhere just lets go of the item below.
      if (hit == item && item->enabled()) {
        Post(panel, kMsgModalResult1, kLayoutActivate, item);
        clicked = true;
      }
      panel->pressedItem = nullptr;
      SetState(item, kStatePressed, false);
    }
    if (!hit || !hit->enabled()) continue;
    // This is sent, so the window handles it before the activation that was posted above.
    Send(panel, kMsgModalResult1, kLayoutRelease, hit);
    // Selection changes after a click, not after a mere release over a record. The old selection
    // is cleared first, so one record at most stays selected.
    if ((panel->flags & kLayoutSingleSelection) && clicked) {
      if (panel->selectedItem && panel->selectedItem != hit) SetState(panel->selectedItem, kStateSelected, false);
      panel->selectedItem = hit;
      SetState(hit, kStateSelected, true);
      Post(panel, kMsgModalResult2, kLayoutNotice, hit);
    }
    if ((panel->flags & kLayoutAssignMask) && clicked) Post(panel, kMsgModalResult3, kLayoutNotice, hit);
    return hit;
  }
  return nullptr;
}

namespace {

// Draws dirty leaves in list order; a container's own dirty bit is neither tested nor cleared. The
// message is sent, not posted, so the drawing request has been handled before the bit goes off.
void DrawDirty(LayoutPanel* panel, TreeNode* first) {
  for (TreeNode* n = first; n; n = n->next) {
    auto* r = static_cast<LayoutRecord*>(n);
    if (NodeChildren(r) && ListFirst(NodeChildren(r))) {
      DrawDirty(panel, ListFirst(NodeChildren(r)));
    } else if (r->state & kStateDirty) {
      Send(panel, kMsgModalResult1, kLayoutDraw, r);
      r->state &= ~kStateDirty;
    }
  }
}

}  // namespace

void LayoutDrawPanel(LayoutPanel* panel, plat::Surface* target) {
  if (!panel || !panel->enabled()) return;
  ControlsScreenState* screen = panel->screen;
  plat::Surface* surface = panel->surface.get();
  // These three panels show a page for the current device, and the background is rebuilt when that
  // device differs from the one last shown. The fill wipes the records drawn before, and of these
  // just the dirty ones are drawn again below.
  if (surface && screen && (panel->id == kPanelKeys || panel->id == kPanelMouse || panel->id == kPanelJoystick) &&
      screen->pageShown != screen->currentDevice) {
    FillValue(surface, nullptr, panel->transparent);
    const plat::SurfaceRect black{57, 7, 450, 115};
    FillValue(surface, &black, screen->colors[0]);
    if (plat::Surface* page = screen->surfaces[4])
      LayoutCopyKeyed(surface, 0, 0, page, {0, 0, page->width(), page->height()});
    screen->pageShown = screen->currentDevice;
  }
  if (surface && panel->id == kPanelTop) FillValue(surface, nullptr, panel->transparent);
  if (NodeChildren(panel)) DrawDirty(panel, ListFirst(NodeChildren(panel)));
  // Uses the panel's current position, so a sliding panel appears where LayoutSlide has put it.
  // The key colour leaves the target visible around the drawn parts.
  if (surface) LayoutCopyKeyed(target, panel->x, panel->y, surface, {0, 0, surface->width(), surface->height()});
}

// Works in two passes: the background is restored under the dirty panels first, then they are
// drawn. In a single pass the background of a later panel could erase an overlapping one already
// drawn.
bool LayoutRedrawPanels(ControlsScreenState* screen, plat::Surface* composed, plat::Surface* clean) {
  bool drawn = false;
  for (TreeNode* n = LayoutFirstPanel(screen); n; n = n->next) {
    auto* panel = static_cast<LayoutPanel*>(n);
    if (!panel->enabled() || !(panel->state & kStatePanelDirty) || panel->id == kPanelTop || !clean) continue;
    plat::SurfaceRect home{panel->homeX, panel->homeY, panel->homeX + panel->panelWidth,
                           panel->homeY + panel->panelHeight};
    plat::SurfaceRect place{home.left, home.top, composed ? composed->width() : 0, composed ? composed->height() : 0};
    if (composed && ClipBlitRect(home, place)) {
      plat::RetryWhileDrawing([&] { return composed->BltFast(place.left, place.top, clean, &home, plat::kBltWait); });
    }
  }
  for (TreeNode* n = LayoutFirstPanel(screen); n; n = n->next) {
    auto* panel = static_cast<LayoutPanel*>(n);
    if (!(panel->state & kStatePanelDirty)) continue;
    LayoutDrawPanel(panel, composed);
    // Cleared for a disabled panel too, although LayoutDrawPanel skipped it, so a panel enabled
    // later has to be marked dirty again to appear.
    panel->state &= ~kStatePanelDirty;
    drawn |= panel->enabled();
  }
  return drawn;
}

void LayoutSetSlideSteps(LayoutPanel* panel, int steps) { panel->slideSteps = steps < 1 ? 1 : steps; }

// Moves the panel one step per call and answers 1 on arrival, 0 while under way or for an unknown
// direction. Directions 1 to 4 are up, down, left and right. `from` serves to work out the
// distance; the caller has to place the panel at the start.
int LayoutSlide(LayoutPanel* panel, int direction, int towardHome) {
  int* coordinate = nullptr;
  int from = 0, to = 0;
  switch (direction) {
    case 1:
      coordinate = &panel->y, from = towardHome ? 479 : panel->homeY, to = towardHome ? panel->homeY : -panel->panelHeight;
      break;
    case 2:
      coordinate = &panel->y, from = towardHome ? -panel->panelHeight : panel->homeY, to = towardHome ? panel->homeY : 479;
      break;
    case 3:
      coordinate = &panel->x, from = towardHome ? 639 : panel->homeX, to = towardHome ? panel->homeX : -panel->panelWidth;
      break;
    case 4:
      coordinate = &panel->x, from = towardHome ? -panel->panelWidth : panel->homeX, to = towardHome ? panel->homeX : 639;
      break;
    default:
      return 0;
  }
  const int steps = panel->slideSteps < 1 ? 1 : panel->slideSteps;
  const long long distance = std::llabs(static_cast<long long>(to) - from);
  // The division rounds down, so an extra call may be needed. From 639 to 34 in 10 steps the step
  // is 605 / 10 = 60; ten calls reach 39, and the eleventh would pass 34 and is set to it.
  const int step = int(distance / steps);
  const bool decreasing = direction == 1 || direction == 3;
  long long next = static_cast<long long>(*coordinate) + (decreasing ? -step : step);
  if (decreasing ? next <= to : next >= to) {
    *coordinate = to;
    return 1;
  }
  *coordinate = int(next);
  return 0;
}

// An empty file gives null just like a missing one. The added zero byte lets the text be used as a
// C string and is not counted in `size`.
std::unique_ptr<char[]> ReadWholeFile(const char* name, std::size_t* size) {
  *size = 0;
  if (!name) return nullptr;
  std::vector<std::uint8_t> bytes;
  const char* path = ResolveDataPath(name);
  if (!path || !plat::ReadWholeFile(path, bytes) || bytes.empty()) return nullptr;
  auto buffer = std::make_unique<char[]>(bytes.size() + 1);
  std::memcpy(buffer.get(), bytes.data(), bytes.size());
  buffer[bytes.size()] = 0;
  *size = bytes.size();
  return buffer;
}

// Takes over the text and cuts it in place, replacing each carriage return by a zero. A last line
// without one is not counted: "AB", carriage return, line feed, "CD" gives a count of 1.
int TextLineTableFromText(TextLineTable* table, std::unique_ptr<char[]> text, std::size_t size) {
  table->current = -1;
  table->count = 0;
  table->offsets.reset();
  table->text = std::move(text);
  if (!table->text) return 0;
  std::int32_t count = 0;
  for (std::size_t i = 0; i < size; ++i) count += table->text[i] == '\r';
  table->offsets = std::make_unique<std::uint32_t[]>(std::size_t(count) + 2);
  table->offsets[0] = 0;
  int line = 0;
  for (std::size_t i = 0; i < size; ++i)
    if (table->text[i] == '\r') {
      table->text[i] = 0;
      // The next line starts two characters on, past the line feed. At the end of the text the
      // offset is held at `size`, where ReadWholeFile has put its zero byte.
      table->offsets[std::size_t(++line)] = std::uint32_t(i + 2 <= size ? i + 2 : size);
    }
  table->count = count;
  return count;
}

int TextLineTableLoad(TextLineTable* table, const char* name) {
  std::size_t size = 0;
  std::unique_ptr<char[]> text = ReadWholeFile(name, &size);
  return TextLineTableFromText(table, std::move(text), size);
}

// The pointer leads into the table's own text and lasts until the table is loaded again or
// destroyed.
const char* TextLineTableLine(const TextLineTable* table, int n) {
  if (n < 0 || n >= table->count || !table->text || !table->offsets) return nullptr;
  return table->text.get() + table->offsets[std::size_t(n)];
}

// Without such a line or without a field nothing is drawn and `current` keeps its old value.
void TextLineTableShow(TextLineTable* table, int n, plat::Surface* target) {
  const char* line = TextLineTableLine(table, n);
  if (!line || !table->field) return;
  table->current = n;
  TextFieldSetPos(*table->field, table->x, table->y);
  TextFieldSetText(*table->field, line);
  TextFieldDraw(*table->field, target);
}
