// The split screen: each human local player's view gets a cell of the 640 x 480
// virtual screen from a table per layout mode (0 side by side, 1 stacked for two
// players) and per number of players, shrunk about the cell's centre by the view size
// percentage. The computer player takes a local slot but no cell.
#pragma once

#include <cstdint>

// A cell: x0, y0, x1, y1, inclusive, in virtual 640 x 480 units.
struct ViewCell {
  int x0, y0, x1, y1;
  bool operator==(const ViewCell&) const = default;
};

// The cell of the n-th player (0-based, in slot order) of `players` (0..4; 0 and 1
// both give the full screen) in layout `mode` (0 or 1) at `sizePercent`.
ViewCell SplitScreenCell(int mode, int players, int index, int sizePercent);

// Lays every human local player's view out again: after a local player came or went,
// the layout or the size changed.
void SplitScreenLayout();
// The layout mode, 0 (default) or 1: a change lays the views out again; the same mode
// or a value other than 0 and 1 changes nothing.
void SetViewLayout(int mode);
extern std::int32_t g_viewLayout;
// The view size in percent, held between prefs.min_window_scale and 100; lays the
// views out again.
void SetViewSize(int percent);
extern std::uint8_t g_viewSize;
