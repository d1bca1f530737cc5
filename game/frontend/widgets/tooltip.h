// Tooltips: a small framed text shown near the cursor once it has rested for a while
// strictly inside a rectangle of the screen. Each screen loads its own from the
// language file's tooltip lines for its section,
//     FOOLTIP|<section>|<left>|<top>|<right>|<bottom>|<text>
// (section names compared exactly; the rectangle in decimal numbers), keeps them in a
// list, resets them on every mouse event and draws them in its frame.
//
// The text is drawn in the platform layer's bitmap font, centred and word-wrapped: a
// text wider than 160 pixels is wrapped in 160. The picture is the text's size plus 3
// on every side, the background colour inside a one-pixel frame (white top and left,
// black bottom and right), the text black.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/list.h"
#include "common/result.h"
#include "platform/display/surface.h"

struct MenuDisplay;
struct StringTable;

// What the tooltip lines give every tooltip.
inline constexpr std::uint32_t kTooltipDelayMs = 1500;
inline constexpr int kTooltipFontHeight = 12;
inline constexpr std::uint32_t kTooltipColor = 255;  // GDI colour 0x00BBGGRR: pure red
inline constexpr int kTooltipMaxWidth = 160;
inline constexpr int kTooltipCursorOffset = 17;

struct ToolTip {
  ListNode node;  // owner: the tooltip
  std::string text;
  plat::SurfaceRect hot;         // the cursor must lie strictly inside
  plat::SurfaceRect bitmapRect;  // 0, 0, width, height
  std::uint32_t delay = 0;       // milliseconds
  MenuDisplay* display = nullptr;  // borrowed
  std::uint32_t color = kTooltipColor;
  int lastX = -32768, lastY = -32768;  // the last cursor position seen
  int fontHeight = kTooltipFontHeight;
  std::unique_ptr<plat::Bitmap> bitmap;
  std::uint32_t lastReset = 0;

  ToolTip() { node.owner = this; }
};

// The sizes of a tooltip's text: `width` x `height` is the rectangle it is wrapped in
// (a text wider than the maximum takes the maximum and its line height times
// (measured width / 100 + 1)), `wrappedHeight` the height the wrapped lines take.
struct TooltipLayout {
  int measuredWidth = 0, width = 0, height = 0, wrappedHeight = 0;
};
TooltipLayout TooltipMeasure(const std::string& text, int fontHeight);

// A tooltip with a copy of the text, rendered, its time noted.
std::unique_ptr<ToolTip> ToolTipCreate(MenuDisplay* display, const plat::SurfaceRect& hot, const char* text,
                                       std::uint32_t delay, int fontHeight, std::uint32_t gdiColor);
// kResultFail for a null text; otherwise replaces it and renders it again.
Result ToolTipSetText(ToolTip& tip, const char* text);
// Restarts the delay.
void ToolTipReset(ToolTip& tip);
// Frees the text and the picture and unlinks the node (the tooltip itself stays).
void ToolTipFree(ToolTip& tip);
// Shows the tip on the display's back buffer at the cursor + 17, pushed back inside the
// display, when the cursor has stayed at one place strictly inside the hot rectangle
// since the last draw and the delay has passed since the last reset. 1 when shown.
int ToolTipDraw(ToolTip& tip);

// Appends a tooltip for every well-formed tooltip line of the section, in file order
// (delay 1500 ms, font height 12, pure red). Lines with fields missing or not
// numeric, an inverted rectangle or an empty text are skipped. 0.
Result LoadSectionTooltips(const char* section, ListHead& list, MenuDisplay* display);
Result LoadSectionTooltipsFrom(const StringTable& table, const char* section, ListHead& list, MenuDisplay* display);
// Every tooltip of the list: freed and deleted, drawn, or reset.
void FreeTooltips(ListHead& list);
void DrawTooltips(ListHead& list);
void ResetTooltips(ListHead& list);
