/*
 * Draws text as textured glyph cells and keeps the font, the current colour, the colour stack and
 * the shadow flag in one state that successive calls share. BeginText prepares the device and
 * empties the colour stack, DrawText splits its bytes into printable runs and control characters,
 * and EndText puts the depth test and the colour key back. Runs go cell by cell to DrawScreenRect,
 * while control characters move the position or change the shared state between runs. A colour
 * chosen in one DrawText call therefore still holds in the next one. The font has to be loaded
 * before BeginText, which otherwise selects no texture.
 */
#include "screen/core/module/back_end.h"
#include "screen/core/draw/text.h"

#include <cstring>

#include "interface/screen_exports.h"
#include "screen/core/draw/colour_entries.h"
#include "screen/core/draw/colour_tables.h"
#include "screen/core/module/device.h"
#include "screen/core/draw/draw2d.h"
#include "screen/core/module/views.h"

namespace {

constexpr int kStackSize = 8;
constexpr int kTabCells = 4;
constexpr float kShadowOffset = 1.0f;
constexpr std::uint32_t kWhite = 0xFFFFFF;

struct TextState {
  Texture* font = nullptr;
  std::uint32_t colour = kWhite;
  std::uint32_t stack[kStackSize] = {};
  int depth = 0;
  int shadow = -1;  // -1 not set yet, 0 off, 1 on
};
TextState s_text;

bool IsControl(unsigned char c) {
  return c == '\r' || c == '\n' || c == '\t' || c == 2 || c == 3 || c == 4 || c == 5 || c == 6 || c == 0;
}

void ApplyTextBlend() {
  const ScreenDevice& dev = Device();
  // One/zero blending writes the source over the destination, so it is the colour key on 0 that
  // can keep a cell's background off the screen. EndText switches the key off again.
  dev.AlphaBlendFunction(kDevBlendOne, kDevBlendZero, kDevBlendOne, kDevBlendZero);
  dev.ColorCombine(kDevCombineFuncScaleOther, kDevCombineFactorLocal, kDevCombineLocalConstant,
                   kDevCombineOtherTexture, false);
  dev.ChromakeyMode(kDevChromaOn);
  dev.ChromakeyValue(0);
}

// Selects a colour and applies it when it differs from the current one.
void SelectColour(std::uint32_t colour) {
  // This skips the device call on the strength of the remembered colour alone, so code that sets
  // the constant colour directly must send s_text.colour again afterwards.
  if (colour == s_text.colour) return;
  s_text.colour = colour;
  Device().ConstantColorValue(colour);
}

// The value of entry `index` of a kind's table; false when out of its range.
bool EntryValue(int kind, int index, std::uint32_t* out) {
  // When the result is false, *out is left unwritten, so callers may read it only after true.
  if (index < 0) return false;
  switch (kind) {
    case kTextPalette:
      if (index >= kPaletteCount) return false;
      *out = ColorPalette[std::size_t(index)];
      return true;
    case kTextTeam:
      if (index >= kColorEntryCount) return false;
      *out = TeamColorTable[index].value;
      return true;
    case kTextPlayer:
      if (index >= kColorEntryCount) return false;
      *out = PlayerColorTable[index].value;
      return true;
    default:
      return false;
  }
}

void DrawRun(float x, float y, const unsigned char* run, int count, float cw, float ch) {
  const CurrentView& cv = g_currentView;
  for (int i = 0; i < count; ++i, x += cw) {
    if (x >= cv.clipWidth) break;
    const unsigned code = run[i];
    if (code == ' ' || x < -cw) continue;
    // The character code is the cell number, 16 cells to a row: 'A' is 65, so column 1 and row 4,
    // texel origin (16, 64). The extent of 15.5 stays inside the 16-texel cell.
    const float s = float(code % 16) * 16.0f, t = float(code / 16) * 16.0f;
    DrawScreenRect(x, y, cw, ch, 1.0f, s, t, 15.5f, 15.5f);
  }
}

}  // namespace

Result LoadFontTexture() {
  Texture* font = nullptr;
  Result r = TextureAdd("TetextD1", &font, 0);
  s_text.font = r == kResultOk ? font : nullptr;
  if (s_text.font) BackEnd().SetTextureFilter(s_text.font, kDevFilterPoint, kDevFilterPoint);
  return r;
}

void ReleaseFontTexture() { s_text.font = nullptr; }

Texture* FontTexture() { return s_text.font; }

void ResetTextState() { s_text = TextState{}; }

std::uint32_t TextColor() { return s_text.colour; }
int TextColorStackDepth() { return s_text.depth; }

void SetTextShadow(int flag) {
  if (flag == -1) return;
  s_text.shadow = flag ? 1 : 0;
  ApplyTextBlend();
}

void BeginText(int shadow, int kind, int index) {
  SetTextShadow(shadow);
  s_text.depth = 0;
  if (kind == -1 || index < 0) {
    Device().ConstantColorValue(s_text.colour);
  } else {
    SetTextColor(kind, index);
    // SetTextColor sends nothing when the colour is unchanged or the index is out of range, yet
    // other drawing may have altered the device's constant colour, so it is sent here in any case.
    Device().ConstantColorValue(s_text.colour);
  }
  if (s_text.font) TextureSelect(s_text.font);
  Device().TexCombineFunction(0, kDevTexCombineDecal);
  Device().DepthBufferFunction(kDevCmpAlways);
}

void EndText() {
  Device().DepthBufferFunction(kDevCmpLessEqual);
  Device().ChromakeyMode(kDevChromaOff);
}

void SetTextColor(int kind, int index) {
  std::uint32_t value;
  if (EntryValue(kind, index, &value)) SelectColour(value);
}

void ResetTextColorStack() { s_text.depth = 0; }

void DrawText(float* px, float* py, const char* text, int length, float cw, float ch) {
  if (!px || !py || !text) return;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // With a positive length, zero bytes inside the text are line breaks; otherwise the first zero
  // byte ends it.
  const int n = length > 0 ? length : int(std::strlen(text));
  const CurrentView& cv = g_currentView;
  const float startX = *px;
  float x = *px, y = *py;
  int i = 0;
  while (i < n) {
    // 1. The run up to the first control character.
    int runEnd = i;
    while (runEnd < n && !IsControl(p[runEnd])) ++runEnd;
    const int count = runEnd - i;
    if (count > 0) {
      // 2. Runs wholly outside the view are skipped and do not move the position.
      const bool outside = y < -ch || y >= cv.clipHeight || x >= cv.clipWidth;
      if (!outside) {
        // 3. The drop shadow first, in black, one pixel right and down.
        if (s_text.shadow == 1) {
          // The black goes straight to the device and not through SelectColour, so s_text.colour
          // still holds the text colour that is sent again after the shadow.
          Device().ConstantColorValue(0);
          s_text.shadow = 0;
          DrawRun(x + kShadowOffset, y + kShadowOffset, p + i, count, cw, ch);
          s_text.shadow = 1;
          Device().ConstantColorValue(s_text.colour);
        }
        DrawRun(x, y, p + i, count, cw, ch);
        x += cw * float(count);
      }
    }
    i = runEnd;
    if (i >= n) break;
    // 4. One control character.
    const unsigned char c = p[i++];
    switch (c) {
      case '\n':
      case 0:
        x = startX;
        y += ch;
        break;
      case '\r':
        x = startX;
        break;
      case '\t': {
        const int column = cw > 0.0f ? int((x - startX) / cw) : 0;
        // Rounds the column up to a multiple of 4: column 5 gives (5 + 3) / 4 * 4 = 8, and a
        // column already on a stop stays there.
        const int stop = (column + kTabCells - 1) / kTabCells * kTabCells;
        x = startX + float(stop) * cw;
        break;
      }
      case 2:
      case 3:
      case 4:
      case 5: {
        // A code is honoured only with its letter and two more characters after it;
        // otherwise it is dropped and the letter is drawn as text.
        if (n - i < 3) break;
        const unsigned char letter = p[i++];
        if (c == 5) {
          const int flag = letter == 's' ? 1 : 0;
          if (flag != s_text.shadow) SetTextShadow(flag);
          break;
        }
        // The push happens even when the letter names no entry, which keeps a later code 6 paired
        // with this one. With 8 colours stacked the push is left out, but the new colour is still
        // selected.
        if (s_text.depth < kStackSize) s_text.stack[s_text.depth++] = s_text.colour;
        if (letter == '!') {
          SelectColour(kWhite);
        } else if (letter >= 'a' && letter <= 'z') {
          const int kind = c == 2 ? kTextPalette : c == 3 ? kTextTeam : kTextPlayer;
          SetTextColor(kind, letter - 'a');
        }
        break;
      }
      case 6:
        if (s_text.depth > 0) SelectColour(s_text.stack[--s_text.depth]);
        break;
      default:
        break;
    }
  }
  *px = x;
  *py = y;
}
