// The controls screen's button layout and its pictures, all from one description, so
// that the records and the pictures agree:
//
//   layout BtnData.dat source=layout/controls.txt part=records
//   layout UIArt/UIS2_D0.bmp source=layout/controls.txt part=background
//   layout UIArt/UIS2_D0a.bmp source=layout/controls.txt part=keyboard   (also mouse, joystick)
//   layout UIArt/UIS2_DPRTS.bmp source=layout/controls.txt part=parts base=uiart/UIS2_DPRTS.art
//
// base= (on every line: the sprites lie below it) names the drawing steps of the parts
// picture's top, which the other menus use.
// The description's lines (blank and '#' lines skipped):
//   panel <id> <x> <y> <w> <h> <flags>            a panel of the screen
//   button <panel> <id> <x> <y> <w> <h> <text>    a button with its own picture in the parts
//   functions <x> <y> <column> <pitch> <w> <h>    the 102 function buttons, one column per vehicle
//   short <ACTION> <text>                         the text of an action on its buttons
//   keyboard <x> <y> <unit> <pitch> <key h>       the keys' grid: unit pixels per key width
//   keyrow <row> <key>...                         a row of keys: NAME[*quarters][^rows][=label], +gap
//   control <panel> <code> <x> <y> <w> <h> <pair> <disc|box> <label> <text>
//                                                 a mouse or joystick control on its page
//   caption <x> <y> <text>                        text on the background
//
// The parts picture holds, below the base picture's drawing (kept where it is for the
// other menus): each button's normal and highlighted picture, the function buttons (a
// disabled bar for the functions a vehicle lacks), the controls' highlighted and
// assigned pictures, a label per control, and the digits 1..9, 0 large (sprites 325 to
// 334) and small (335 to 344). A key's label is sprite number the key's code; keys have
// no sprite of their own (the screen draws their frames over the keyboard picture).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "game/frontend/control_vocabulary.h"
#include "platform/display/bitmap_font.h"
#include "tools/mkdata/generators.h"

namespace mkdata {
namespace {

// Fills the parts picture before anything is drawn, and whatever a disc, digit or disabled bar
// leaves uncovered in its rectangle.
constexpr std::uint32_t kKey = 0x00FFFF;
// Sprite numbers run 1..599. Large digits take 325..334 and small ones 335..344, so NextFree has
// to step over that range.
constexpr int kIds = 600, kDigits = 325, kSmallDigits = 335;
// Size of each page picture. Key and control positions in the description count from the page's
// top-left corner.
constexpr int kPageWidth = 540, kPageHeight = 150;
constexpr int kPanelFunctionsId = 4;

// A row-major pixel buffer. Shapes are all drawn through Fill, which clips, so a rectangle partly
// or wholly outside the picture is harmless; Text hands the raw buffer and its size to the font
// code instead.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  void Make(int w, int h, std::uint32_t c) {
    width = w, height = h;
    pixels.assign(std::size_t(w) * h, c);
  }
  // Clips to the picture before writing: x = -1 with w = 3 sets columns 0 and 1 only, and a zero
  // or negative size sets nothing.
  void Fill(int x, int y, int w, int h, std::uint32_t c) {
    for (int row = std::max(y, 0); row < std::min(y + h, height); ++row)
      for (int col = std::max(x, 0); col < std::min(x + w, width); ++col) pixels[std::size_t(row) * width + col] = c;
  }
  void Frame(int x, int y, int w, int h, std::uint32_t c) {
    Fill(x, y, w, 1, c), Fill(x, y + h - 1, w, 1, c), Fill(x, y, 1, h, c), Fill(x + w - 1, y, 1, h, c);
  }
  // The dark edges come last, so they own the bottom-left and top-right corner pixels.
  void Bevel(int x, int y, int w, int h, std::uint32_t face, std::uint32_t light, std::uint32_t dark) {
    Fill(x, y, w, h, face);
    Fill(x, y, w, 1, light), Fill(x, y, 1, h, light);
    Fill(x, y + h - 1, w, 1, dark), Fill(x + w - 1, y, 1, h, dark);
  }
  // An ellipse filling the box, tested at pixel centres. In a 4 x 4 box the corner pixel has dx =
  // dy = -0.75, sum 1.125, and stays out, while its neighbour gives 0.0625 + 0.5625 and is drawn.
  // Pixels outside keep what was there before.
  void Disc(int x, int y, int w, int h, std::uint32_t c) {
    const double cx = x + w / 2.0, cy = y + h / 2.0, rx = w / 2.0, ry = h / 2.0;
    for (int row = y; row < y + h; ++row)
      for (int col = x; col < x + w; ++col) {
        const double dx = (col + 0.5 - cx) / rx, dy = (row + 0.5 - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) Fill(col, row, 1, 1, c);
      }
  }
  void Text(int x, int y, const std::string& text, std::uint32_t c) {
    plat::FontDrawText(pixels.data(), width, height, x, y, text, 1, c, 0, 0, width, height);
  }
  // Text centred in the box.
  void Centred(int x, int y, int w, int h, const std::string& text, std::uint32_t c) {
    // The box only positions the text and does not cut it: a string wider than the box starts to
    // the left of it.
    Text(x + (w - plat::FontTextWidth(text, 1) + 1) / 2, y + (h - plat::kFontGlyphHeight) / 2, text, c);
  }
  // Copies every pixel, key colour included, so nothing below shows through.
  void Paste(const Picture& p, int x, int y) {
    for (int row = 0; row < p.height; ++row)
      for (int col = 0; col < p.width; ++col) Fill(x + col, y + row, 1, 1, p.pixels[std::size_t(row) * p.width + col]);
  }
};

// The small digits 0..9, 3 x 5, bit 2 the leftmost pixel.
constexpr std::uint8_t kSmallDigitRows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// One row of the records table. Build fills the first eight members by position, so their order
// must not change. The last five are sprite numbers, 0 meaning none; normal stays 0, since a
// button's or control's normal picture is the sprite numbered like its id.
struct Record {
  int parent = 0, id = 0, flags = 0, pair = 0, w = 0, h = 0, x = 0, y = 0;
  int normal = 0, highlight = 0, disabled = 0, assigned = 0, label = 0;
};

// A rectangle on a surface, right and bottom exclusive. Surface 0 marks an unused entry, which
// RecordsText leaves out.
struct Sprite {
  int surface = 0, left = 0, top = 0, right = 0, bottom = 0, advance = 0;
};

// Colours (none of them turns into the key on a 16-bit display).
constexpr std::uint32_t kFace = 0x2C3E6A, kLight = 0x6A86C0, kDark = 0x0C1224, kInk = 0xF0F0F0;
constexpr std::uint32_t kHiFace = 0xC89A28, kHiLight = 0xF8D878, kHiDark = 0x503C08, kHiInk = 0x101010;
constexpr std::uint32_t kAssignFace = 0x2E8C3A, kAssignLight = 0x7CD88A, kAssignDark = 0x0C3A14;
constexpr std::uint32_t kDim = 0x1A2238, kDimInk = 0x56607A, kNameInk = 0x9AA8CC;
constexpr std::uint32_t kLabelFace = 0x1C2C58, kLabelInk = 0xF8F0B0;
constexpr std::uint32_t kPlate = 0x40444E, kKeyEdge = 0x1A1C22, kKeyInk = 0x101014;
constexpr std::uint32_t kPageInk = 0xE8E8E8;

// Call Read, then Build once, then the const methods. Read collects the description's items, and
// Build turns them into records_, sprites_ and parts_, from which the table and the parts picture
// are made, so both share one set of rectangles. Build appends to its results and moves the
// packing cursor, so a second call would not start afresh.
class Layout {
 public:
  bool Read(const std::string& path, std::string& error);
  // Lays the parts picture out below `top`; fills the sprite table.
  bool Build(int baseWidth, int top, std::string& error);
  std::string RecordsText() const;
  Picture Background() const;
  Picture Page(int panel) const;
  void DrawParts(Picture& parts) const;
  // Height the parts picture needs, base picture included; known only after Build.
  int partsHeight = 0;

 private:
  struct Button {
    int panel, id, x, y, w, h;
    std::string text;
  };
  // The label is a single word shown on the assigned-control plate; the text is drawn on the
  // control itself and may be empty.
  struct Control {
    int panel, code, x, y, w, h, pair;
    bool disc;
    std::string label, text;
  };
  // Already in pixels: Read converts the quarter-unit grid into this rectangle.
  struct Key {
    int code, x, y, w, h;
    std::string label;
  };
  struct Part {  // one picture in the parts
    int x = 0, y = 0, w = 0, h = 0;
    enum Kind { kButton, kHighlight, kFunction, kFunctionHi, kDisabled, kControlHi, kControlAssigned, kLabel,
                kDigit, kSmallDigit } kind = kButton;
    bool disc = false;
    std::string text, name;
    // The function's index within its vehicle for the function kinds, the numeral to draw for the
    // digit kinds.
    int value = 0;
  };
  static Part MakePart(Part::Kind kind, int w, int h, const std::string& text = std::string(), bool disc = false) {
    Part p;
    p.kind = kind, p.w = w, p.h = h, p.text = text, p.disc = disc;
    return p;
  }
  // Packs one picture and enters it in the sprite table. Returns the sprite number, or 0 on
  // failure.
  int Place(Part part, int sprite, int surface, std::string& error);
  int NextFree(std::string& error);

  std::vector<Record> panels_;
  std::vector<Button> buttons_;
  std::vector<Control> controls_;
  std::vector<Key> keys_;
  std::vector<std::tuple<int, int, std::string>> texts_;
  // Button text by action name; an action without an entry shows its own name.
  std::map<std::string, std::string> shorts_;
  int fx_ = 0, fy_ = 0, fcolumn_ = 90, fpitch_ = 17, fw_ = 88, fh_ = 16;
  bool functions_ = false;
  // A keyrow line uses these values as they stand when it is read, so the keyboard line must come
  // before the rows.
  int kx_ = 0, ky_ = 0, kunit_ = 23, kpitch_ = 24, kh_ = 22;
  // Results.
  std::vector<Record> records_;
  Sprite sprites_[kIds];
  std::vector<Part> parts_;
  // The packing position in the parts picture, and the next number for sprites that have no id of
  // their own. Those numbers run 261..324, then 345..599.
  int cursorX_ = 0, cursorY_ = 0, rowHeight_ = 0, width_ = 0, nextFree_ = 261;
};

// Handles one line at a time and stops at the first bad one, with path and line number in the
// message. References between items, such as a button's panel, are checked in Build, so a button
// may precede its panel.
bool Layout::Read(const std::string& path, std::string& error) {
  std::ifstream file(path);
  // The comma form used throughout: it stores the message, then returns false.
  if (!file) return error = "cannot read " + path, false;
  std::string line;
  // Kept across all rows, so a name shared by several key codes gives its lowest code to the first
  // key listed and the next code to the second.
  std::vector<bool> usedCodes(kIds, false);
  for (int number = 1; std::getline(file, line); ++number) {
    std::istringstream in(line);
    std::string op;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    // A blank line fails the extraction, so op[0] is read only when op holds something.
    if (!(in >> op) || op[0] == '#') continue;
    // The remainder of the line without its leading spaces. Blanks inside it survive, which is why
    // a free text must be the last item on a line.
    auto rest = [&] {
      std::string text;
      std::getline(in, text);
      const std::size_t first = text.find_first_not_of(' ');
      return first == std::string::npos ? std::string() : text.substr(first);
    };
    if (op == "panel") {
      Record r;
      if (!(in >> r.id >> r.x >> r.y >> r.w >> r.h >> r.flags)) return error = where + "panel id x y w h flags", false;
      panels_.push_back(r);
    } else if (op == "button") {
      Button b;
      if (!(in >> b.panel >> b.id >> b.x >> b.y >> b.w >> b.h)) return error = where + "button panel id x y w h text", false;
      b.text = rest();
      buttons_.push_back(b);
    } else if (op == "functions") {
      if (!(in >> fx_ >> fy_ >> fcolumn_ >> fpitch_ >> fw_ >> fh_)) return error = where + "functions x y column pitch w h", false;
      functions_ = true;
    } else if (op == "short") {
      std::string action;
      if (!(in >> action)) return error = where + "short ACTION text", false;
      shorts_[action] = rest();
    } else if (op == "keyboard") {
      // With a unit of at least 4 pixels, one quarter is at least one pixel wide before the gap
      // between keys is taken off.
      if (!(in >> kx_ >> ky_ >> kunit_ >> kpitch_ >> kh_) || kunit_ < 4) return error = where + "keyboard x y unit pitch h", false;
    } else if (op == "keyrow") {
      int row = 0;
      if (!(in >> row)) return error = where + "keyrow row keys...", false;
      // The pen position along the row, in quarters of a key width.
      int quarters = 0;
      std::string token;
      while (in >> token) {
        // Only a plus with something behind it is a gap; a lone "+" goes on as a key name.
        if (token[0] == '+' && token.size() > 1) {
          quarters += std::atoi(token.c_str() + 1);
          continue;
        }
        std::string name = token, label;
        int width = 4, rows = 1;
        // The search starts at the second character so that a key named "=" keeps its name. The
        // label is cut off first, so marks inside it are not taken for suffixes.
        if (const std::size_t eq = name.find('=', 1); eq != std::string::npos) label = name.substr(eq + 1), name.resize(eq);
        // A suffix is its mark and a number ("NUM_*" is a name).
        auto suffix = [&](char mark, int& value) {
          // The mark must have a name before it and a digit after it; otherwise the name is left
          // whole and the default value stands.
          const std::size_t at = name.rfind(mark);
          if (at == std::string::npos || at == 0 || at + 1 >= name.size() || !std::isdigit((unsigned char)name[at + 1]))
            return;
          value = std::atoi(name.c_str() + at + 1);
          name.resize(at);
        };
        // The rows suffix is written last and must be taken first. With "NAME*6^2" this leaves
        // "NAME*6" for the next call; the other way round, cutting at '*' would drop "^2" unread.
        suffix('^', rows);
        suffix('*', width);
        if (width < 1 || rows < 1) return error = where + "a key's width and rows are at least 1", false;
        int code = 0;
        // Takes the lowest unused code of that name. Codes for which PresetControlName gives null
        // are passed over before the comparison.
        for (int c = kFirstKeyCode; c <= kLastKeyCode && !code; ++c)
          if (!usedCodes[std::size_t(c)] && PresetControlName(c) && name == PresetControlName(c)) code = c;
        // Reached for an unknown name and also when every code of that name is already used.
        if (!code) return error = where + "no key \"" + name + "\" left", false;
        usedCodes[std::size_t(code)] = true;
        Key k;
        k.code = code;
        k.x = kx_ + quarters * kunit_ / 4;
        // The difference of two rounded positions, less one pixel of gap, so rounding does not add
        // up along a row. With unit 23, a key 6 quarters wide starting at quarter 4 runs from 23
        // to 57 and is 33 wide; the next key starts at 57.
        k.w = (quarters + width) * kunit_ / 4 - quarters * kunit_ / 4 - 1;
        k.y = ky_ + row * kpitch_;
        // A taller key also covers the gaps between its rows: two rows with height 22 and pitch 24
        // make 46.
        k.h = kh_ + (rows - 1) * kpitch_;
        k.label = label.empty() ? name : label;
        keys_.push_back(k);
        quarters += width;
      }
    } else if (op == "control") {
      Control c;
      std::string shape;
      if (!(in >> c.panel >> c.code >> c.x >> c.y >> c.w >> c.h >> c.pair >> shape >> c.label) ||
          (shape != "disc" && shape != "box"))
        return error = where + "control panel code x y w h pair disc|box label text", false;
      c.disc = shape == "disc";
      c.text = rest();
      // A single dash stands for no text.
      if (c.text == "-") c.text.clear();
      // Codes up to kLastKeyCode belong to keyrow lines, so a control can never claim a key's id.
      if (!PresetCodeIsValid(c.code) || c.code <= kLastKeyCode) return error = where + "not a mouse or joystick code", false;
      controls_.push_back(c);
    } else if (op == "caption") {
      int x = 0, y = 0;
      if (!(in >> x >> y)) return error = where + "caption x y text", false;
      texts_.emplace_back(x, y, rest());
    } else {
      return error = where + "unknown line \"" + op + "\"", false;
    }
  }
  return true;
}

// Hands out numbers in rising order and jumps over the digits: after 324 comes 345. Returns 0 with
// the error set once the table is full.
int Layout::NextFree(std::string& error) {
  if (nextFree_ == kDigits) nextFree_ = kSmallDigits + 10;
  if (nextFree_ >= kIds) {
    error = "the sprite table is full";
    return 0;
  }
  return nextFree_++;
}

// Fills rows from left to right, each as high as its tallest picture, with one pixel between
// neighbours and between rows.
int Layout::Place(Part part, int sprite, int surface, std::string& error) {
  // Zero means NextFree failed; its message is left in place.
  if (!sprite) return 0;
  if (part.w < 1 || part.h < 1 || part.w + 2 > width_) return error = "a picture does not fit the parts", 0;
  // In a width of 640 a picture 60 wide at x = 600 would need 661, so it opens a new row below the
  // tallest one so far.
  if (cursorX_ + part.w + 1 > width_) cursorX_ = 0, cursorY_ += rowHeight_ + 1, rowHeight_ = 0;
  part.x = cursorX_, part.y = cursorY_;
  cursorX_ += part.w + 1;
  rowHeight_ = std::max(rowHeight_, part.h);
  parts_.push_back(part);
  // Only labels carry an advance, equal to their width.
  const int advance = part.kind == Part::kLabel ? part.w : 0;
  sprites_[sprite] = {surface, part.x, part.y, part.x + part.w, part.y + part.h, advance};
  return sprite;
}

// Turns the description into records and sprites. The order of the loops fixes both the order of
// the records and which free number each picture gets. Panel checks come after all panels are
// known. On failure the results are incomplete and must not be used.
bool Layout::Build(int baseWidth, int top, std::string& error) {
  // GenerateLayout makes the parts picture with this same width; the two must agree, or packed
  // pictures would be cut off at the right.
  width_ = std::max(baseWidth, 640);
  // Leaves one row free below the base picture.
  cursorY_ = top + 1;
  std::vector<bool> ids(kIds, false);
  // Panels, buttons, function slots, keys and controls share one range of ids, so each id is
  // claimed here before use.
  auto take = [&](int id) {
    if (id < 1 || id >= kIds || ids[std::size_t(id)]) return error = "id " + std::to_string(id) + " twice or outside 1..599", false;
    ids[std::size_t(id)] = true;
    return true;
  };
  for (const Record& p : panels_) {
    if (!take(p.id)) return false;
    records_.push_back(p);
  }
  auto hasPanel = [&](int id) { return std::any_of(panels_.begin(), panels_.end(), [&](const Record& p) { return p.id == id; }); };
  if ((functions_ && !hasPanel(kPanelFunctionsId)) || (!keys_.empty() && !hasPanel(5)))
    return error = "the function buttons need panel 4 and the keys panel 5", false;
  for (const Button& b : buttons_) {
    // If take has failed, its message is kept; otherwise the missing panel is reported.
    if (!take(b.id) || !hasPanel(b.panel)) return error.empty() ? (error = "button " + std::to_string(b.id) + " on no panel", false) : false;
    Record r{b.panel, b.id, 1, 0, b.w, b.h, b.x, b.y};
    Part normal = MakePart(Part::kButton, b.w, b.h, b.text, false);
    Part high = normal;
    high.kind = Part::kHighlight;
    if (!Place(normal, b.id, 5, error)) return false;
    // The normal picture lies under the button's own id, so only the highlighted one needs a free
    // number.
    r.highlight = Place(high, NextFree(error), 5, error);
    if (!r.highlight) return false;
    records_.push_back(r);
  }
  if (functions_) {
    int disabled = 0;
    for (int v = 0; v < kPresetVehicles; ++v)
      for (int f = 0; f < kPresetFunctions; ++f) {
        // Slots run through all functions of one vehicle before the next vehicle's begin.
        const int slot = kPresetFirstSlot + v * kPresetFunctions + f;
        if (!take(slot)) return false;
        const std::string action = PresetFunctionAction(v, f);
        Record r{kPanelFunctionsId, slot, 1, 0, fw_, fh_, fx_ + v * fcolumn_, fy_ + f * fpitch_};
        // This action name marks a function the vehicle lacks. Its slot is still claimed and
        // recorded, but with flags 0 and no picture of its own.
        if (action == "BADCODE") {
          r.flags = 0;
          // One bar serves all lacking functions and is placed when the first of them turns up.
          if (!disabled) {
            Part bar = MakePart(Part::kDisabled, fw_, fh_);
            disabled = Place(bar, NextFree(error), 5, error);
            if (!disabled) return false;
          }
          r.disabled = disabled;
        } else {
          const auto it = shorts_.find(action);
          const std::string name = it == shorts_.end() ? action : it->second;
          Part normal = MakePart(Part::kFunction, fw_, fh_, name, false);
          // DrawParts needs the index to choose which functions carry the direction mark.
          normal.value = f;
          Part high = normal;
          high.kind = Part::kFunctionHi;
          if (!Place(normal, slot, 5, error)) return false;
          r.highlight = Place(high, NextFree(error), 5, error);
          if (!r.highlight) return false;
          r.disabled = disabled;
        }
        records_.push_back(r);
      }
  }
  for (const Key& k : keys_) {
    if (!take(k.code)) return false;
    Record r{5, k.code, 1, 0, k.w, k.h, k.x, k.y};
    Part label = MakePart(Part::kLabel, plat::FontTextWidth(k.label, 1) + 1, 9, k.label);
    // The label goes under the key's code itself, so it uses up no free number.
    r.label = Place(label, k.code, 5, error);
    if (!r.label) return false;
    records_.push_back(r);
  }
  // Sprite numbers of the pictures shared by the numbered controls below; 0 until the first one is
  // placed.
  int sharedHigh = 0, sharedAssigned = 0;
  for (const Control& c : controls_) {
    if (!take(c.code) || !hasPanel(c.panel)) return error.empty() ? (error = "control on no panel", false) : false;
    Record r{c.panel, c.code, 1, c.pair, c.w, c.h, c.x, c.y};
    // The normal picture is the page's own.
    sprites_[c.code] = {4, c.x, c.y, c.x + c.w, c.y + c.h, 0};
    // These sixteen codes on panel 7 share one highlighted and one assigned picture, made with the
    // size, shape and text of the first such control listed. Each still gets its own label, a
    // blank plate 12 pixels wide.
    const bool numbered = c.panel == 7 && c.code >= 232 && c.code <= 247;
    Part high = MakePart(Part::kControlHi, c.w, c.h, c.text, c.disc);
    Part assigned = high;
    assigned.kind = Part::kControlAssigned;
    if (numbered) {
      if (!sharedHigh) sharedHigh = Place(high, NextFree(error), 5, error);
      if (!sharedAssigned) sharedAssigned = Place(assigned, NextFree(error), 5, error);
      r.highlight = sharedHigh, r.assigned = sharedAssigned;
    } else {
      r.highlight = Place(high, NextFree(error), 5, error);
      r.assigned = Place(assigned, NextFree(error), 5, error);
    }
    const std::string text = numbered ? std::string() : c.label;
    Part label = MakePart(Part::kLabel, numbered ? 12 : plat::FontTextWidth(text, 1) + 1, 9, text);
    r.label = Place(label, NextFree(error), 5, error);
    // Checks the three results together: a failed Place leaves 0 and its message behind.
    if (!r.highlight || !r.assigned || !r.label) return false;
    records_.push_back(r);
  }
  for (int d = 0; d < 10; ++d) {
    Part digit = MakePart(Part::kDigit, 6, 8);
    // Numerals run 1..9, then 0: d = 0 gives "1" as sprite 325 and d = 9 gives "0" as sprite 334.
    digit.value = (d + 1) % 10;
    if (!Place(digit, kDigits + d, 5, error)) return false;
  }
  for (int d = 0; d < 10; ++d) {
    Part digit = MakePart(Part::kSmallDigit, 3, 5);
    digit.value = (d + 1) % 10;
    if (!Place(digit, kSmallDigits + d, 5, error)) return false;
  }
  // Counts in the row still being filled, plus one closing pixel row.
  partsHeight = cursorY_ + rowHeight_ + 1;
  return error.empty();
}

// Two comma-separated tables, each closed by END: the records in Build's order, then the used
// sprites by rising number. The column order follows the comment line written above each table.
std::string Layout::RecordsText() const {
  std::string out = "VFG= 1\r\n";
  out += "# parent id tooltip flags pair - - w h x y normal highlight disabled assigned label\r\n";
  // Enough for a record's thirteen numbers at their longest: 11 characters each, with three zeros,
  // separators and line end, make 178 plus the terminator.
  char line[200];
  for (const Record& r : records_) {
    std::snprintf(line, sizeof line, "%d, %d, 0, %d, %d, 0, 0, %d, %d, %d, %d, %d, %d, %d, %d, %d\r\n", r.parent, r.id,
                  r.flags, r.pair, r.w, r.h, r.x, r.y, r.normal, r.highlight, r.disabled, r.assigned, r.label);
    out += line;
  }
  out += "END\r\n# surface index left top right bottom advance spare\r\n";
  // Number 0 means no sprite, so the table starts at 1.
  for (int i = 1; i < kIds; ++i) {
    const Sprite& s = sprites_[i];
    if (!s.surface) continue;
    std::snprintf(line, sizeof line, "%d, %d, %d, %d, %d, %d, %d, 0\r\n", s.surface, i, s.left, s.top, s.right, s.bottom,
                  s.advance);
    out += line;
  }
  out += "END\r\n";
  return out;
}

// Draws each part in the rectangle Place gave it. The picture must already be partsHeight high and
// filled with the key colour, as the gaps between parts are not painted here.
void Layout::DrawParts(Picture& p) const {
  for (const Part& part : parts_) {
    const int x = part.x, y = part.y, w = part.w, h = part.h;
    switch (part.kind) {
      case Part::kButton:
        p.Bevel(x, y, w, h, kFace, kLight, kDark), p.Centred(x, y, w, h, part.text, kInk);
        break;
      case Part::kHighlight:
        p.Bevel(x, y, w, h, kHiFace, kHiLight, kHiDark), p.Centred(x, y, w, h, part.text, kHiInk);
        break;
      case Part::kFunction:
      case Part::kFunctionHi: {
        const bool hi = part.kind == Part::kFunctionHi;
        p.Fill(x, y, w, h, hi ? 0x4A3A12 : kDim);
        p.Frame(x, y, w, h, hi ? kHiLight : kLight);
        // The second function of a direction pair carries a small mark where the
        // first's labels start.
        if (part.value < 10 && (part.value & 1)) p.Fill(x + 8, y + h / 2, 10, 2, hi ? kHiLight : kLight);
        // Right-aligned, ending two pixels before the button's edge, which leaves the left side
        // for the mark.
        p.Text(x + w - 2 - plat::FontTextWidth(part.text, 1), y + 1, part.text, hi ? kHiLight : kNameInk);
        break;
      }
      case Part::kDisabled:
        p.Fill(x, y, w, h, kKey), p.Fill(x + 4, y + h / 2, w - 8, 1, kDimInk);
        break;
      case Part::kControlHi:
      case Part::kControlAssigned: {
        const bool hi = part.kind == Part::kControlHi;
        // The key colour goes down first so that the corners outside a disc hold it.
        p.Fill(x, y, w, h, kKey);
        if (part.disc)
          p.Disc(x, y, w, h, hi ? kHiFace : kAssignFace);
        else
          p.Bevel(x, y, w, h, hi ? kHiFace : kAssignFace, hi ? kHiLight : kAssignLight, hi ? kHiDark : kAssignDark);
        if (!part.text.empty()) p.Centred(x, y, w, h, part.text, hi ? kHiInk : kInk);
        break;
      }
      case Part::kLabel:
        p.Fill(x, y, w, h, kLabelFace);
        // The numbered controls' labels have no text and stay bare plates.
        if (!part.text.empty()) p.Text(x + 1, y + 1, part.text, kLabelInk);
        break;
      case Part::kDigit:
        p.Fill(x, y, w, h, kKey), p.Text(x, y, std::string(1, char('0' + part.value)), kPageInk);
        break;
      case Part::kSmallDigit:
        p.Fill(x, y, w, h, kKey);
        // Bit 2 is the leftmost column: the value 6 in the second row of "1" sets columns 0 and 1.
        for (int row = 0; row < 5; ++row)
          for (int col = 0; col < 3; ++col)
            if (kSmallDigitRows[part.value][row] & (4 >> col)) p.Fill(x + col, y + row, 1, 1, kLabelInk);
        break;
    }
  }
}

Picture Layout::Background() const {
  Picture p;
  p.Make(640, 480, 0);
  // A vertical gradient from (18, 30, 64) at the top to (5, 7, 15) in row 479. No channel goes
  // below zero, so the shifted parts cannot disturb each other.
  for (int y = 0; y < 480; ++y) p.Fill(0, y, 640, 1, ((18 - y * 14 / 480) << 16) | ((30 - y * 24 / 480) << 8) | (64 - y * 50 / 480));
  p.Bevel(0, 0, 640, 24, 0x28385E, 0x6078A8, 0x0C1222);
  // Panels from id 5 up get a frame one pixel outside their area. The height is limited so that
  // the bottom line of a panel reaching past the screen falls on row 479.
  for (const Record& panel : panels_)
    if (panel.id >= 5) p.Frame(panel.x - 1, panel.y - 1, panel.w + 2, std::min(panel.h + 2, 480 - panel.y + 1), 0x5A6E9E);
  if (functions_)
    for (int v = 0; v < kPresetVehicles; ++v) {
      // Function positions are relative to their panel, so the headings need the panel's origin
      // added to line up with the columns.
      const Record* panel = nullptr;
      for (const Record& r : panels_)
        if (r.id == kPanelFunctionsId) panel = &r;
      if (!panel) break;
      p.Text(panel->x + fx_ + v * fcolumn_ + 2, panel->y + 1, PresetVehicleName(v), 0xE8C860);
    }
  for (const auto& [x, y, text] : texts_) p.Text(x, y, text, 0xB8C4E0);
  return p;
}

// The picture behind panel 5 (keys), 6 or 7 (controls). Anything other than 5 and 6 gets the last
// layout.
Picture Layout::Page(int panel) const {
  Picture p;
  p.Make(kPageWidth, kPageHeight, kPlate);
  p.Frame(0, 0, kPageWidth, kPageHeight, 0x8890A0);
  if (panel == 5) {
    for (const Key& k : keys_) {
      p.Fill(k.x, k.y, k.w, k.h, kKey);
      p.Frame(k.x, k.y, k.w, k.h, kKeyEdge);
      p.Text(k.x + 2, k.y + 2, k.label, kKeyInk);
    }
  } else if (panel == 6) {
    p.Disc(190, 8, 170, 136, 0x6A7080);
    p.Disc(196, 14, 158, 124, 0x8A90A0);
  } else {
    p.Bevel(8, 8, 230, 100, 0x585E6C, 0x8890A0, 0x202430);
    p.Disc(262, 8, 104, 104, 0x585E6C);
  }
  // Drawn at the same rectangle Build enters as the control's normal sprite on surface 4, so that
  // sprite shows exactly this art.
  for (const Control& c : controls_) {
    if (c.panel != panel) continue;
    if (c.disc)
      p.Disc(c.x, c.y, c.w, c.h, 0x303648);
    else
      p.Bevel(c.x, c.y, c.w, c.h, 0x303648, 0x707A90, 0x101218);
    if (!c.text.empty()) p.Centred(c.x, c.y, c.w, c.h, c.text, kPageInk);
  }
  return p;
}

}  // namespace

// Whatever part is asked for, the whole description is read and laid out, so the separately
// generated files agree and a mistake in it stops each of them.
bool GenerateLayout(Params& params, std::vector<std::uint8_t>& out) {
  const std::string source = params.Text("source", ""), part = params.Text("part", ""), base = params.Text("base", "");
  if (!params.error.empty()) return false;
  auto local = [&](const std::string& name) { return params.folder.empty() ? name : params.folder + "/" + name; };
  // Both names are required for every part and must be relative, without "..", since local() puts
  // the description's folder in front of them.
  if (source.empty() || source.find("..") != std::string::npos || source[0] == '/' || base.empty() ||
      base.find("..") != std::string::npos || base[0] == '/')
    return params.error = "source= and base= must name files beside this description", false;
  Layout layout;
  if (!layout.Read(local(source), params.error)) return false;
  UiPicture basePicture;
  // Must come before Build, because the base picture's height decides where the packed parts
  // begin.
  if (!DrawUiArt(local(base), basePicture, params.error)) return false;
  if (!layout.Build(basePicture.width, basePicture.height, params.error)) return false;
  UiPicture picture;
  Picture drawn;
  // The table is text and leaves here without going through the picture encoder.
  if (part == "records") {
    const std::string text = layout.RecordsText();
    out.assign(text.begin(), text.end());
    return true;
  } else if (part == "background") {
    drawn = layout.Background();
  } else if (part == "keyboard" || part == "mouse" || part == "joystick") {
    drawn = layout.Page(part == "keyboard" ? 5 : part == "mouse" ? 6 : 7);
  } else if (part == "parts") {
    // The key fill goes first, then the base at the top-left corner where the other menus expect
    // it, then the parts below.
    drawn.Make(std::max(basePicture.width, 640), layout.partsHeight, kKey);
    Picture b;
    b.width = basePicture.width, b.height = basePicture.height, b.pixels = basePicture.pixels;
    drawn.Paste(b, 0, 0);
    layout.DrawParts(drawn);
    picture.bits = 8;
  } else {
    return params.error = "part= is records, background, keyboard, mouse, joystick or parts", false;
  }
  picture.width = drawn.width, picture.height = drawn.height, picture.pixels = std::move(drawn.pixels);
  return EncodeUiArt(picture, local(source), out, params.error);
}

// Copies a text file with uniform line ends. An empty file gives empty output, and a last line
// without a line end receives one.
bool GenerateText(Params& params, std::vector<std::uint8_t>& out) {
  const std::string source = params.Text("source", "");
  if (!params.error.empty()) return false;
  if (source.empty() || source.find("..") != std::string::npos || source[0] == '/')
    return params.error = "source= must name a text beside this description", false;
  const std::string path = params.folder.empty() ? source : params.folder + "/" + source;
  std::ifstream file(path);
  if (!file) return params.error = "cannot read " + path, false;
  // Every line ends in a carriage return and a line feed, as the game's text files.
  std::string line;
  out.clear();
  while (std::getline(file, line)) {
    // Drops a carriage return already there; otherwise a source with both characters would end its
    // lines in two carriage returns.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.insert(out.end(), line.begin(), line.end());
    out.push_back('\r'), out.push_back('\n');
  }
  return true;
}

}  // namespace mkdata
