/*
 * Keeps the cursor's display count and shape as shared state, passing visibility to
 * ShowMouseCursor and the shape to SDL.
 */
#include "platform/display/cursor.h"

#include <SDL.h>

#include "platform/display/sdl_init.h"
#include "platform/display/window.h"

namespace plat {

namespace {

int s_count = 0;
CursorShape s_shape = CursorShape::kArrow;
SDL_Cursor* s_cursors[2] = {};

}  // namespace

int ShowCursor(bool show) {
  // Two hides from 0 give -2, so the first show (-1) still leaves it hidden.
  s_count += show ? 1 : -1;
  ShowMouseCursor(s_count >= 0);
  return s_count;
}

int CursorDisplayCount() { return s_count; }

CursorShape SetCursorShape(CursorShape shape) {
  const CursorShape previous = s_shape;
  // Recorded even without SDL video, so CurrentCursorShape still answers it.
  s_shape = shape;
  if (SdlRunning(kSdlVideo)) {
    const int i = shape == CursorShape::kWait ? 1 : 0;
    // System cursors are kept for the program's life: SDL frees them with its video.
    if (!s_cursors[i]) s_cursors[i] = SDL_CreateSystemCursor(i ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
    // A failed creation leaves null here, so the next call tries again.
    if (s_cursors[i]) SDL_SetCursor(s_cursors[i]);
  }
  return previous;
}

CursorShape CurrentCursorShape() { return s_shape; }

}  // namespace plat
