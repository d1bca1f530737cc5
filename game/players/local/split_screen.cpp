// The split-screen layout tables and the layout of the local players' views.
#include "game/players/local/split_screen.h"

#include <algorithm>

#include "game/core/data/db_schema.h"
#include "game/players/players.h"
#include "game/players/session/session.h"

std::int32_t g_viewLayout = 0;
std::uint8_t g_viewSize = 100;

namespace {

// Per mode, per player count 1..4, the cells in slot order. The stacked mode's two
// upper views end at x1 639 and, for three and four players, the upper right one at
// y1 236: these are part of the layout.
constexpr ViewCell kCells[2][4][4] = {
    {
        {{0, 0, 640, 480}},
        {{0, 0, 318, 480}, {322, 0, 640, 480}},
        {{0, 0, 318, 238}, {322, 0, 640, 238}, {161, 242, 479, 480}},
        {{0, 0, 318, 238}, {322, 0, 640, 238}, {0, 242, 318, 480}, {322, 242, 640, 480}},
    },
    {
        {{0, 0, 640, 480}},
        {{0, 0, 639, 238}, {0, 242, 640, 480}},
        {{0, 0, 318, 238}, {322, 0, 640, 236}, {161, 242, 479, 480}},
        {{0, 0, 318, 238}, {322, 0, 640, 236}, {0, 242, 318, 480}, {322, 242, 640, 480}},
    },
};

// The players that get a cell: the human ones of the local slots.
bool TakesCell(const LocalPlayer* p) {
  return p && static_cast<const Player*>(p) != static_cast<const Player*>(g_computerPlayer);
}

}  // namespace

ViewCell SplitScreenCell(int mode, int players, int index, int sizePercent) {
  const int row = std::clamp(players, 1, 4) - 1;
  ViewCell c = kCells[mode == 1 ? 1 : 0][row][std::clamp(index, 0, row)];
  // size x 6.4 and size x 4.8, truncated: in whole numbers, size x 32 / 5 and x 24 / 5.
  const int size = std::clamp(sizePercent, 0, 100);
  const int w = size * 32 / 5, h = size * 24 / 5;
  if (w < c.x1 - c.x0) {
    const int d = (c.x1 - c.x0 - w) >> 1;
    c.x0 += d;
    c.x1 -= d;
  }
  if (h < c.y1 - c.y0) {
    const int d = (c.y1 - c.y0 - h) >> 1;
    c.y0 += d;
    c.y1 -= d;
  }
  return c;
}

void SplitScreenLayout() {
  int players = 0;
  for (LocalPlayer* p : g_localPlayers) players += TakesCell(p);
  int index = 0;
  for (LocalPlayer* p : g_localPlayers) {
    if (!TakesCell(p)) continue;
    const ViewCell c = SplitScreenCell(g_viewLayout, players, index++, g_viewSize);
    p->SetViewRect(c.x0, c.y0, c.x1, c.y1);
  }
}

void SetViewLayout(int mode) {
  if ((mode != 0 && mode != 1) || mode == g_viewLayout) return;
  g_viewLayout = mode;
  SplitScreenLayout();
}

void SetViewSize(int percent) {
  const int low = std::min<int>(g_worldSettings.prefs.min_window_scale, 100);
  g_viewSize = std::uint8_t(std::clamp(percent, low, 100));
  SplitScreenLayout();
}
