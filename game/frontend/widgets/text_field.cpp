/*
 * Draws menu text glyph by glyph and handles the keys and clicks that edit it. All state lies in
 * the TextField record, and the pause, the type-in and the caret advance inside TextFieldDraw, so
 * they stand still while the field is not drawn. The framed box is a cached picture: edits and
 * setters drop it, and the next draw of a boxed field builds it again. The click sound is given
 * back through the sound manager, which must therefore outlive the field.
 */
#include "game/frontend/widgets/text_field.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/core/sound/sound_manager.h"
#include "game/frontend/menu/menu_display.h"

namespace {

// Virtual-key codes; 8 is also the character code of Backspace, so TextFieldChar tests against the
// same constant.
constexpr int kKeyBackspace = 8, kKeyLeft = 37, kKeyRight = 39;

bool Printable(unsigned c) { return c >= 32 && c < 127; }

void DeleteSound(TextField& f) {
  if (f.typeSound && f.soundManager) f.soundManager->SoundDelete(f.typeSound);
  f.typeSound = nullptr;
}

void PlayClick(TextField& f) {
  if (!f.mute && f.typeSound && f.soundManager) f.soundManager->PlaySoundAt(f.typeSound);
}

// Glyph width x (maximum characters, else the length) + 4 by glyph height + 4: the box
// colour inside a frame, black along the bottom and the right, white along the top and
// the left.
void BuildBox(TextField& f) {
  // With 9 x 11 glyphs and a maximum of 10 the box is 94 x 15. The clamp leaves at least one pixel
  // each way, so the edge indexes w - 1 and h - 1 below stay valid.
  const long glyphs = f.maxChars >= 0 ? f.maxChars : long(f.text.size());
  auto box = std::make_unique<plat::Bitmap>();
  box->width = int(std::clamp<long>(long(f.glyphWidth) * glyphs + 4, 1, 16384));
  box->height = std::clamp(f.glyphHeight + 4, 1, 16384);
  box->bits = 24;
  box->pixels.assign(std::size_t(box->width) * std::size_t(box->height), RgbOfGdiColor(f.boxColor));
  const int w = box->width, h = box->height;
  auto at = [&](int x, int y) -> std::uint32_t& { return box->pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)]; };
  for (int x = 0; x < w; ++x) at(x, h - 1) = 0x000000;
  for (int y = 0; y < h; ++y) at(w - 1, y) = 0x000000;
  // White is drawn after black, so the top-right and bottom-left corners end up white.
  for (int x = 0; x < w; ++x) at(x, 0) = 0xFFFFFF;
  for (int y = 0; y < h; ++y) at(0, y) = 0xFFFFFF;
  f.box = std::move(box);
}

plat::Surface* TargetOf(TextField& f, plat::Surface* target) {
  if (target) return target;
  return f.display ? f.display->backBuffer : nullptr;
}

// A cell of the font bitmap, when it lies wholly on it.
bool FontCell(const TextField& f, const plat::SurfaceRect& r) {
  // Also false without a font or with a glyph size of 0, so such a field draws no glyphs instead
  // of failing.
  return f.font && r.left >= 0 && r.top >= 0 && r.right <= f.font->width() && r.bottom <= f.font->height() &&
         r.width() > 0 && r.height() > 0;
}

// The caret may stand one past the last character. TextFieldSetText can shorten the text without
// moving it, so the input handlers clamp before they use it as an index.
void ClampCaret(TextField& f) { f.caret = std::clamp<std::int32_t>(f.caret, 0, std::int32_t(f.text.size())); }

}  // namespace

TextField::~TextField() { DeleteSound(*this); }

std::unique_ptr<TextField> TextFieldCreate(const char* fontPath, MenuDisplay* display, SoundManager* sounds,
                                           int glyphWidth, int glyphHeight, int sheetOffset) {
  auto f = std::make_unique<TextField>();
  f->display = display;
  f->soundManager = sounds;
  f->glyphWidth = std::max(glyphWidth, 0);
  f->glyphHeight = std::max(glyphHeight, 0);
  f->sheetOffset = sheetOffset;
  TextFieldSetText(*f, " ");
  if (sounds) f->typeSound = sounds->SoundCreate("Type");
  if (display && display->directDraw && fontPath) {
    f->font = LoadUiBitmap(display->directDraw.get(), fontPath, 0, 0);
    if (f->font) SetColorKeyRGB(f->font.get(), kMenuKeyColor);
  }
  return f;
}

void TextFieldFree(std::unique_ptr<TextField> field) { field.reset(); }

Result TextFieldSetText(TextField& f, const char* text) {
  if (!text) return kResultFail;
  f.text = text;
  f.box.reset();
  if (f.boxed) BuildBox(f);
  return kResultOk;
}

// Goes through TextFieldSetText to drop or rebuild the box under the new flag, with a copy so that
// the string is not assigned from its own buffer.
void TextFieldSetBoxed(TextField& f, int flag) {
  f.boxed = flag;
  const std::string text = f.text;
  TextFieldSetText(f, text.c_str());
}

void TextFieldSetBoxColor(TextField& f, std::uint32_t gdiColor) {
  f.boxColor = gdiColor;
  f.box.reset();
}

void TextFieldSetMaxChars(TextField& f, int count) {
  f.maxChars = count < 0 ? -1 : count;
  f.box.reset();
}

// The old sound is deleted first, as the field holds just one; n = 3 asks for "Type V3".
void TextFieldSetVoice(TextField& f, long n) {
  char name[32];
  std::snprintf(name, sizeof name, "Type V%ld", n);
  DeleteSound(f);
  if (f.soundManager) f.typeSound = f.soundManager->SoundCreate(name);
}

Result TextFieldStartTypeInTimed(TextField& f, int pauseSteps, int typewriter, std::uint32_t pausePeriod,
                                 std::uint32_t typingPeriod) {
  f.typing = 0;
  f.started = 0;
  // An empty text has nothing to type, and size() - 1 below would wrap round to a huge step count.
  if (f.text.empty()) return kResultOk;
  f.typing = typewriter ? 1 : 0;
  f.lastSoundPosition = -1;
  f.pauseSteps = std::max(pauseSteps, 0);
  if (pauseSteps > 0) TickerInit(f.pauseTicker, std::uint32_t(pauseSteps), pausePeriod, nullptr, 0);
  TickerInit(f.typingTicker, std::uint32_t(f.text.size() - 1), typingPeriod, nullptr, 0);
  return kResultOk;
}

Result TextFieldStartTypeIn(TextField& f, int pauseSteps, int typewriter) {
  return TextFieldStartTypeInTimed(f, pauseSteps, typewriter, kTextFieldPauseMs, kTextFieldTypingMs);
}

void TextFieldSetEditable(TextField& f, int flag, const int* cornerXY) {
  f.editable = flag;
  // The rectangle is taken from the position at this moment: set the position first, since a later
  // move does not carry it along.
  if (cornerXY) f.editRect = {f.x, f.y, cornerXY[0], cornerXY[1]};
}

void TextFieldSetActive(TextField& f, int flag, int caretPosition) {
  f.active = flag;
  if (caretPosition != -1) f.caret = caretPosition;
  ClampCaret(f);
}

Result TextFieldSetCaretFrames(TextField& f, int x, int y, int width, int height, int frameCount) {
  const plat::SurfaceRect first = {x, y, x + width, y + height};
  TickerInit(f.caretTicker, std::uint32_t(std::max(frameCount, 1)), kTextFieldCaretMs, &first, 0);
  return kResultOk;
}

// The pause and the type-in advance before the target is checked, so they go on even when
// kResultFail comes back for want of a surface. Otherwise the result is that of the last blit
// made.
Result TextFieldDraw(TextField& f, plat::Surface* target) {
  plat::Surface* to = TargetOf(f, target);
  const int length = int(f.text.size());
  int visible = length;
  // The pause before the text shows.
  if (!f.started) {
    TickerAdvance(f.pauseTicker);
    // With 5 pause steps the text stays hidden at counts 0 to 3 and shows from count 4. Once
    // shown, `started` keeps the pause from running again until the next type-in start.
    if (std::int64_t(f.pauseTicker.count) + 1 < f.pauseSteps) visible = 0;
  }
  // Letter by letter, a click for each newly shown letter that is not a blank.
  if (visible != 0) {
    f.started = 1;
    if (f.typing) {
      TickerAdvance(f.typingTicker);
      visible = int(f.typingTicker.count) + 1;
      // For 10 letters, counts 0 to 7 show 1 to 8 of them; at count 8 the 9 is no longer below 9,
      // so the whole text appears and typing ends, which lets TextFieldChar accept input again.
      if (visible < length - 1) {
        // Several draws can fall within one ticker step; remembering the position gives one click
        // per step.
        if (visible != f.lastSoundPosition) {
          f.lastSoundPosition = visible;
          if (f.text[std::size_t(visible - 1)] != ' ') PlayClick(f);
        }
      } else {
        visible = length;
        f.typing = 0;
      }
    }
  }
  if (!to) return kResultFail;
  Result result = kResultOk;
  if (f.boxed) {
    if (!f.box) BuildBox(f);
    result = BlitBitmap(to, f.box.get(), 0, 0, 0, 0, f.x - 2, f.y - 2, f.box->width, f.box->height);
  }
  for (int i = 0; i < visible && i < length; ++i) {
    const unsigned c = static_cast<unsigned char>(f.text[std::size_t(i)]);
    // A skipped character still takes up its width, because the position comes from i. Codes below
    // 32 must not reach the unsigned subtraction, which would wrap.
    if (c == ' ' || c < 32) continue;
    // 'A' is 65, so 33 cells on: column 1, row 2. With 9 x 11 cells and sheet offset 32 its cell
    // is 9, 54 to 18, 65.
    const int column = int(c - 32) % 16, row = int(c - 32) / 16;
    const plat::SurfaceRect cell = {column * f.glyphWidth, f.sheetOffset + row * f.glyphHeight,
                                    (column + 1) * f.glyphWidth, f.sheetOffset + (row + 1) * f.glyphHeight};
    if (!FontCell(f, cell)) continue;
    const long gx = long(f.x) + long(i) * f.glyphWidth;
    if (gx >= to->width()) break;  // the rest lies past the right edge
    result = SurfaceBltFast(to, int(gx), f.y, f.font.get(), &cell);
  }
  if (f.active && f.editable) {
    TickerAdvance(f.caretTicker);
    // Without a frame for the present count, as before any caret frames are set, no caret is
    // drawn.
    if (f.caretTicker.count < f.caretTicker.frames.size()) {
      const plat::SurfaceRect& frame = f.caretTicker.frames[f.caretTicker.count];
      const long cx = long(f.x) + long(f.caret) * f.glyphWidth;
      if (FontCell(f, frame) && cx < to->width()) result = SurfaceBltFast(to, int(cx), f.y, f.font.get(), &frame);
    }
  }
  return result;
}

Result TextFieldKey(TextField& f, plat::WParam key, plat::LParam) {
  if (!(f.active && f.editable)) return kResultOk;
  ClampCaret(f);
  const int length = int(f.text.size());
  switch (int(key)) {
    case kKeyLeft:
      if (f.caret > 0) --f.caret;
      break;
    case kKeyRight:
      if (f.caret < length) ++f.caret;
      break;
    case kKeyBackspace:
      if (f.caret > 0) {
        if (f.caret != length) f.text.erase(std::size_t(f.caret), 1);
        --f.caret;
        f.box.reset();
      }
      break;
    default:
      break;
  }
  return kResultOk;
}

Result TextFieldChar(TextField& f, plat::WParam character, plat::LParam lParam) {
  if (f.typing) return kResultFail;
  if (!(f.active && f.editable)) return TextFieldKey(f, character, lParam);
  ClampCaret(f);
  const unsigned c = unsigned(character) & 0xFF;
  bool click = true;
  if (Printable(c)) {
    // Typing stops at the maximum: the text never grows past it.
    if (f.maxChars >= 0 && f.caret >= f.maxChars) {
      click = false;
    } else {
      // A typed character cuts off whatever follows the caret: "abcd" with the caret at 2 and 'x'
      // typed becomes "abx", caret 3. The new length is thus the caret plus one, which is why the
      // limit is tested against the caret.
      f.text.resize(std::size_t(f.caret));
      f.text.push_back(char(c));
      ++f.caret;
      f.box.reset();
    }
  } else if (c == unsigned(kKeyBackspace)) {
    if (f.caret > 0) {
      f.text.erase(std::size_t(f.caret - 1), 1);
      --f.caret;
      f.box.reset();
    }
  }
  // Other control characters and a Backspace at the start click too; only a character refused by
  // the limit is silent.
  if (click) PlayClick(f);
  return kResultOk;
}

int TextFieldClick(TextField& f, plat::WParam, plat::LParam lParam) {
  const int x = int(lParam & 0xFFFF), y = int((lParam >> 16) & 0xFFFF);
  const long length = long(f.text.size());
  const bool inEdit = x >= f.editRect.left && x < f.editRect.right && y >= f.editRect.top && y < f.editRect.bottom;
  // The text area is one cell wider than the text, so a click just behind the last letter counts:
  // 5 letters of width 9 at x = 100 take 101 to 153.
  const bool inText = x > f.x && long(x) < long(f.x) + (length + 1) * f.glyphWidth && y > f.y &&
                      y < f.y + f.glyphHeight;
  if (inEdit || inText) {
    f.active = 1;
    f.caret = std::int32_t(length);
    return f.caret;
  }
  if (f.active) {
    std::string trimmed = f.text;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    TextFieldSetText(f, trimmed.c_str());
    f.active = 0;
    ClampCaret(f);
    return -1;
  }
  // A click elsewhere on an inactive field changes nothing, so -1 is answered only by the click
  // that ends editing.
  return f.caret;
}

void TextFieldCopyText(const TextField& f, char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  const std::size_t n = std::min(f.text.size(), size - 1);
  std::memcpy(buffer, f.text.data(), n);
  buffer[n] = '\0';
}

std::unique_ptr<BitmapFont> BitmapFontCreate(MenuDisplay* display, const char* fontPath, int glyphWidth,
                                             int glyphHeight, int sheetOffset) {
  auto font = std::make_unique<BitmapFont>();
  font->glyphWidth = glyphWidth;
  font->glyphHeight = glyphHeight;
  font->sheetOffset = sheetOffset;
  if (display && display->directDraw && fontPath) {
    font->surface = LoadUiBitmap(display->directDraw.get(), fontPath, 0, 0);
    if (font->surface) SetColorKeyRGB(font->surface.get(), kMenuKeyColor);
  }
  return font;
}
