// The menus' three cursor services: the hourglass while something loads, the menus'
// own animated cursor drawn into each frame, and a forced show or hide of the system
// cursor; and the animated typing caret of the entry fields.
#pragma once

#include <memory>
#include <vector>

#include "common/result.h"
#include "game/frontend/menu/sprite_animator.h"
#include "game/frontend/menu/ticker.h"
#include "platform/display/cursor.h"
#include "platform/display/surface.h"

struct MenuDisplay;

// Shows the hourglass unless a wait cursor is already showing, keeping the cursor it
// replaces; WaitCursorEnd puts that back.
void WaitCursorBegin();
void WaitCursorEnd();
bool WaitCursorShowing();

struct MenuCursor {
  bool visible = false;
  MenuDisplay* display = nullptr;          // borrowed
  std::unique_ptr<plat::Surface> surface;  // the cells, keyed on cyan
  Ticker ticker;                           // one step a cell, 75 ms each
};

// The cells lie side by side to the right of the first; the system cursor is hidden
// while the menu cursor lives.
std::unique_ptr<MenuCursor> MenuCursorCreate(MenuDisplay* display, const char* bitmapPath,
                                             const plat::SurfaceRect& firstCell, int cellCount);
// Shows the system cursor again and frees the cursor.
void MenuCursorFree(std::unique_ptr<MenuCursor> cursor);
// When visible: the current cell at the system cursor's position, clipped to the
// display, onto the back buffer.
void MenuCursorDraw(MenuCursor* cursor);

// ShowCursor, then as many further calls (at most 100) as bring the display count to
// 0 (show) or -1 (hide); answers the last count.
int ShowCursorForce(bool show);

// The typing caret: 8 cells of 8 x 8 at x 0, 8, ..., 56 and y 19 of a bitmap, 80 ms
// each, moved a glyph of the menu font (9 pixels) at a time.
class CaretSprite {
 public:
  CaretSprite(MenuDisplay* display, const char* bitmapPath, int x, int y);
  void MoveRight() { animator_.SetPosition(animator_.x() + kStep, animator_.y()); }
  void MoveLeft() { animator_.SetPosition(animator_.x() - kStep, animator_.y()); }
  void MoveTo(int x, int y) { animator_.SetPosition(x, y); }
  void Draw() { animator_.Draw(nullptr); }
  void SetPaused(bool paused) { animator_.SetPaused(paused); }
  const SpriteAnimator& animator() const { return animator_; }

  static constexpr int kStep = 9;
  static const plat::SurfaceRect kFrames[8];

 private:
  SpriteAnimator animator_;
};
