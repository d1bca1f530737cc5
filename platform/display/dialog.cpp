#include "platform/display/dialog.h"

#include <algorithm>
#include <cctype>

#include "platform/system/clock.h"

#include "platform/display/bitmap_font.h"
#include "platform/input/keys.h"
#include "platform/system/system.h"

namespace plat {
namespace {

// Drawing scale: every font pixel is a 2 x 2 square. One dialog unit is a quarter
// of the character cell's width across and an eighth of its height down.
constexpr int kScale = 2;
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

DialogTestHooks s_hooks;
DialogFrameHooks s_frameHooks;
// The dialogs running, the innermost last: when a dialog opened from another one (a
// question, a message box) goes, the one below gets the keyboard back.
std::vector<Dialog*> s_running;

// A dialog without a display that runs timers is cancelled after this much program time.
constexpr std::uint32_t kHeadlessTimerLimitMs = 15000;

struct Control {
  DialogControl desc;
  int x = 0, y = 0, w = 0, h = 0;  // pixels
  std::vector<std::string> items;
  std::vector<std::uintptr_t> data;
  int selection = -1;
  int top = 0;  // first visible item
  // Drop-down lists: h is the closed field; dropHeight the room of the opened list.
  int dropHeight = 0;
  bool open = false;
  int selectionWhenOpened = -1;
  // Radio buttons and check boxes.
  bool checked = false;
  // Edit fields: the most characters (0: no limit) and the caret's place.
  int limit = 0;
  int caret = 0;
  // Editable drop-down lists: the text typed since the field was last committed.
  bool editing = false;
  std::string edit;
};

struct Timer {
  std::uintptr_t id = 0;
  std::uint32_t interval = 1;
  std::uint32_t next = 0;  // program ms of the next tick
};

}  // namespace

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
  bool drawn = false;
  std::vector<Timer> timers;
  void* userData = nullptr;
};

namespace {

bool IsButton(const Control& c) {
  return c.desc.kind == DialogControlKind::kButton || c.desc.kind == DialogControlKind::kDefaultButton;
}
bool IsListBox(const Control& c) { return c.desc.kind == DialogControlKind::kListBox; }
bool IsDropList(const Control& c) { return c.desc.kind == DialogControlKind::kDropList; }
// The controls with items (the list-box calls work on both).
bool IsList(const Control& c) { return IsListBox(c) || IsDropList(c); }
bool IsEdit(const Control& c) { return c.desc.kind == DialogControlKind::kEdit; }
bool IsRadio(const Control& c) { return c.desc.kind == DialogControlKind::kRadio; }
bool IsToggle(const Control& c) { return IsRadio(c) || c.desc.kind == DialogControlKind::kCheckBox; }
bool Usable(const Control& c) { return !c.desc.hidden && !c.desc.disabled; }
bool Focusable(const Control& c) { return (IsButton(c) || IsList(c) || IsEdit(c) || IsToggle(c)) && Usable(c); }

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



int VisibleItems(const Control& c) { return std::max(1, ((IsDropList(c) ? c.dropHeight : c.h) - 4) / kItemHeight); }

// The opened list of a drop-down list: below its field, as high as its items need.
struct Rect {
  int x, y, w, h;
  bool Holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
Rect DroppedRect(const Control& c) {
  int rows = std::clamp(int(c.items.size()), 1, VisibleItems(c));
  return {c.x, c.y + c.h, c.w, rows * kItemHeight + 4};
}

// The drop-down list whose list is open (at most one: opening takes the focus, and
// any click or focus change closes it first).
Control* OpenDropList(Dialog* d) {
  for (Control& c : d->controls)
    if (IsDropList(c) && c.open) return &c;
  return nullptr;
}

void KeepVisible(Control& c) {
  int visible = VisibleItems(c);
  int maxTop = std::max(0, int(c.items.size()) - visible);
  if (c.selection >= 0) {
    if (c.selection < c.top) c.top = c.selection;
    if (c.selection >= c.top + visible) c.top = c.selection - visible + 1;
  }
  c.top = std::clamp(c.top, 0, maxTop);
}

void Send(Dialog* d, int id, std::uint32_t notification) {
  d->proc(d, kMsgCommand, WParam(std::uint32_t(id) & 0xFFFF) | (WParam(notification) << 16), 0);
}

// A press of a button; a disabled one takes none.
void Press(Dialog* d, int id) {
  if (const Control* c = Find(d, id); c && c->desc.disabled) return;
  Send(d, id, 0);
}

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

// Disabled controls show their text grey.
std::uint32_t TextColour(const Control& c) { return c.desc.disabled ? kShadow : kText; }

void DrawButton(Dialog* d, const Control& c, bool focused) {
  int x = c.x, y = c.y, w = c.w, h = c.h;
  bool isDefault = c.desc.kind == DialogControlKind::kDefaultButton || focused;
  if (isDefault) {
    Fill(d, x, y, w, 1, kDark);
    Fill(d, x, y + h - 1, w, 1, kDark);
    Fill(d, x, y, 1, h, kDark);
    Fill(d, x + w - 1, y, 1, h, kDark);
    x += 1, y += 1, w -= 2, h -= 2;
  }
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
  int shift = down ? 1 : 0;
  int tx = x + (w - FontTextWidth(c.desc.text, kScale)) / 2 + kScale / 2 + shift;
  int ty = y + (h - kFontGlyphHeight * kScale) / 2 + shift;
  if (c.desc.disabled) Text(d, tx + 1, ty + 1, c.desc.text, kLight, x + 2, y + 2, x + w - 2, y + h - 2);
  Text(d, tx, ty, c.desc.text, TextColour(c), x + 2, y + 2, x + w - 2, y + h - 2);
  if (focused) DottedFrame(d, x + 4, y + 4, w - 8, h - 8);
}

// The items of a list box, or of an opened drop-down list, in the rectangle r.
void DrawItems(Dialog* d, const Control& c, const Rect& r, bool focused) {
  const int visible = VisibleItems(c);
  const bool scrolls = int(c.items.size()) > visible;
  const int innerX = r.x + 2, innerY = r.y + 2;
  const int innerW = r.w - 4 - (scrolls ? kScrollBarWidth : 0);
  for (int i = 0; i < visible && c.top + i < int(c.items.size()); ++i) {
    int item = c.top + i;
    int iy = innerY + i * kItemHeight;
    bool selected = item == c.selection;
    if (selected) Fill(d, innerX, iy, innerW, kItemHeight, kHighlight);
    Text(d, innerX + 3, iy + (kItemHeight - kFontGlyphHeight * kScale) / 2 + 1, c.items[std::size_t(item)],
         selected ? kHighlightText : kText, innerX, innerY, innerX + innerW, r.y + r.h - 2);
    if (selected && focused) DottedFrame(d, innerX, iy, innerW, kItemHeight);
  }
  if (scrolls) {
    // The track and a thumb sized by the visible share of the items.
    int sx = r.x + r.w - 2 - kScrollBarWidth, sh = r.h - 4;
    Fill(d, sx, innerY, kScrollBarWidth, sh, 0xE0E0E0);
    int count = int(c.items.size());
    int thumbH = std::max(12, sh * visible / count);
    int thumbY = innerY + (sh - thumbH) * c.top / std::max(1, count - visible);
    Fill(d, sx, thumbY, kScrollBarWidth, thumbH, kFace);
    Edge(d, sx, thumbY, kScrollBarWidth, thumbH, true);
  } else if (focused && c.selection < 0) {
    DottedFrame(d, innerX, innerY, innerW, kItemHeight);
  }
}

void DrawList(Dialog* d, const Control& c, bool focused) {
  Fill(d, c.x, c.y, c.w, c.h, kField);
  Edge(d, c.x, c.y, c.w, c.h, false);
  DrawItems(d, c, {c.x, c.y, c.w, c.h}, focused);
}

// A small triangle pointing down, centred in the rectangle.
void DownArrow(Dialog* d, int x, int y, int w, int h) {
  const int rows = 4;
  int top = y + (h - rows) / 2, mid = x + w / 2;
  for (int i = 0; i < rows; ++i) Fill(d, mid - (rows - 1 - i), top + i, 2 * (rows - 1 - i) + 1, 1, kDark);
}

// The field of a drop-down list: the selected item and the button that opens it.
void DrawDropField(Dialog* d, const Control& c, bool focused) {
  Fill(d, c.x, c.y, c.w, c.h, c.desc.disabled ? kFace : kField);
  Edge(d, c.x, c.y, c.w, c.h, false);
  const int bw = kScrollBarWidth, bx = c.x + c.w - 2 - bw, by = c.y + 2, bh = c.h - 4;
  Fill(d, bx, by, bw, bh, kFace);
  if (c.open) {
    Fill(d, bx, by, bw, 1, kShadow);
    Fill(d, bx, by, 1, bh, kShadow);
    Fill(d, bx, by + bh - 1, bw, 1, kShadow);
    Fill(d, bx + bw - 1, by, 1, bh, kShadow);
  } else {
    Edge(d, bx, by, bw, bh, true);
  }
  DownArrow(d, bx + (c.open ? 1 : 0), by + (c.open ? 1 : 0), bw, bh);
  const int tx = c.x + 3, ty = c.y + 3, tw = bx - tx - 1, th = c.h - 6;
  const bool shown = c.editing || (c.selection >= 0 && c.selection < int(c.items.size()));
  const bool highlighted = focused && !c.open && !c.editing;
  if (highlighted) {
    Fill(d, tx, ty, tw, th, kHighlight);
    DottedFrame(d, tx, ty, tw, th);
  }
  if (shown) {
    const std::string& text = c.editing ? c.edit : c.items[std::size_t(c.selection)];
    int textX = tx + 2;
    if (c.desc.rightAligned) textX = std::max(tx + 2, tx + tw - 2 - FontTextWidth(text, kScale));
    const int textY = ty + (th - kFontGlyphHeight * kScale) / 2 + 1;
    Text(d, textX, textY, text, highlighted ? kHighlightText : TextColour(c), tx, ty, tx + tw, ty + th);
    if (c.editing && focused)  // the caret after the typed text
      Fill(d, std::min(textX + FontTextWidth(text, kScale), tx + tw - 1), ty + 1, 1, th - 2, kText);
  }
}

// The opened list: a plain black frame over whatever lies below the field.
void DrawDroppedList(Dialog* d, const Control& c) {
  Rect r = DroppedRect(c);
  Fill(d, r.x, r.y, r.w, r.h, kField);
  Fill(d, r.x, r.y, r.w, 1, kDark);
  Fill(d, r.x, r.y + r.h - 1, r.w, 1, kDark);
  Fill(d, r.x, r.y, 1, r.h, kDark);
  Fill(d, r.x + r.w - 1, r.y, 1, r.h, kDark);
  DrawItems(d, c, r, false);
}

// An edit field: a sunken white field with its text, scrolled so that the caret shows.
void DrawEdit(Dialog* d, const Control& c, bool focused) {
  Fill(d, c.x, c.y, c.w, c.h, c.desc.disabled ? kFace : kField);
  Edge(d, c.x, c.y, c.w, c.h, false);
  const int cell = kFontCellWidth * kScale;
  const int room = std::max(1, (c.w - 8) / cell);
  const int first = std::max(0, c.caret - room + 1);
  const std::string shown = c.desc.text.substr(std::size_t(std::min<int>(first, int(c.desc.text.size()))));
  const int tx = c.x + 4, ty = c.y + (c.h - kFontGlyphHeight * kScale) / 2;
  Text(d, tx, ty, shown, c.desc.disabled ? kShadow : kText, c.x + 2, c.y + 2, c.x + c.w - 2, c.y + c.h - 2);
  if (focused) Fill(d, tx + (c.caret - first) * cell, ty - 1, kScale, kFontGlyphHeight * kScale + 2, kText);
}

// Left-aligned text broken at blanks so that each line fits the control's width.
void DrawStatic(Dialog* d, const Control& c) {
  const int perLine = std::max(1, c.w / (kFontCellWidth * kScale));
  const std::string& text = c.desc.text;
  int y = c.y;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    std::size_t end = std::min(text.size(), at + std::size_t(perLine));
    std::size_t next = end;
    if (end < text.size() && text[end] != ' ') {
      std::size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank > at) next = end = blank;
    }
    const std::string line = text.substr(at, end - at);
    const int x = c.desc.centred ? c.x + std::max(0, (c.w - FontTextWidth(line, kScale)) / 2) : c.x;
    Text(d, x, y, line, TextColour(c), c.x, 0, c.x + c.w, d->height);
    y += kFontCellHeight * kScale;
    at = next;
  }
}

// A picture at its own size (each pixel a scale x scale square), clipped to the dialog.
void DrawPicture(Dialog* d, const Control& c) {
  const std::uint32_t* pixels = c.desc.picture;
  if (!pixels || c.desc.pictureWidth <= 0 || c.desc.pictureHeight <= 0) return;
  const int scale = c.desc.pictureScale > 0 ? c.desc.pictureScale : kScale;
  for (int py = 0; py < c.desc.pictureHeight; ++py)
    for (int px = 0; px < c.desc.pictureWidth; ++px)
      Fill(d, c.x + px * scale, c.y + py * scale, scale, scale,
           pixels[std::size_t(py) * std::size_t(c.desc.pictureWidth) + std::size_t(px)] & 0xFFFFFF);
}

// A radio button (a round mark, filled when checked) or a check box (a sunken box with
// a tick), with its text at the right of the mark; the focus frames the text.
void DrawToggle(Dialog* d, const Control& c, bool focused) {
  const int mark = 12, mx = c.x, my = c.y + (c.h - mark) / 2;
  const std::uint32_t field = c.desc.disabled ? kFace : kField;
  if (IsRadio(c)) {
    // Rows of a circle 12 pixels across: the half-width of each row.
    static constexpr int kHalf[12] = {2, 4, 5, 5, 6, 6, 6, 6, 5, 5, 4, 2};
    for (int r = 0; r < mark; ++r) {
      const int half = kHalf[r];
      Fill(d, mx + 6 - half, my + r, 2 * half, 1, r < mark / 2 ? kShadow : kLight);
      if (r > 0 && r < mark - 1) Fill(d, mx + 6 - half + 1, my + r, 2 * half - 2, 1, field);
    }
    if (c.checked) Fill(d, mx + 4, my + 4, 4, 4, TextColour(c));
  } else {
    Fill(d, mx, my, mark, mark, field);
    Edge(d, mx, my, mark, mark, false);
    if (c.checked)
      for (int i = 0; i < 6; ++i) {
        // A tick: down from the left, then up to the right.
        const int x = mx + 3 + i, y = i < 2 ? my + 5 + i : my + 7 - (i - 2);
        Fill(d, x, y, 1, 2, TextColour(c));
      }
  }
  const int tx = mx + mark + 5, ty = c.y + (c.h - kFontGlyphHeight * kScale) / 2;
  Text(d, tx, ty, c.desc.text, TextColour(c), c.x, c.y, c.x + c.w, c.y + c.h);
  if (focused)
    DottedFrame(d, tx - 2, ty - 1, std::min(FontTextWidth(c.desc.text, kScale) + 2, c.x + c.w - tx + 2),
                kFontGlyphHeight * kScale + 3);
}

// An etched frame with its caption breaking the top line.
void DrawGroupBox(Dialog* d, const Control& c) {
  const int top = c.y + kFontGlyphHeight * kScale / 2;
  const int h = c.h - (top - c.y);
  Fill(d, c.x, top, c.w - 1, 1, kShadow);
  Fill(d, c.x, top, 1, h - 1, kShadow);
  Fill(d, c.x, top + h - 2, c.w - 1, 1, kShadow);
  Fill(d, c.x + c.w - 2, top, 1, h - 1, kShadow);
  Fill(d, c.x + 1, top + 1, c.w - 3, 1, kLight);
  Fill(d, c.x + 1, top + 1, 1, h - 3, kLight);
  Fill(d, c.x, top + h - 1, c.w, 1, kLight);
  Fill(d, c.x + c.w - 1, top, 1, h, kLight);
  if (!c.desc.text.empty()) {
    const int tw = FontTextWidth(c.desc.text, kScale);
    Fill(d, c.x + 6, c.y, tw + 4, kFontGlyphHeight * kScale + 2, kFace);
    Text(d, c.x + 8, c.y, c.desc.text, TextColour(c), c.x, c.y, c.x + c.w, c.y + c.h);
  }
}

void Draw(Dialog* d) {
  std::fill(d->frame.begin(), d->frame.end(), kFace);
  for (std::size_t i = 0; i < d->controls.size(); ++i) {
    const Control& c = d->controls[i];
    if (c.desc.hidden) continue;
    bool focused = int(i) == d->focus;
    switch (c.desc.kind) {
      case DialogControlKind::kListBox: DrawList(d, c, focused); break;
      case DialogControlKind::kDropList: DrawDropField(d, c, focused); break;
      case DialogControlKind::kStatic: DrawStatic(d, c); break;
      case DialogControlKind::kPicture: DrawPicture(d, c); break;
      case DialogControlKind::kEdit: DrawEdit(d, c, focused); break;
      case DialogControlKind::kRadio:
      case DialogControlKind::kCheckBox: DrawToggle(d, c, focused); break;
      case DialogControlKind::kGroupBox: DrawGroupBox(d, c); break;
      default: DrawButton(d, c, focused); break;
    }
  }
  if (const Control* open = OpenDropList(d)) DrawDroppedList(d, *open);
  d->drawn = true;
  WindowPresent(d->window, d->frame.data(), d->width, d->height, d->width * 4, PixelFormat::kXrgb8888);
}

// --- Input ------------------------------------------------------------------------

void MoveSelection(Dialog* d, Control& c, int to) {
  if (c.items.empty()) return;
  to = std::clamp(to, 0, int(c.items.size()) - 1);
  if (to == c.selection) return;
  c.selection = to;
  KeepVisible(c);
  Send(d, c.desc.id, kListBoxSelectionChanged);
}

// Radio buttons and check boxes. The group of the radio button at index i: the
// indices [first, last] of the run of radio buttons from its group start.
void RadioGroup(const Dialog* d, int i, int& first, int& last) {
  first = last = i;
  while (first > 0 && !d->controls[std::size_t(first)].desc.groupStart &&
         IsRadio(d->controls[std::size_t(first) - 1]))
    --first;
  while (last + 1 < int(d->controls.size()) && IsRadio(d->controls[std::size_t(last) + 1]) &&
         !d->controls[std::size_t(last) + 1].desc.groupStart)
    ++last;
}

void CheckRadio(Dialog* d, int i) {
  int first, last;
  RadioGroup(d, i, first, last);
  for (int k = first; k <= last; ++k) d->controls[std::size_t(k)].checked = k == i;
}

// A click on the control at index i: a check box toggles, a radio button is checked,
// and the procedure hears of it as of any button.
void Activate(Dialog* d, int i) {
  Control& c = d->controls[std::size_t(i)];
  if (IsRadio(c))
    CheckRadio(d, i);
  else if (IsToggle(c))
    c.checked = !c.checked;
  Press(d, c.desc.id);
}

// The arrow keys move the check through a radio group, skipping what is not usable.
void StepRadio(Dialog* d, int step) {
  int first, last;
  RadioGroup(d, d->focus, first, last);
  const int n = last - first + 1;
  for (int k = 1; k < n; ++k) {
    const int i = first + ((d->focus - first + step * k) % n + n) % n;
    if (!Usable(d->controls[std::size_t(i)])) continue;
    d->focus = i;
    Activate(d, i);
    return;
  }
}

// Editable drop-down lists: the typed text selects the item of that text, else the
// first item beginning with it (ASCII case ignored); text matching none leaves the
// selection. Either way the field shows the selection again.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void CommitEdit(Dialog* d, Control& c) {
  if (!c.editing) return;
  c.editing = false;
  const std::string typed = std::move(c.edit);
  c.edit.clear();
  if (typed.empty()) return;
  int match = -1;
  for (std::size_t i = 0; i < c.items.size() && match < 0; ++i)
    if (SameTextIgnoringCase(c.items[i], typed)) match = int(i);
  for (std::size_t i = 0; i < c.items.size() && match < 0; ++i)
    if (c.items[i].size() >= typed.size() && SameTextIgnoringCase(std::string_view(c.items[i]).substr(0, typed.size()), typed))
      match = int(i);
  if (match >= 0) MoveSelection(d, c, match);
}

void CommitEdits(Dialog* d) {
  for (Control& c : d->controls) CommitEdit(d, c);
}

void MoveFocus(Dialog* d, int step) {
  CommitEdits(d);
  int n = int(d->controls.size());
  for (int tries = 0; tries < n; ++tries) {
    d->focus = ((d->focus + step) % n + n) % n;
    if (Focusable(d->controls[std::size_t(d->focus)])) return;
  }
}

void OpenDrop(Control& c) {
  c.open = true;
  c.selectionWhenOpened = c.selection;
  KeepVisible(c);
}

// Closes the opened list; `restore` puts back the selection it was opened with.
void CloseDrop(Dialog* d, Control& c, bool restore) {
  c.open = false;
  if (restore && c.selection != c.selectionWhenOpened) {
    c.selection = c.selectionWhenOpened;
    Send(d, c.desc.id, kListBoxSelectionChanged);
  }
}

// Sets an edit field's text (cut at its limit), the caret at its end, and tells it.
void EditChanged(Dialog* d, Control& c) { Send(d, c.desc.id, kEditChanged); }

bool EditKey(Dialog* d, Control& c, WParam key) {
  std::string& t = c.desc.text;
  c.caret = std::clamp(c.caret, 0, int(t.size()));
  switch (key) {
    case kKeyLeft: c.caret = std::max(0, c.caret - 1); return true;
    case kKeyRight: c.caret = std::min(int(t.size()), c.caret + 1); return true;
    case kKeyHome: c.caret = 0; return true;
    case kKeyEnd: c.caret = int(t.size()); return true;
    case kKeyBackspace:
      if (c.caret > 0) {
        t.erase(std::size_t(c.caret - 1), 1);
        --c.caret;
        EditChanged(d, c);
      }
      return true;
    case kKeyDelete:
      if (c.caret < int(t.size())) {
        t.erase(std::size_t(c.caret), 1);
        EditChanged(d, c);
      }
      return true;
    default: return false;
  }
}

// A character typed into the focused control, as kMsgChar brings it or the test hook
// types it. An edit field takes printable ASCII at its caret, up to its limit (the
// font has no more; Backspace comes to it as a key). An editable drop-down list's
// field collects what is typed, Backspace taking one back.
void TypeChar(Dialog* d, unsigned char ch) {
  if (d->focus < 0 || d->focus >= int(d->controls.size())) return;
  Control& c = d->controls[std::size_t(d->focus)];
  if (!Usable(c)) return;
  if (IsEdit(c)) {
    if (ch < 0x20 || ch >= 0x7F) return;
    std::string& t = c.desc.text;
    if (c.limit > 0 && int(t.size()) >= c.limit) return;
    c.caret = std::clamp(c.caret, 0, int(t.size()));
    t.insert(t.begin() + c.caret, char(ch));
    ++c.caret;
    EditChanged(d, c);
    return;
  }
  if (!IsDropList(c) || !c.desc.editable || c.open) return;
  if (ch == kKeyBackspace) {
    if (!c.editing) {
      c.editing = true;
      c.edit = c.selection >= 0 ? c.items[std::size_t(c.selection)] : std::string();
    }
    if (!c.edit.empty()) c.edit.pop_back();
    return;
  }
  if (ch < 0x20 || ch == 0x7F) return;
  if (!c.editing) {
    // The first character replaces the shown text, as the field's text is selected.
    c.editing = true;
    c.edit.clear();
  }
  if (c.edit.size() < 255) c.edit += char(ch);
}

void KeyDown(Dialog* d, WParam key) {
  Control* focused = d->focus < int(d->controls.size()) ? &d->controls[std::size_t(d->focus)] : nullptr;
  if (focused && IsEdit(*focused) && EditKey(d, *focused, key)) return;
  if (focused && focused->editing) {
    switch (key) {
      case kKeyReturn: CommitEdit(d, *focused); return;
      case kKeyEscape:
        focused->editing = false;
        focused->edit.clear();
        return;
      default: break;
    }
  }
  if (focused && IsRadio(*focused)) {
    switch (key) {
      case kKeyUp:
      case kKeyLeft: StepRadio(d, -1); return;
      case kKeyDown:
      case kKeyRight: StepRadio(d, 1); return;
      default: break;
    }
  }
  if (focused && IsDropList(*focused)) {
    const bool toggle = key == kKeyF4 || ((key == kKeyDown || key == kKeyUp) && KeyIsDown(kKeyAlt));
    if (toggle) {
      if (focused->open)
        CloseDrop(d, *focused, false);
      else
        OpenDrop(*focused);
      return;
    }
    if (focused->open) {
      switch (key) {
        case kKeyReturn: CloseDrop(d, *focused, false); return;
        case kKeyEscape: CloseDrop(d, *focused, true); return;
        case kKeyTab: CloseDrop(d, *focused, false); break;
        default: break;
      }
    }
  }
  switch (key) {
    case kKeyTab: MoveFocus(d, KeyIsDown(kKeyShift) ? -1 : 1); return;
    case kKeyReturn: Press(d, focused && IsButton(*focused) ? focused->desc.id : DefaultButton(d)); return;
    case kKeyEscape:
      Press(d, kDialogCancel);
      return;
    case kKeySpace:
      if (focused && IsButton(*focused)) Press(d, focused->desc.id);
      if (focused && IsToggle(*focused)) Activate(d, d->focus);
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
    case kKeyPageUp: MoveSelection(d, c, at - page + 1); break;
    case kKeyPageDown: MoveSelection(d, c, at < 0 ? page - 1 : at + page - 1); break;
    default: break;
  }
}

int ControlAt(Dialog* d, int x, int y) {
  for (std::size_t i = 0; i < d->controls.size(); ++i) {
    const Control& c = d->controls[i];
    if (Focusable(c) && Rect{c.x, c.y, c.w, c.h}.Holds(x, y)) return int(i);
  }
  return -1;
}

// A click in the items of a list box or an opened drop-down list (rectangle r);
// true when it hit an item.
bool ClickItems(Dialog* d, Control& c, const Rect& r, int x, int y, bool doubleClick) {
  const int visible = VisibleItems(c);
  if (int(c.items.size()) > visible && x >= r.x + r.w - 2 - kScrollBarWidth) {
    // The scroll bar: a page up or down by where the click is.
    c.top += (y < r.y + r.h / 2) ? -visible : visible;
    c.top = std::clamp(c.top, 0, int(c.items.size()) - visible);
    return false;
  }
  int item = c.top + (y - r.y - 2) / kItemHeight;
  if (y < r.y + 2 || item >= int(c.items.size())) return false;
  MoveSelection(d, c, item);
  if (doubleClick) Send(d, c.desc.id, kListBoxDoubleClick);
  return true;
}

void MouseDown(Dialog* d, int x, int y, bool doubleClick) {
  if (Control* open = OpenDropList(d)) {
    // While a list is open a click only takes an item or closes it.
    Rect r = DroppedRect(*open);
    if (r.Holds(x, y)) {
      if (ClickItems(d, *open, r, x, y, false)) CloseDrop(d, *open, false);
    } else {
      CloseDrop(d, *open, false);
    }
    return;
  }
  CommitEdits(d);
  int i = ControlAt(d, x, y);
  if (i < 0) return;
  d->focus = i;
  Control& c = d->controls[std::size_t(i)];
  if (IsButton(c) || IsToggle(c)) {
    d->pressed = i;
    return;
  }
  if (IsDropList(c)) {
    OpenDrop(c);
    return;
  }
  if (IsEdit(c)) {
    c.caret = std::clamp((x - c.x - 4) / (kFontCellWidth * kScale), 0, int(c.desc.text.size()));
    return;
  }
  ClickItems(d, c, {c.x, c.y, c.w, c.h}, x, y, doubleClick);
}

void MouseUp(Dialog* d, int x, int y) {
  int held = d->pressed;
  d->pressed = -1;
  if (held >= 0 && ControlAt(d, x, y) == held) Activate(d, held);
}

void Wheel(Dialog* d, int delta) {
  Control* focused = d->focus < int(d->controls.size()) ? &d->controls[std::size_t(d->focus)] : nullptr;
  if (Control* open = OpenDropList(d)) {
    int visible = VisibleItems(*open);
    open->top = std::clamp(open->top - delta / 120 * 3, 0, std::max(0, int(open->items.size()) - visible));
    return;
  }
  if (focused && IsDropList(*focused)) {
    // A closed drop-down list steps through its items.
    if (!focused->items.empty()) MoveSelection(d, *focused, std::max(0, focused->selection) - delta / 120);
    return;
  }
  for (Control& c : d->controls) {
    if (!IsListBox(c) || !Usable(c)) continue;
    int visible = VisibleItems(c);
    c.top = std::clamp(c.top - delta / 120 * 3, 0, std::max(0, int(c.items.size()) - visible));
    return;
  }
}

LResult DialogWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
  auto* d = static_cast<Dialog*>(WindowUserData(window));
  if (!d) return DefaultWindowProc(window, message, wParam, lParam);
  switch (message) {
    case kMsgKeyDown:
    case kMsgSysKeyDown:
      KeyDown(d, wParam);
      return 0;
    case kMsgChar:
      TypeChar(d, static_cast<unsigned char>(wParam & 0xFF));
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
    c.w = std::max(4, UnitsX(desc.width));
    c.h = std::max(4, UnitsY(desc.height));
    if (IsDropList(c)) {
      // The field is one item high; the rest of the height is the opened list's.
      int full = c.h;
      c.h = kItemHeight + 6;
      c.dropHeight = std::max(kItemHeight + 4, full - c.h);
    }
    c.caret = int(c.desc.text.size());
    d->controls.push_back(std::move(c));
  }
  // The focus starts on the first list, else on the default button, else on the first
  // control that takes it.
  d->focus = -1;
  for (std::size_t i = 0; i < d->controls.size() && d->focus < 0; ++i)
    if ((IsList(d->controls[i]) || IsEdit(d->controls[i])) && Focusable(d->controls[i])) d->focus = int(i);
  for (std::size_t i = 0; i < d->controls.size() && d->focus < 0; ++i)
    if (d->controls[i].desc.kind == DialogControlKind::kDefaultButton && Focusable(d->controls[i])) d->focus = int(i);
  for (std::size_t i = 0; i < d->controls.size() && d->focus < 0; ++i)
    if (Focusable(d->controls[i])) d->focus = int(i);
  if (d->focus < 0) d->focus = 0;
}

// Sends every timer whose time has come (each at most once per round).
void RunTimers(Dialog* d) {
  const std::uint32_t now = TimeMs();
  for (std::size_t i = 0; i < d->timers.size() && !d->ended; ++i) {
    if (std::int32_t(now - d->timers[i].next) < 0) continue;
    d->timers[i].next = now + d->timers[i].interval;
    const std::uintptr_t id = d->timers[i].id;
    d->proc(d, kMsgTimer, WParam(id), 0);
  }
}

// Milliseconds until the next timer is due (`fallback` without timers).
std::uint32_t UntilNextTimer(const Dialog* d, std::uint32_t fallback) {
  const std::uint32_t now = TimeMs();
  std::uint32_t wait = fallback;
  for (const Timer& t : d->timers) {
    const std::int32_t left = std::int32_t(t.next - now);
    wait = std::min(wait, std::uint32_t(std::max(left, 0)));
  }
  return wait;
}

// "Cancel" as Escape and the close button give it: sent even when the dialog has no
// such button.
void Cancel(Dialog* d) {
  Press(d, kDialogCancel);
  if (!d->ended) {
    d->ended = true;
    d->answer = 0;
  }
}

// Without a window: a dialog with timers runs them until it ends or the time is up;
// else the default button answers (a disabled one: "Cancel"), and the log tells what
// was taken.
std::intptr_t RunWithoutDisplay(Dialog* d, const DialogTemplate& t) {
  if (d->ended) return d->answer;
  if (!d->timers.empty()) {
    const std::uint32_t start = TimeMs();
    Log("\"" + t.title + "\": no display, waiting for it to end.");
    while (!d->ended && !d->timers.empty()) {
      if (s_frameHooks.onFrame) s_frameHooks.onFrame(d);
      if (d->ended) break;
      RunTimers(d);
      if (d->ended) break;
      if (TimeMs() - start >= kHeadlessTimerLimitMs) {
        Log("\"" + t.title + "\": no display, cancelled after 15 s.");
        Cancel(d);
        break;
      }
      SleepMs(std::max<std::uint32_t>(1, UntilNextTimer(d, 50)));
    }
    if (d->ended) return d->answer;
  }
  const int id = DefaultButton(d);
  const Control* button = Find(d, id);
  if (!button) {
    Log("\"" + t.title + "\": no display and no default button: cancelled.");
    Cancel(d);
    return d->answer;
  }
  if (button->desc.disabled) {
    Log("\"" + t.title + "\": no display, \"" + button->desc.text + "\" is disabled: cancelled.");
    Cancel(d);
    return d->answer;
  }
  std::string line = "\"" + t.title + "\": no display, taking \"" + (button ? button->desc.text : "OK") + "\"";
  for (const Control& c : d->controls)
    if (IsList(c) && !c.desc.hidden && c.selection >= 0 && c.selection < int(c.items.size()))
      line += " with \"" + c.items[std::size_t(c.selection)] + "\"";
  Log(line + ".");
  Press(d, id);
  if (!d->ended) {
    d->ended = true;
    d->answer = id;
  }
  return d->answer;
}

// A sorted list's new item goes after the items whose text sorts before it or equal
// to it; the selection stays on its item.
int SortedInsert(Control& c, std::string_view text) {
  auto lower = [](unsigned char ch) { return std::tolower(ch); };
  auto before = [&](const std::string& a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(static_cast<unsigned char>(x)) <
                                                                     lower(static_cast<unsigned char>(y)); });
  };
  std::size_t at = c.items.size();
  while (at > 0 && before(c.items[at - 1], text) == false &&
         !SameTextIgnoringCase(c.items[at - 1], text))
    --at;
  c.items.emplace(c.items.begin() + std::ptrdiff_t(at), text);
  c.data.insert(c.data.begin() + std::ptrdiff_t(at), 0);
  if (c.selection >= int(at)) ++c.selection;
  if (c.selectionWhenOpened >= int(at)) ++c.selectionWhenOpened;
  return int(at);
}

// A control hidden or disabled gives up the focus (and its opened list, its typing
// and a mouse button held on it).
void LeaveIfUnusable(Dialog* d, Control& c) {
  if (Usable(c)) return;
  c.open = false;
  c.editing = false;
  c.edit.clear();
  if (d->pressed >= 0 && d->pressed < int(d->controls.size()) && &d->controls[std::size_t(d->pressed)] == &c)
    d->pressed = -1;
  if (d->focus >= 0 && d->focus < int(d->controls.size()) && &d->controls[std::size_t(d->focus)] == &c)
    MoveFocus(d, 1);
}

}  // namespace

std::intptr_t DialogRun(const DialogTemplate& dialogTemplate, DialogProc proc, LParam param) {
  if (!proc) return -1;
  Dialog dialog;
  Dialog* d = &dialog;
  d->proc = proc;
  Layout(d, dialogTemplate);

  const bool show = HasDisplay() || s_hooks.showWithoutDisplay || s_frameHooks.drawWithoutDisplay;
  if (show) {
    WindowDesc desc;
    desc.title = dialogTemplate.title;
    desc.width = d->width;
    desc.height = d->height;
    desc.flags = kWindowDoubleClicks;
    desc.proc = DialogWindowProc;
    if (WindowExists(dialogTemplate.owner)) desc.owner = dialogTemplate.owner;
    d->window = WindowCreate(desc);
    if (!d->window) return -1;
    d->frame.assign(std::size_t(d->width) * std::size_t(d->height), kFace);
  }

  proc(d, kMsgInitDialog, 0, param);
  for (Control& c : d->controls)
    if (IsList(c)) KeepVisible(c);

  if (!show) {
    std::intptr_t answer = RunWithoutDisplay(d, dialogTemplate);
    proc(d, kMsgDestroy, 0, 0);
    return answer;
  }

  s_running.push_back(d);
  WindowSetUserData(d->window, d);
  WindowShow(d->window, true);
  WindowActivate(d->window);
  Draw(d);
  if (s_hooks.onShown) s_hooks.onShown(d);

  while (!d->ended) {
    if (s_frameHooks.onFrame) {
      s_frameHooks.onFrame(d);
      if (d->ended) break;
    }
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
    if (d->ended) break;
    RunTimers(d);
    if (d->ended) break;
    Draw(d);
    if (s_hooks.onDrawn) s_hooks.onDrawn(d);
    WaitWindowMessage(UntilNextTimer(d, 50));
  }
  s_running.pop_back();
  proc(d, kMsgDestroy, 0, 0);
  WindowSetUserData(d->window, nullptr);
  WindowDestroy(d->window);
  if (!s_running.empty() && s_running.back()->window) WindowActivate(s_running.back()->window);
  return d->answer;
}

void DialogEnd(Dialog* dialog, std::intptr_t answer) {
  if (!dialog || dialog->ended) return;
  dialog->ended = true;
  dialog->answer = answer;
}

Window* DialogWindow(Dialog* dialog) { return dialog ? dialog->window : nullptr; }

void DialogSetUserData(Dialog* dialog, void* data) {
  if (dialog) dialog->userData = data;
}
void* DialogUserData(Dialog* dialog) { return dialog ? dialog->userData : nullptr; }

int ListBoxAddString(Dialog* dialog, int id, std::string_view text) {
  Control* c = FindList(dialog, id);
  if (!c) return -1;
  if (c->desc.sorted) return SortedInsert(*c, text);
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

std::uintptr_t ListBoxItemData(Dialog* dialog, int id, int index) {
  Control* c = FindList(dialog, id);
  if (!c || index < 0 || index >= int(c->items.size())) return 0;
  return c->data[std::size_t(index)];
}

int ListBoxCount(Dialog* dialog, int id) {
  Control* c = FindList(dialog, id);
  return c ? int(c->items.size()) : 0;
}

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

std::string ListBoxText(Dialog* dialog, int id, int index) {
  Control* c = FindList(dialog, id);
  if (!c || index < 0 || index >= int(c->items.size())) return {};
  return c->items[std::size_t(index)];
}

void SetDialogTestHooks(DialogTestHooks hooks) { s_hooks = std::move(hooks); }
void SetDialogFrameHooks(DialogFrameHooks hooks) { s_frameHooks = std::move(hooks); }

void DialogCancel(Dialog* dialog) {
  if (dialog && !dialog->ended) Cancel(dialog);
}

bool DialogFrame(Dialog* dialog, const std::uint32_t*& pixels, int& width, int& height) {
  if (!dialog || !dialog->drawn || dialog->frame.empty()) return false;
  pixels = dialog->frame.data();
  width = dialog->width;
  height = dialog->height;
  return true;
}

bool DialogSetText(Dialog* dialog, int id, std::string_view text) {
  Control* c = Find(dialog, id);
  if (!c) return false;
  c->desc.text = std::string(text);
  if (IsEdit(*c)) {
    if (c->limit > 0 && int(c->desc.text.size()) > c->limit) c->desc.text.resize(std::size_t(c->limit));
    c->caret = int(c->desc.text.size());
    EditChanged(dialog, *c);
  }
  return true;
}

std::string DialogText(Dialog* dialog, int id) {
  const Control* c = Find(dialog, id);
  return c ? c->desc.text : std::string();
}

bool DialogSetTextLimit(Dialog* dialog, int id, int limit) {
  Control* c = Find(dialog, id);
  if (!c || !IsEdit(*c) || limit < 0) return false;
  c->limit = limit;
  if (limit > 0 && int(c->desc.text.size()) > limit) {
    c->desc.text.resize(std::size_t(limit));
    c->caret = std::min(c->caret, limit);
  }
  return true;
}

bool DialogSetTimer(Dialog* dialog, std::uintptr_t id, std::uint32_t intervalMs) {
  if (!dialog) return false;
  intervalMs = std::max<std::uint32_t>(1, intervalMs);
  for (Timer& t : dialog->timers)
    if (t.id == id) {
      t.interval = intervalMs;
      t.next = TimeMs() + intervalMs;
      return true;
    }
  dialog->timers.push_back({id, intervalMs, TimeMs() + intervalMs});
  return true;
}

bool DialogKillTimer(Dialog* dialog, std::uintptr_t id) {
  if (!dialog) return false;
  const auto before = dialog->timers.size();
  std::erase_if(dialog->timers, [id](const Timer& t) { return t.id == id; });
  return dialog->timers.size() != before;
}

namespace {
std::intptr_t MessageBoxProc(Dialog* dialog, std::uint32_t message, WParam wParam, LParam) {
  if (message == kMsgCommand && (wParam & 0xFFFF) == kDialogOk) DialogEnd(dialog, kDialogOk);
  if (message == kMsgCommand && (wParam & 0xFFFF) == kDialogCancel) DialogEnd(dialog, kDialogCancel);
  return 0;
}
}  // namespace

void DialogMessageBox(Dialog* owner, std::string_view text, std::string_view caption) {
  Log(std::string(caption) + ": " + std::string(text));
  if (owner && !owner->window) return;  // the owner runs without a display: the log line is all
  if (!owner && !HasDisplay() && !s_frameHooks.drawWithoutDisplay) return;
  DialogTemplate t;
  t.title = std::string(caption);
  const int textWidth = std::clamp(int(text.size()) * 4 + 16, 120, 280);
  t.width = textWidth + 14;
  t.height = 52;
  DialogControl message;
  message.id = 0xFFFF;
  message.kind = DialogControlKind::kStatic;
  message.text = std::string(text);
  message.centred = true;
  message.x = 7, message.y = 8, message.width = textWidth, message.height = 16;
  DialogControl ok;
  ok.id = kDialogOk;
  ok.kind = DialogControlKind::kDefaultButton;
  ok.text = "OK";
  ok.x = (t.width - 50) / 2, ok.y = 30, ok.width = 50, ok.height = 14;
  t.controls = {message, ok};
  DialogRun(t, MessageBoxProc, 0);
}

}  // namespace plat

// --- Controls that change while the dialog runs ------------------------------------

namespace plat {

bool ListBoxClear(Dialog* dialog, int id) {
  Control* c = FindList(dialog, id);
  if (!c) return false;
  c->items.clear();
  c->data.clear();
  c->selection = c->selectionWhenOpened = -1;
  c->top = 0;
  c->open = c->editing = false;
  c->edit.clear();
  return true;
}

bool DialogCheckButton(Dialog* dialog, int id, bool checked) {
  Control* c = Find(dialog, id);
  if (!c || !IsToggle(*c)) return false;
  if (IsRadio(*c) && checked)
    CheckRadio(dialog, int(c - dialog->controls.data()));
  else
    c->checked = checked;
  return true;
}

bool DialogButtonChecked(Dialog* dialog, int id) {
  Control* c = Find(dialog, id);
  return c && IsToggle(*c) && c->checked;
}

bool DialogShowControl(Dialog* dialog, int id, bool shown) {
  Control* c = Find(dialog, id);
  if (!c) return false;
  c->desc.hidden = !shown;
  LeaveIfUnusable(dialog, *c);
  return true;
}

bool DialogEnableControl(Dialog* dialog, int id, bool enabled) {
  Control* c = Find(dialog, id);
  if (!c) return false;
  c->desc.disabled = !enabled;
  LeaveIfUnusable(dialog, *c);
  return true;
}

bool DialogControlShown(Dialog* dialog, int id) {
  Control* c = Find(dialog, id);
  return c && !c->desc.hidden;
}

bool DialogControlEnabled(Dialog* dialog, int id) {
  Control* c = Find(dialog, id);
  return c && !c->desc.disabled;
}

bool DialogSetPicture(Dialog* dialog, int id, const std::uint32_t* pixels, int width, int height) {
  Control* c = Find(dialog, id);
  if (!c || c->desc.kind != DialogControlKind::kPicture) return false;
  const bool none = !pixels || width <= 0 || height <= 0;
  c->desc.picture = none ? nullptr : pixels;
  c->desc.pictureWidth = none ? 0 : width;
  c->desc.pictureHeight = none ? 0 : height;
  return true;
}

// --- Test hooks: the player's clicks, choices and typing ---------------------------

bool DialogClickControl(Dialog* dialog, int id) {
  Control* c = Find(dialog, id);
  if (!c || !Usable(*c) || !(IsButton(*c) || IsToggle(*c))) return false;
  CommitEdits(dialog);
  const int i = int(c - dialog->controls.data());
  dialog->focus = i;
  Activate(dialog, i);
  return true;
}

bool DialogChooseItem(Dialog* dialog, int id, int index) {
  Control* c = FindList(dialog, id);
  if (!c || !Usable(*c) || index < 0 || index >= int(c->items.size())) return false;
  CommitEdits(dialog);
  dialog->focus = int(c - dialog->controls.data());
  if (IsDropList(*c)) OpenDrop(*c);
  MoveSelection(dialog, *c, index);
  if (IsDropList(*c)) CloseDrop(dialog, *c, false);
  return true;
}

bool DialogTypeText(Dialog* dialog, int id, std::string_view text) {
  Control* c = Find(dialog, id);
  if (!c || !Usable(*c) || !(IsEdit(*c) || (IsDropList(*c) && c->desc.editable))) return false;
  CommitEdits(dialog);
  dialog->focus = int(c - dialog->controls.data());
  for (char ch : text) TypeChar(dialog, static_cast<unsigned char>(ch));
  CommitEdit(dialog, *c);  // a drop-down list's Return; an edit field has nothing to commit
  return true;
}

}  // namespace plat
