// A picture of the computer player's cost grid for looking at (tests and debugging):
// one square per map cell, row 0 (z = 0) at the top, coloured by what the grid's
// vehicle class pays to enter it, with a route drawn over it.
#pragma once

#include "common/writers/bmp_writer.h"
#include "game/players/computer/paths/path_search.h"

// Colours: cells the class never enters (deep water and cliffs for ground vehicles,
// land for the PT boat, the last row and column) dark; roads and bridges that cost 1
// grey; every other cell by what a step into it costs (with the mine and turret marks
// of the last search) from green (1) through yellow to red (100 and more). The route's
// cells get a yellow square inside, its first cell a cyan one and its last a white
// one. `scale` pixels per cell (1..16); an empty picture without a grid.
BmpPicture CostGridPicture(const PathNode* route, int scale);

// The colours the picture uses for a route, for tests that read it back.
inline constexpr std::uint32_t kPictureRoute = 0xFFE000;
inline constexpr std::uint32_t kPictureRouteStart = 0x00E0FF;
inline constexpr std::uint32_t kPictureRouteGoal = 0xFFFFFF;
