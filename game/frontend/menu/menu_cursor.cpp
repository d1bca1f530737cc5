/*
 * Drives the system cursor and draws a picture cursor in its place. The wait functions share one
 * flag and one remembered shape, so a single end undoes a begin however often begin was called. A
 * menu cursor hides the system cursor at creation and shows it again in MenuCursorFree, so the two
 * calls must be paired. In between, MenuCursorDraw follows the hidden cursor's position and blits
 * the ticker's current cell.
 */
#include "game/frontend/menu/menu_cursor.h"

#include "game/frontend/menu/menu_display.h"
#include "platform/display/window.h"

namespace {

// Whether a wait cursor shows, and the shape it replaced.
bool s_waitShowing = false;
plat::CursorShape s_beforeWait = plat::CursorShape::kArrow;

}  // namespace

void WaitCursorBegin() {
  // A second begin must not store the shape again: it would remember the hourglass, and
  // WaitCursorEnd could never bring the earlier shape back.
  if (s_waitShowing) return;
  s_beforeWait = plat::SetCursorShape(plat::CursorShape::kWait);
  s_waitShowing = true;
}

void WaitCursorEnd() {
  if (!s_waitShowing) return;
  plat::SetCursorShape(s_beforeWait);
  s_waitShowing = false;
}

bool WaitCursorShowing() { return s_waitShowing; }

std::unique_ptr<MenuCursor> MenuCursorCreate(MenuDisplay* display, const char* bitmapPath,
                                             const plat::SurfaceRect& firstCell, int cellCount) {
  auto cursor = std::make_unique<MenuCursor>();
  cursor->display = display;
  // A count below 1 is raised to 1, so the ticker is always asked for at least one cell.
  TickerInit(cursor->ticker, std::uint32_t(cellCount < 1 ? 1 : cellCount), 75, &firstCell, 0);
  // Without a display or a readable picture the surface stays null. The cursor is still returned,
  // and MenuCursorDraw then draws nothing.
  if (display && display->directDraw) {
    cursor->surface = LoadUiBitmap(display->directDraw.get(), bitmapPath, 0, 0);
    if (cursor->surface) SetColorKeyRGB(cursor->surface.get(), kMenuKeyColor);
  }
  cursor->visible = true;
  plat::ShowCursor(false);
  return cursor;
}

void MenuCursorFree(std::unique_ptr<MenuCursor> cursor) {
  if (!cursor) return;
  plat::ShowCursor(true);
}

void MenuCursorDraw(MenuCursor* cursor) {
  if (!cursor || !cursor->visible || !cursor->display || !cursor->display->backBuffer || !cursor->surface) return;
  int x = 0, y = 0;
  plat::GetCursorPos(x, y);
  TickerAdvance(cursor->ticker);
  if (cursor->ticker.frames.empty()) return;
  // The modulo keeps the index inside the frames however far the count runs. The cell is copied
  // because ClipBlitRect cuts it.
  plat::SurfaceRect source = cursor->ticker.frames[cursor->ticker.count % cursor->ticker.frames.size()];
  plat::SurfaceRect target{x, y, cursor->display->width, cursor->display->height};
  if (!ClipBlitRect(source, target)) return;
  SurfaceBltFast(cursor->display->backBuffer, target.left, target.top, cursor->surface.get(), &source);
}

int ShowCursorForce(bool show) {
  int count = plat::ShowCursor(show);
  const int wanted = show ? 0 : -1;
  // With a count of 2 and hide wanted, the first call gives 1, then two more hides give 0 and -1.
  // The limit ends the loop if the count never arrives.
  for (int i = 0; i < 100 && count != wanted; ++i) count = plat::ShowCursor(count < wanted);
  return count;
}

const plat::SurfaceRect CaretSprite::kFrames[8] = {{0, 19, 8, 27},  {8, 19, 16, 27},  {16, 19, 24, 27},
                                                   {24, 19, 32, 27}, {32, 19, 40, 27}, {40, 19, 48, 27},
                                                   {48, 19, 56, 27}, {56, 19, 64, 27}};

CaretSprite::CaretSprite(MenuDisplay* display, const char* bitmapPath, int x, int y)
    : animator_(display, bitmapPath, x, y, kFrames, 8, 0, 0, 0, 80) {}
