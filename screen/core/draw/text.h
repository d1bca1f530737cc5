// The module's text service: the font texture "TetextD1" (16 x 16 cells of 16 x 16
// texels), the text colour with its stack of 8, the drop shadow, and DrawText with
// its control codes:
//   CR back to the line's start; LF and the zero byte to the next line; tab to the
//   next stop of 4 cells; 2, 3 or 4 + letter: palette colour "a".."z", team or
//   player colour entry "a".."q" ("!" white), the previous colour pushed; 5 + "s"
//   drop shadow on (any other letter off); 6 pops the colour.
// Positions are pixels relative to the top-left corner of the view being drawn.
#pragma once

#include <cstdint>

#include "common/result.h"

struct Texture;

enum TextColorKind : int { kTextPalette = 0, kTextTeam = 1, kTextPlayer = 2 };

// TextureAdd of the font with point sampling; ScreenInit's result.
Result LoadFontTexture();
void ReleaseFontTexture();
Texture* FontTexture();

// shadow -1 keeps the shadow flag, 0 or 1 sets it and applies the text state. The
// colour stack is emptied; kind -1 or a negative index re-applies the current colour.
void BeginText(int shadow, int kind, int index);
void EndText();
void SetTextColor(int kind, int index);
void ResetTextColorStack();
void SetTextShadow(int flag);
// Draws and advances *x, *y; length 0 means up to the terminating zero.
void DrawText(float* x, float* y, const char* text, int length, float charWidth, float charHeight);

// The current text colour 0x00RRGGBB and the colour stack's depth (for tests).
std::uint32_t TextColor();
int TextColorStackDepth();
// Resets the text state to what a loaded module has.
void ResetTextState();
