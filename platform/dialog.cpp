/*
 * Runs modal dialogs made of buttons and list boxes, drawn in software into a frame that is
 * presented to a window. DialogRun lays the template out in pixels, sends the init message and
 * then loops, pumping messages and redrawing until the dialog has ended. DialogWindowProc turns
 * keys and mouse events into changes of focus, selection and scroll position, and reports presses
 * and selections to the dialog's procedure as commands. That procedure calls DialogEnd to stop the
 * loop and may use the ListBox functions, which find a list by its control id. Without a display
 * the default button is pressed instead.
 */
#include "platform/dialog.h"

#include <algorithm>

#include "platform/bitmap_font.h"
#include "platform/keys.h"
#include "platform/system.h"

namespace plat {
namespace {

// Drawing scale: every font pixel is a 2 x 2 square. One dialog unit is a quarter
// of the character cell's width across and an eighth of its height down.
constexpr int kScale = 2;
// Multiplies before dividing, so just the final result is rounded down and not the size of a
// single unit.
int UnitsX(int units) { return units * kFontCellWidth * kScale / 4; }
int UnitsY(int units) { return units * kFontCellHeight * kScale / 8; }

constexpr int kItemHeight = kFontCellHeight * kScale;
constexpr int kScrollBarWidth = 16;

constexpr std::uint32_t kFace = 0xC0C0C0;
constexpr std::uint32_t kLight = 0xFFFFFF;
constexpr std::uint32_t kShadow = 0x808080;
constexpr std::uint32_t kDark = 0x000000;
constexpr std::uint32_t kText = 0x000000;
constexpr std::uint32_t kField = 0xFFFFFF;
constexpr std::uint32_t kHighlight = 0x000080;
constexpr std::uint32_t kHighlightText = 0xFFFFFF;

// Shared by all dialogs and read by DialogRun: one hook forces the window path without a display,
// the other is called after the first drawing.
DialogTestHooks s_hooks;

// One control with its state. items and data run in parallel, data[i] belonging to items[i], so
// whatever adds an item has to add to both. A selection of -1 means none.
struct Control {
  DialogControl desc;
  int x = 0, y = 0, w = 0, h = 0;  // pixels
  std::vector<std::string> items;
  std::vector<std::uintptr_t> data;
  int selection = -1;
  int top = 0;  // first visible item
};

}  // namespace

// The state of one running dialog, which lives on DialogRun's stack and so must not be used after
// it returns. focus and pressed are positions in controls, not ids. window stays null and frame
// empty when nothing is shown.
struct Dialog {
  DialogProc proc = nullptr;
  std::vector<Control> controls;
  int width = 0, height = 0;
  int focus = 0;
  int pressed = -1;  // the button held down by the mouse
  bool ended = false;
  std::intptr_t answer = 0;
  Window* window = nullptr;
  std::vector<std::uint32_t> frame;
};

namespace {

// Whatever is not a list box counts as a button: it is drawn as one, takes the focus and can be
// pressed.
bool IsButton(const Control& c) { return c.desc.kind != DialogControlKind::kListBox; }
bool IsList(const Control& c) { return c.desc.kind == DialogControlKind::kListBox; }

// Gives the first control with the id. The pointer stays good for the whole run, because controls
// are added only in Layout. Accepting a null dialog here spares the ListBox functions a test of
// their own.
Control* Find(Dialog* d, int id) {
  if (!d) return nullptr;
  for (Control& c : d->controls)
    if (c.desc.id == id) return &c;
  return nullptr;
}

Control* FindList(Dialog* d, int id) {
  Control* c = Find(d, id);
  return c && IsList(*c) ? c : nullptr;
}

// The 4 pixels are the two-pixel edges at top and bottom. At least one row is reported even for a
// very low list, so paging and scrolling have a row to count with.
int VisibleItems(const Control& c) { return std::max(1, (c.h - 4) / kItemHeight); }

// Scrolls no further than needed to show the selection. With 5 visible rows, top 0 and selection
// 7, top becomes 3 and rows 3 to 7 show. The clamp then leaves no blank rows below the last item
// when there are enough items to fill the list.
void KeepVisible(Control& c) {
  int visible = VisibleItems(c);
  int maxTop = std::max(0, int(c.items.size()) - visible);
  if (c.selection >= 0) {
    if (c.selection < c.top) c.top = c.selection;
    if (c.selection >= c.top + visible) c.top = c.selection - visible + 1;
  }
  c.top = std::clamp(c.top, 0, maxTop);
}

// Packs the id into the low word and the notification into the high word. The procedure runs
// before Send returns, so it may already have ended the dialog or changed a list.
void Send(Dialog* d, int id, std::uint32_t notification) {
  d->proc(d, kMsgCommand, WParam(std::uint32_t(id) & 0xFFFF) | (WParam(notification) << 16), 0);
}

void Press(Dialog* d, int id) { Send(d, id, 0); }

int DefaultButton(const Dialog* d) {
  for (const Control& c : d->controls)
    if (c.desc.kind == DialogControlKind::kDefaultButton) return c.desc.id;
  return kDialogOk;
}

// --- Drawing ----------------------------------------------------------------------

void Fill(Dialog* d, int x, int y, int w, int h, std::uint32_t colour) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, d->width), y1 = std::min(y + h, d->height);
  for (int py = y0; py < y1; ++py)
    std::fill(d->frame.begin() + std::ptrdiff_t(py) * d->width + x0,
              d->frame.begin() + std::ptrdiff_t(py) * d->width + x1, colour);
}

// A two-pixel 3D edge: raised (light top-left) or sunken (dark top-left).
void Edge(Dialog* d, int x, int y, int w, int h, bool raised) {
  std::uint32_t outerTl = raised ? kLight : kShadow, outerBr = raised ? kDark : kLight;
  std::uint32_t innerTl = raised ? kFace : kDark, innerBr = raised ? kShadow : kFace;
  // The order settles the corners: bottom and right are drawn last, so the top-right and
  // bottom-left pixels take their colour.
  Fill(d, x, y, w, 1, outerTl);
  Fill(d, x, y, 1, h, outerTl);
  Fill(d, x, y + h - 1, w, 1, outerBr);
  Fill(d, x + w - 1, y, 1, h, outerBr);
  Fill(d, x + 1, y + 1, w - 2, 1, innerTl);
  Fill(d, x + 1, y + 1, 1, h - 2, innerTl);
  Fill(d, x + 1, y + h - 2, w - 2, 1, innerBr);
  Fill(d, x + w - 2, y + 1, 1, h - 2, innerBr);
}

void DottedFrame(Dialog* d, int x, int y, int w, int h) {
  for (int i = 0; i < w; i += 2) {
    Fill(d, x + i, y, 1, 1, kDark);
    Fill(d, x + i, y + h - 1, 1, 1, kDark);
  }
  for (int i = 0; i < h; i += 2) {
    Fill(d, x, y + i, 1, 1, kDark);
    Fill(d, x + w - 1, y + i, 1, 1, kDark);
  }
}

void Text(Dialog* d, int x, int y, const std::string& text, std::uint32_t colour, int cx0, int cy0, int cx1,
          int cy1) {
  FontDrawText(d->frame.data(), d->width, d->height, x, y, text, kScale, colour, cx0, cy0, cx1, cy1);
}

void DrawButton(Dialog* d, const Control& c, bool focused) {
  int x = c.x, y = c.y, w = c.w, h = c.h;
  bool isDefault = c.desc.kind == DialogControlKind::kDefaultButton || focused;
  if (isDefault) {
    Fill(d, x, y, w, 1, kDark);
    Fill(d, x, y + h - 1, w, 1, kDark);
    Fill(d, x, y, 1, h, kDark);
    Fill(d, x + w - 1, y, 1, h, kDark);
    // The black border uses up one pixel on each side, and the face and edge are drawn inside it.
    x += 1, y += 1, w -= 2, h -= 2;
  }
  // Comparing addresses works because Draw passes a reference into d->controls and not a copy.
  bool down = d->pressed >= 0 && &d->controls[std::size_t(d->pressed)] == &c;
  Fill(d, x, y, w, h, kFace);
  if (down) {
    Fill(d, x, y, w, 1, kShadow);
    Fill(d, x, y, 1, h, kShadow);
    Fill(d, x, y + h - 1, w, 1, kShadow);
    Fill(d, x + w - 1, y, 1, h, kShadow);
  } else {
    Edge(d, x, y, w, h, true);
  }
  // A held button moves its text one pixel right and down, to look pushed in.
  int shift = down ? 1 : 0;
  int tx = x + (w - FontTextWidth(c.desc.text, kScale)) / 2 + kScale / 2 + shift;
  int ty = y + (h - kFontGlyphHeight * kScale) / 2 + shift;
  Text(d, tx, ty, c.desc.text, kText, x + 2, y + 2, x + w - 2, y + h - 2);
  if (focused) DottedFrame(d, x + 4, y + 4, w - 8, h - 8);
}

void DrawList(Dialog* d, const Control& c, bool focused) {
  Fill(d, c.x, c.y, c.w, c.h, kField);
  Edge(d, c.x, c.y, c.w, c.h, false);
  const int visible = VisibleItems(c);
  const bool scrolls = int(c.items.size()) > visible;
  const int innerX = c.x + 2, innerY = c.y + 2;
  // The scroll bar takes its width from the rows only when there are more items than fit.
  const int innerW = c.w - 4 - (scrolls ? kScrollBarWidth : 0);
  for (int i = 0; i < visible && c.top + i < int(c.items.size()); ++i) {
    int item = c.top + i;
    int iy = innerY + i * kItemHeight;
    bool selected = item == c.selection;
    if (selected) Fill(d, innerX, iy, innerW, kItemHeight, kHighlight);
    Text(d, innerX + 3, iy + (kItemHeight - kFontGlyphHeight * kScale) / 2 + 1, c.items[std::size_t(item)],
         selected ? kHighlightText : kText, innerX, innerY, innerX + innerW, c.y + c.h - 2);
    if (selected && focused) DottedFrame(d, innerX, iy, innerW, kItemHeight);
  }
  if (scrolls) {
    // The track and a thumb sized by the visible share of the items.
    int sx = c.x + c.w - 2 - kScrollBarWidth, sh = c.h - 4;
    Fill(d, sx, innerY, kScrollBarWidth, sh, 0xE0E0E0);
    int count = int(c.items.size());
    // With a track of 100 pixels, 5 visible rows and 20 items the thumb is 25 high. At the last
    // top, 15, it starts 75 * 15 / 15 = 75 down and ends flush with the track. The minimum of 12
    // keeps it visible in long lists.
    int thumbH = std::max(12, sh * visible / count);
    int thumbY = innerY + (sh - thumbH) * c.top / std::max(1, count - visible);
    Fill(d, sx, thumbY, kScrollBarWidth, thumbH, kFace);
    Edge(d, sx, thumbY, kScrollBarWidth, thumbH, true);
  } else if (focused && c.selection < 0) {
    // With nothing selected, the place of the first row is outlined so that the focus can still be
    // seen.
    DottedFrame(d, innerX, innerY, innerW, kItemHeight);
  }
}

// Redraws everything on each call, so state changes need no invalidation: the loop in DialogRun
// shows them on its next pass.
void Draw(Dialog* d) {
  std::fill(d->frame.begin(), d->frame.end(), kFace);
  for (std::size_t i = 0; i < d->controls.size(); ++i) {
    const Control& c = d->controls[i];
    bool focused = int(i) == d->focus;
    if (IsList(c))
      DrawList(d, c, focused);
    else
      DrawButton(d, c, focused);
  }
  WindowPresent(d->window, d->frame.data(), d->width, d->height, d->width * 4, PixelFormat::kXrgb8888);
}

// --- Input ------------------------------------------------------------------------

void MoveSelection(Dialog* d, Control& c, int to) {
  if (c.items.empty()) return;
  to = std::clamp(to, 0, int(c.items.size()) - 1);
  // No change, no notification: pressing Down on the last item is clamped back to it and ends
  // here.
  if (to == c.selection) return;
  c.selection = to;
  KeepVisible(c);
  Send(d, c.desc.id, kListBoxSelectionChanged);
}

void MoveFocus(Dialog* d, int step) {
  int n = int(d->controls.size());
  // The remainder of a negative number is negative in C++, hence the added n. Going back from
  // control 0 of 3 gives -1, then 2.
  if (n) d->focus = ((d->focus + step) % n + n) % n;
}

// The first switch holds the keys that work for the dialog as a whole, the second those of a
// focused list box.
void KeyDown(Dialog* d, WParam key) {
  Control* focused = d->focus < int(d->controls.size()) ? &d->controls[std::size_t(d->focus)] : nullptr;
  switch (key) {
    case kKeyTab: MoveFocus(d, KeyIsDown(kKeyShift) ? -1 : 1); return;
    // A focused button wins over the default one; from a list box Return presses the default
    // button.
    case kKeyReturn: Press(d, focused && IsButton(*focused) ? focused->desc.id : DefaultButton(d)); return;
    case kKeyEscape:
      if (Find(d, kDialogCancel)) Press(d, kDialogCancel);
      return;
    case kKeySpace:
      if (focused && IsButton(*focused)) Press(d, focused->desc.id);
      return;
    default: break;
  }
  if (!focused || !IsList(*focused)) return;
  Control& c = *focused;
  const int page = VisibleItems(c);
  const int at = c.selection;
  switch (key) {
    case kKeyUp: MoveSelection(d, c, at < 0 ? 0 : at - 1); break;
    case kKeyDown: MoveSelection(d, c, at + 1); break;
    case kKeyHome: MoveSelection(d, c, 0); break;
    case kKeyEnd: MoveSelection(d, c, int(c.items.size()) - 1); break;
    // Paging keeps one row in common: with 5 visible rows, item 10 goes to 6 here and to 14 with
    // Page Down. Results outside the list are clamped by MoveSelection.
    case kKeyPageUp: MoveSelection(d, c, at - page + 1); break;
    case kKeyPageDown: MoveSelection(d, c, at < 0 ? page - 1 : at + page - 1); break;
    default: break;
  }
}

// Right and bottom borders are exclusive. Where controls overlap, the earlier one in the template
// is found.
int ControlAt(Dialog* d, int x, int y) {
  for (std::size_t i = 0; i < d->controls.size(); ++i) {
    const Control& c = d->controls[i];
    if (x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h) return int(i);
  }
  return -1;
}

void MouseDown(Dialog* d, int x, int y, bool doubleClick) {
  int i = ControlAt(d, x, y);
  if (i < 0) return;
  d->focus = i;
  Control& c = d->controls[std::size_t(i)];
  if (IsButton(c)) {
    // The button is only held here; its command is sent by MouseUp.
    d->pressed = i;
    return;
  }
  const int visible = VisibleItems(c);
  if (int(c.items.size()) > visible && x >= c.x + c.w - 2 - kScrollBarWidth) {
    // The scroll bar: a page up or down by where the click is.
    c.top += (y < c.y + c.h / 2) ? -visible : visible;
    // Only the view moves; the selection stays, even out of sight. The upper limit is above 0
    // because this branch needs more items than fit.
    c.top = std::clamp(c.top, 0, int(c.items.size()) - visible);
    return;
  }
  int item = c.top + (y - c.y - 2) / kItemHeight;
  // The top edge needs its own test: one pixel above the rows, -1 / kItemHeight rounds to 0 and
  // would hit the first visible row.
  if (y < c.y + 2 || item >= int(c.items.size())) return;
  // The selection is moved before a double click is reported, so the procedure finds the clicked
  // item selected.
  MoveSelection(d, c, item);
  if (doubleClick) Send(d, c.desc.id, kListBoxDoubleClick);
}

// Presses the button only when the mouse is released over the one it went down on, so dragging off
// cancels. The held state is cleared first, before the procedure runs.
void MouseUp(Dialog* d, int x, int y) {
  int held = d->pressed;
  d->pressed = -1;
  if (held >= 0 && ControlAt(d, x, y) == held) Press(d, d->controls[std::size_t(held)].desc.id);
}

// Scrolls the first list box, wherever the pointer or the focus is. One notch is 120 and moves 3
// rows: a delta of 240 lowers top by 6. The integer division drops parts of a notch.
void Wheel(Dialog* d, int delta) {
  for (Control& c : d->controls) {
    if (!IsList(c)) continue;
    int visible = VisibleItems(c);
    c.top = std::clamp(c.top - delta / 120 * 3, 0, std::max(0, int(c.items.size()) - visible));
    return;
  }
}

LResult DialogWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
  // Null until DialogRun attaches the dialog and again while the window is destroyed; such
  // messages get the default treatment.
  auto* d = static_cast<Dialog*>(WindowUserData(window));
  if (!d) return DefaultWindowProc(window, message, wParam, lParam);
  switch (message) {
    case kMsgKeyDown:
    case kMsgSysKeyDown:
      KeyDown(d, wParam);
      return 0;
    case kMsgLButtonDown:
    case kMsgLButtonDoubleClick:
      MouseDown(d, MousePosX(std::uintptr_t(lParam)), MousePosY(std::uintptr_t(lParam)),
                message == kMsgLButtonDoubleClick);
      return 0;
    case kMsgLButtonUp:
      MouseUp(d, MousePosX(std::uintptr_t(lParam)), MousePosY(std::uintptr_t(lParam)));
      return 0;
    case kMsgMouseWheel:
      // The cast to 16 bits brings back the sign: a high word of 0xFF88 is -120, a notch down.
      Wheel(d, std::int16_t((wParam >> 16) & 0xFFFF));
      return 0;
    case kMsgClose:
      // The close button answers as "Cancel" does.
      Press(d, kDialogCancel);
      return 0;
    default:
      return DefaultWindowProc(window, message, wParam, lParam);
  }
}

void Layout(Dialog* d, const DialogTemplate& t) {
  d->width = std::max(1, UnitsX(t.width));
  d->height = std::max(1, UnitsY(t.height));
  for (const DialogControl& desc : t.controls) {
    Control c;
    c.desc = desc;
    c.x = UnitsX(desc.x);
    c.y = UnitsY(desc.y);
    // A minimum size of 4 pixels leaves room for the two-pixel edges on both sides.
    c.w = std::max(4, UnitsX(desc.width));
    c.h = std::max(4, UnitsY(desc.height));
    d->controls.push_back(std::move(c));
  }
  // The focus starts on the first list box, else on the default button.
  d->focus = 0;
  // If no list box is found, the focus stays on control 0.
  for (std::size_t i = 0; i < d->controls.size(); ++i)
    if (IsList(d->controls[i])) {
      d->focus = int(i);
      break;
    }
}

// Without a window: the default button answers, and the log tells what was taken.
std::intptr_t RunWithoutDisplay(Dialog* d, const DialogTemplate& t) {
  const int id = DefaultButton(d);
  const Control* button = Find(d, id);
  std::string line = "\"" + t.title + "\": no display, taking \"" + (button ? button->desc.text : "OK") + "\"";
  for (const Control& c : d->controls)
    if (IsList(c) && c.selection >= 0 && c.selection < int(c.items.size()))
      line += " with \"" + c.items[std::size_t(c.selection)] + "\"";
  Log(line + ".");
  Press(d, id);
  // A procedure that did not end the dialog is not waited for: the button's id becomes the answer,
  // so this path always finishes.
  if (!d->ended) {
    d->ended = true;
    d->answer = id;
  }
  return d->answer;
}

}  // namespace

// Returns the answer given to DialogEnd, or -1, without calling the procedure at all, when there
// is no procedure or the window cannot be created. The caller is held here until the dialog has
// ended.
std::intptr_t DialogRun(const DialogTemplate& dialogTemplate, DialogProc proc, LParam param) {
  if (!proc) return -1;
  Dialog dialog;
  Dialog* d = &dialog;
  d->proc = proc;
  Layout(d, dialogTemplate);

  const bool show = HasDisplay() || s_hooks.showWithoutDisplay;
  if (show) {
    WindowDesc desc;
    desc.title = dialogTemplate.title;
    desc.width = d->width;
    desc.height = d->height;
    desc.flags = kWindowDoubleClicks;
    desc.proc = DialogWindowProc;
    d->window = WindowCreate(desc);
    if (!d->window) return -1;
    d->frame.assign(std::size_t(d->width) * std::size_t(d->height), kFace);
  }

  // Sent before the window is shown, so the first drawing already has the lists as the procedure
  // filled them. param is handed over only with this message.
  proc(d, kMsgInitDialog, 0, param);
  for (Control& c : d->controls)
    if (IsList(c)) KeepVisible(c);

  if (!show) {
    std::intptr_t answer = RunWithoutDisplay(d, dialogTemplate);
    // The procedure gets the same closing message as with a window, so what it reads out there
    // works without a display too.
    proc(d, kMsgDestroy, 0, 0);
    return answer;
  }

  // From here on the window's input reaches the dialog.
  WindowSetUserData(d->window, d);
  WindowShow(d->window, true);
  WindowActivate(d->window);
  Draw(d);
  if (s_hooks.onShown) s_hooks.onShown(d);

  while (!d->ended) {
    if (!PumpWindowMessages()) {
      // The program is asked to end: the dialog goes as by "Cancel", and the request
      // stays for the program's own loop.
      if (!d->ended) {
        d->ended = true;
        d->answer = 0;
      }
      PostQuitMessage(0);
      break;
    }
    // Ending is checked again after the pump, so a finished dialog is neither redrawn nor waited
    // on.
    if (d->ended) break;
    Draw(d);
    WaitWindowMessage(50);
  }
  // The controls still exist at this point, so the procedure can read its lists. The answer is
  // fixed already, as DialogEnd ignores a dialog that has ended.
  proc(d, kMsgDestroy, 0, 0);
  // Detached before WindowDestroy, so that messages during the destruction do not reach a dialog
  // that is finished.
  WindowSetUserData(d->window, nullptr);
  WindowDestroy(d->window);
  return d->answer;
}

// Only marks the dialog; the window goes when DialogRun leaves its loop. The first answer stands
// and later calls change nothing.
void DialogEnd(Dialog* dialog, std::intptr_t answer) {
  if (!dialog || dialog->ended) return;
  dialog->ended = true;
  dialog->answer = answer;
}

Window* DialogWindow(Dialog* dialog) { return dialog ? dialog->window : nullptr; }

// Appends the item with data 0, keeping both vectors the same length, and returns its position, or
// -1 if the id is not a list box.
int ListBoxAddString(Dialog* dialog, int id, std::string_view text) {
  Control* c = FindList(dialog, id);
  if (!c) return -1;
  c->items.emplace_back(text);
  c->data.push_back(0);
  return int(c->items.size()) - 1;
}

bool ListBoxSetItemData(Dialog* dialog, int id, int index, std::uintptr_t data) {
  Control* c = FindList(dialog, id);
  if (!c || index < 0 || index >= int(c->items.size())) return false;
  c->data[std::size_t(index)] = data;
  return true;
}

// A result of 0 can mean data never set as well as an unknown list or position.
std::uintptr_t ListBoxItemData(Dialog* dialog, int id, int index) {
  Control* c = FindList(dialog, id);
  if (!c || index < 0 || index >= int(c->items.size())) return 0;
  return c->data[std::size_t(index)];
}

int ListBoxCount(Dialog* dialog, int id) {
  Control* c = FindList(dialog, id);
  return c ? int(c->items.size()) : 0;
}

// Takes -1 to clear the selection. Unlike a choice by the user it sends no
// kListBoxSelectionChanged, so a procedure can call it while handling that very notification.
bool ListBoxSetSelection(Dialog* dialog, int id, int index) {
  Control* c = FindList(dialog, id);
  if (!c || index < -1 || index >= int(c->items.size())) return false;
  c->selection = index;
  KeepVisible(*c);
  return true;
}

int ListBoxSelection(Dialog* dialog, int id) {
  Control* c = FindList(dialog, id);
  return c ? c->selection : -1;
}

// Returns a copy, which stays valid when the list changes later; it is empty for an unknown list
// or position.
std::string ListBoxText(Dialog* dialog, int id, int index) {
  Control* c = FindList(dialog, id);
  if (!c || index < 0 || index >= int(c->items.size())) return {};
  return c->items[std::size_t(index)];
}

void SetDialogTestHooks(DialogTestHooks hooks) { s_hooks = std::move(hooks); }

}  // namespace plat
