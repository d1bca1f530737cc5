/*
 * Renders a tooltip's text into a picture when it is created or its text replaced; drawing then
 * just copies that picture to the back buffer. Whether it shows depends on two pieces of state,
 * the cursor position of the last draw and the time of the last reset, so the owner must both draw
 * and reset its list regularly. Loaded tooltips belong to the list they are added to, and
 * FreeTooltips is what deletes them.
 */
#include "game/frontend/widgets/tooltip.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "game/frontend/menu/menu_display.h"
#include "game/frontend/string_table.h"
#include "platform/display/bitmap_font.h"
#include "platform/system/clock.h"
#include "platform/display/painter.h"
#include "platform/display/window.h"

namespace {

constexpr int kInset = 3;

// Text grows in whole multiples of the font cell; a height below one cell still gives scale 1.
int ScaleOf(int fontHeight) { return std::clamp(fontHeight / plat::kFontCellHeight, 1, 8); }

void Render(ToolTip& tip) {
  tip.bitmap.reset();
  const TooltipLayout layout = TooltipMeasure(tip.text, tip.fontHeight);
  // Text 60 wide and 12 high makes a 66 x 18 picture. The height is that of the wrapped lines, not
  // the estimate in layout.height.
  const int width = layout.width + 2 * kInset, height = layout.wrappedHeight + 2 * kInset;
  tip.bitmapRect = {0, 0, width, height};
  auto surface = plat::Surface::Create(width, height, 32);
  // The old picture is already gone here, so after a failure ToolTipDraw shows nothing.
  if (!surface) return;
  plat::Painter painter(surface.get());
  painter.SetTextScale(ScaleOf(tip.fontHeight));
  painter.FillRect({0, 0, width, height}, plat::RgbOfGdiColor(tip.color));
  painter.FillRect({0, height - 1, width, height}, 0x000000);
  painter.FillRect({width - 1, 0, width, height}, 0x000000);
  painter.FillRect({0, 0, width, 1}, 0xFFFFFF);
  painter.FillRect({0, 0, 1, height}, 0xFFFFFF);
  painter.SetTextColor(0x000000);
  painter.DrawTextWrapped({kInset, kInset, width - kInset, height}, tip.text, true);
  auto bitmap = std::make_unique<plat::Bitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bits = 32;
  bitmap->pixels = surface->ToRgb();
  tip.bitmap = std::move(bitmap);
}

// A whole decimal number, optionally negative, within the int range.
bool Number(std::string_view field, int& out) {
  if (field.empty()) return false;
  const char* end = field.data() + field.size();
  // from_chars takes no leading blank or plus sign, and the end test turns away a tail as in
  // "12px".
  const auto [at, error] = std::from_chars(field.data(), end, out);
  return error == std::errc() && at == end;
}

// The fields of a line between "|" separators (empty fields do not count).
std::vector<std::string_view> Fields(std::string_view line) {
  // The views point into the line and must not outlive it. "a||b" gives two fields, so an empty
  // field moves the later ones forward and the line comes up short.
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t bar = line.find('|');
    const std::string_view field = line.substr(0, bar);
    if (!field.empty()) fields.push_back(field);
    if (bar == std::string_view::npos) break;
    line.remove_prefix(bar + 1);
  }
  return fields;
}

}  // namespace

TooltipLayout TooltipMeasure(const std::string& text, int fontHeight) {
  auto probe = plat::Surface::Create(1, 1, 32);
  plat::Painter painter(probe.get());
  painter.SetTextScale(ScaleOf(fontHeight));
  TooltipLayout layout;
  const plat::TextSize size = painter.TextExtent(text);
  const int lineHeight = plat::kFontCellHeight * painter.textScale();
  layout.measuredWidth = size.width;
  layout.width = size.width;
  layout.height = std::max(size.height, lineHeight);
  if (size.width > kTooltipMaxWidth) {
    layout.width = kTooltipMaxWidth;
    // Integer division: a measured width of 250 gives 250 / 100 + 1 = 3 lines.
    layout.height = lineHeight * (size.width / 100 + 1);
  }
  const plat::TextSize wrapped =
      painter.DrawTextWrapped({0, 0, layout.width, 1 << 20}, text, true, /*measureOnly=*/true);
  layout.wrappedHeight = wrapped.height;
  return layout;
}

std::unique_ptr<ToolTip> ToolTipCreate(MenuDisplay* display, const plat::SurfaceRect& hot, const char* text,
                                       std::uint32_t delay, int fontHeight, std::uint32_t gdiColor) {
  auto tip = std::make_unique<ToolTip>();
  tip->display = display;
  tip->hot = hot;
  tip->delay = delay;
  tip->fontHeight = fontHeight;
  tip->color = gdiColor;
  tip->text = text ? text : "";
  Render(*tip);
  // Noted after rendering, so the time that takes does not count towards the delay.
  tip->lastReset = plat::TimeMs();
  return tip;
}

Result ToolTipSetText(ToolTip& tip, const char* text) {
  if (!text) return kResultFail;
  tip.text = text;
  Render(tip);
  return kResultOk;
}

void ToolTipReset(ToolTip& tip) { tip.lastReset = plat::TimeMs(); }

void ToolTipFree(ToolTip& tip) {
  tip.text.clear();
  tip.bitmap.reset();
  ListNodeUnlink(&tip.node);
}

int ToolTipDraw(ToolTip& tip) {
  int x = 0, y = 0;
  plat::GetCursorPos(x, y);
  const bool inside = x > tip.hot.left && x < tip.hot.right && y > tip.hot.top && y < tip.hot.bottom;
  // Movement is only noted here, so a tip needs two draws at the same spot. The delay is not
  // restarted by it; that is left to ToolTipReset.
  if (x != tip.lastX || y != tip.lastY || !inside) {
    tip.lastX = x, tip.lastY = y;
    return 0;
  }
  // The delay must be exceeded: at exactly 1500 ms a tip with that delay is still hidden.
  if (plat::TimeMs() - tip.lastReset <= tip.delay || !tip.bitmap || !tip.display || !tip.display->backBuffer) return 0;
  const int width = tip.bitmap->width, height = tip.bitmap->height;
  int left = x + kTooltipCursorOffset, top = y + kTooltipCursorOffset;
  // On a display 640 wide, a tip 100 wide with the cursor at x = 600 would start at 617 and is
  // moved back to 540.
  if (left + width > tip.display->width) left = tip.display->width - width;
  if (top + height > tip.display->height) top = tip.display->height - height;
  BlitBitmap(tip.display->backBuffer, tip.bitmap.get(), 0, 0, width, height, left, top, width, height);
  return 1;
}

Result LoadSectionTooltipsFrom(const StringTable& table, const char* section, ListHead& list, MenuDisplay* display) {
  if (!section) return kResultOk;
  for (const TextEntry* entry = StringTableFirst(table); entry; entry = StringTableNext(entry)) {
    if (!entry->text) continue;
    const std::vector<std::string_view> f = Fields(entry->text);
    if (f.size() < 7 || f[0] != "FOOLTIP" || f[1] != section) continue;
    plat::SurfaceRect hot;
    if (!Number(f[2], hot.left) || !Number(f[3], hot.top) || !Number(f[4], hot.right) || !Number(f[5], hot.bottom))
      continue;
    if (hot.left > hot.right || hot.top > hot.bottom) continue;
    // The text ends at the next "|", and further fields are ignored. The copy supplies the
    // terminating zero that a view lacks.
    const std::string text(f[6]);
    // release() hands the tooltip over to the list through its node.
    list.AddTail(&ToolTipCreate(display, hot, text.c_str(), kTooltipDelayMs, kTooltipFontHeight, kTooltipColor)
                      .release()
                      ->node);
  }
  return kResultOk;
}

Result LoadSectionTooltips(const char* section, ListHead& list, MenuDisplay* display) {
  return LoadSectionTooltipsFrom(g_stringTable, section, list, display);
}

void FreeTooltips(ListHead& list) {
  // ToolTipFree unlinks the node before the delete, which is what moves the loop on to the next
  // tooltip.
  while (ToolTip* tip = list.FirstOwner<ToolTip>()) {
    ToolTipFree(*tip);
    delete tip;
  }
}

void DrawTooltips(ListHead& list) {
  // The node without a next is the list's end marker and has no tooltip, so the walk stops before
  // it.
  for (ListNode* n = list.first(); n->next; n = n->next) ToolTipDraw(*n->Owner<ToolTip>());
}

void ResetTooltips(ListHead& list) {
  for (ListNode* n = list.first(); n->next; n = n->next) ToolTipReset(*n->Owner<ToolTip>());
}
