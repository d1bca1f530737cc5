// The map screen: what a stage view shows in its mode 1 while the player chooses a
// vehicle. The stage content draws DrawStagePanel (map picture, grid, panel art,
// vehicle column, roster) and then DrawStageMap (the icons the team may see).
#pragma once

#include <cstdint>

#include "screen/core/world/world_passes.h"

struct View;
struct TeamList;

// The map picture of the last panel drawn, in screen pixels.
struct MapScreenRect {
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  int valid = 0;
};
extern MapScreenRect g_mapScreenRect;

struct RadarMapping;
// The texels of the radar picture the map screen shows over its 255-unit picture: the
// square that holds the map, from (u0, v0), `size` texels wide, each drawn `zoom`
// design units wide (the whole picture, 255 units, for a map of 256 cells or none).
struct MapPictureWindow {
  float u0 = 0.0f, v0 = 0.0f, size = 255.0f, zoom = 1.0f;
};
MapPictureWindow MapPictureWindowOf(const RadarMapping& m);
extern float g_mapPanelOffsetY;

// The panel's design space: the largest 4:3 area of a view of width x height pixels.
struct MapDesignSpace {
  float offX = 0, offY = 0;  // offsets of the area, design units before the division
  float scale = 1;           // area width / 640
  float divisor = 1;         // 641 / area width
};
MapDesignSpace MapDesignSpaceOf(int width, int height);

// DrawStagePanel and DrawStageMap are declared with the world frame's passes.

// qsort order of team records by captured flags, most first.
int CompareTeamsByFlags(const void* a, const void* b);

// The roster's team list: the own team first (may be null), then every other team with
// members, those sorted by captured flags when there are two or more. Returns the count.
int MapRosterTeams(TeamList* own, TeamList** out, int capacity);

// The label of a team row ("TM 1" for team 0) into four characters.
void TeamLabel(int team, char out[5]);
