// The system mouse cursor as the menus drive it: a display counter that ShowCursor
// moves up or down by one (the cursor shows while the count is 0 or above, so hides
// and shows nest), and the system's own shapes (the arrow, the hourglass).
#pragma once

namespace plat {

// One step of the display counter, which starts at 0 (shown); answers the new count.
int ShowCursor(bool show);
// The count as it stands.
int CursorDisplayCount();

enum class CursorShape { kArrow, kWait };
// Sets the system cursor's shape; answers the shape it had.
CursorShape SetCursorShape(CursorShape shape);
CursorShape CurrentCursorShape();

}  // namespace plat
