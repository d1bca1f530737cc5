// Every line of text in the menus: a string drawn glyph by glyph from a font bitmap
// onto the menu display, optionally on a framed box, optionally typed out letter by
// letter with a key click after a pause, and optionally editable with an animated
// caret. The font sheet holds cells of glyph width x glyph height in 16 columns from
// the sheet offset down; character c (32, the space, upward) is in column (c - 32) % 16
// and row (c - 32) / 16. Also the font record the name screen keeps (BitmapFont).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"
#include "game/frontend/menu/ticker.h"
#include "platform/display/surface.h"
#include "platform/display/window.h"

struct MenuDisplay;
struct Sound;
class SoundManager;

// The menus' font picture and its cells.
inline constexpr const char* kMenuFontPath = "Data\\UIArt\\UIfont1.BMP";
inline constexpr int kMenuGlyphWidth = 9, kMenuGlyphHeight = 11, kMenuSheetOffset = 32;

// Default box colour: yellow, a GDI colour 0x00BBGGRR.
inline constexpr std::uint32_t kTextFieldBoxColor = 0x00FFFF;
inline constexpr std::uint32_t kTextFieldPauseMs = 50, kTextFieldTypingMs = 75, kTextFieldCaretMs = 75;

struct TextField {
  std::int32_t boxed = 0;
  std::unique_ptr<plat::Surface> font;  // keyed on cyan; null when the load failed
  SoundManager* soundManager = nullptr;
  Sound* typeSound = nullptr;  // owned, through soundManager
  std::int32_t mute = 0;
  int glyphHeight = 0, glyphWidth = 0;
  int x = 0, y = 0;  // top-left of the first glyph
  std::string text;
  int sheetOffset = 0;
  MenuDisplay* display = nullptr;
  std::unique_ptr<plat::Bitmap> box;  // rebuilt when the text or the boxed flag changes
  std::int32_t typing = 0;            // typing out letter by letter
  std::int32_t pauseSteps = 0;
  std::int32_t lastSoundPosition = -1;
  std::int32_t active = 0, editable = 0;
  std::int32_t caret = 0;
  std::uint32_t boxColor = kTextFieldBoxColor;
  std::int32_t maxChars = -1;  // -1: none; else the box's width in glyphs and the typing limit
  Ticker caretTicker, typingTicker, pauseTicker;
  std::int32_t started = 0;
  plat::SurfaceRect editRect;  // an extra click area that activates the field

  TextField() = default;
  ~TextField();
  TextField(const TextField&) = delete;
  TextField& operator=(const TextField&) = delete;
};

// All flags 0, no maximum, the text " ", the "Type" click when a sound manager is
// given, the font loaded and keyed on cyan (a failed load draws no glyphs).
std::unique_ptr<TextField> TextFieldCreate(const char* fontPath, MenuDisplay* display, SoundManager* sounds,
                                           int glyphWidth, int glyphHeight, int sheetOffset);
void TextFieldFree(std::unique_ptr<TextField> field);
// kResultFail for a null text; else replaces it (and the box). 0.
Result TextFieldSetText(TextField& f, const char* text);
void TextFieldSetBoxed(TextField& f, int flag);
inline void TextFieldSetPos(TextField& f, int x, int y) { f.x = x, f.y = y; }
void TextFieldSetBoxColor(TextField& f, std::uint32_t gdiColor);
// The box's width in glyphs and the most characters typing may give the text.
void TextFieldSetMaxChars(TextField& f, int count);
// The key click becomes the sound "Type V<n>".
void TextFieldSetVoice(TextField& f, long n);
Result TextFieldStartTypeIn(TextField& f, int pauseSteps, int typewriter);
Result TextFieldStartTypeInTimed(TextField& f, int pauseSteps, int typewriter, std::uint32_t pausePeriod,
                                 std::uint32_t typingPeriod);
// With a corner, the edit rectangle runs from the field's position to it.
void TextFieldSetEditable(TextField& f, int flag, const int* cornerXY = nullptr);
// -1 keeps the caret where it is.
void TextFieldSetActive(TextField& f, int flag, int caretPosition);
// Frame i of the caret: x + width * i, y, width x height in the font bitmap, 75 ms each.
Result TextFieldSetCaretFrames(TextField& f, int x, int y, int width, int height, int frameCount);
// One frame onto the target, or the display's back buffer when it is null.
Result TextFieldDraw(TextField& f, plat::Surface* target = nullptr);
// WM_CHAR: typing and Backspace while active and editable. kResultFail while the text
// is being typed out.
Result TextFieldChar(TextField& f, plat::WParam character, plat::LParam lParam);
// Key-down: Left and Right move the caret, Backspace removes. Only while active and
// editable.
Result TextFieldKey(TextField& f, plat::WParam key, plat::LParam lParam);
// A click on the field makes it active with the caret at the end (answers the caret);
// a click elsewhere ends editing of an active field (trailing blanks trimmed; -1).
int TextFieldClick(TextField& f, plat::WParam wParam, plat::LParam lParam);
// Copies the text into a buffer of `size` bytes, cut to fit and zero-ended.
void TextFieldCopyText(const TextField& f, char* buffer, std::size_t size);

// The font record of the name screen: kept, drawn through nothing.
struct BitmapFont {
  std::unique_ptr<plat::Surface> surface;
  int glyphHeight = 0, glyphWidth = 0, sheetOffset = 0;
};
std::unique_ptr<BitmapFont> BitmapFontCreate(MenuDisplay* display, const char* fontPath, int glyphWidth,
                                             int glyphHeight, int sheetOffset);

// The surface of a GDI colour's 0x00RRGGBB form.
constexpr std::uint32_t RgbOfGdiColor(std::uint32_t gdi) {
  return ((gdi & 0xFF) << 16) | (gdi & 0xFF00) | ((gdi >> 16) & 0xFF);
}
