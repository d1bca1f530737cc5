// The map table's list: the maps of the game mode that suit the local players, in the
// order the table shows them, the missions a single player's career has unlocked, and
// the steps between maps and missions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UiData;

// The game modes of the table and their map files.
enum class MapMode { kSingle = 1, kDuel = 2, kMulti = 3 };
// Duel when the game kind is the duel (402), whatever else holds; else multiplayer when
// the record says so; else single play.
MapMode MapTableMode(const UiData& ui);
char MapModeLetter(MapMode mode);       // 's', 'j', 'p'
const char* MapModePattern(MapMode mode);  // "*.mas", "*.maj", "*.map"

inline constexpr int kMapNameMax = 11;
inline constexpr int kLowestMission = 1, kHighestMission = 9;

struct MapListEntry {
  char name[kMapNameMax + 1] = {};
  std::int32_t mission = 0;
  std::int32_t capacity = 0;
};

// What a map's header says, through the map loader (false: it refuses the map).
struct MapHeaderFacts {
  bool loads = false;
  int mission = 0, capacity = 0;
};
MapHeaderFacts ReadMapFacts(const char* name, MapMode mode);

// The mode's maps of "Data\Maps\" in name order: every one the loader takes in duel
// mode, otherwise those for at least `localPlayers`. A name longer than 11 characters
// is left out with a "Warning: " line. Sorted as MapListLess says.
std::vector<MapListEntry> BuildMapList(MapMode mode, int localPlayers);
// Names compare letter by letter upper-cased, a common prefix's shorter name first;
// multiplayer lists by capacity first.
bool MapListLess(const MapListEntry& a, const MapListEntry& b, MapMode mode);
void SortMapList(std::vector<MapListEntry>& list, MapMode mode);

// The highest mission a career of these points opens: its level (points / 10000, 0..9;
// 0 without a record) + 2, at most 9.
int HighestUnlockedMission(std::uint32_t points, bool hasRecord);

// The entry of a name (case ignored), or -1.
int FindMapEntry(const std::vector<MapListEntry>& list, const char* name);
// The next (step +1) or previous (-1) entry from `index`, wrapping; with a mission
// (single play) the next of that mission, or 0 when it has none.
int StepMapEntry(const std::vector<MapListEntry>& list, int index, int step, int mission);

// The table's single-player state: the mission shown, its range, the entry shown and
// the entry last shown in each mission.
struct MissionState {
  int mission = kLowestMission;
  int highest = kLowestMission + 1;
  int index = 0;
  int remembered[kHighestMission + 1];
  MissionState() {
    for (int& r : remembered) r = -1;
  }
  void Remember() {
    if (mission >= 0 && mission <= kHighestMission) remembered[mission] = index;
  }
};
// Mission up (+1) or down (-1), wrapping within lowest..highest: the entry remembered
// for the new mission, else the first of it from the current entry; a mission without
// any entry moves the mission on again (after a full round, the entry becomes 0).
void StepMission(const std::vector<MapListEntry>& list, MissionState& state, int step);

// The first map the table shows for the map name of the record: in duel mode the
// first entry; otherwise the named map, "Arena" when it holds too few players, and in
// single play "01-Learn" when its mission is not yet open. Sets the state's mission
// and entry.
void ChooseFirstMap(const std::vector<MapListEntry>& list, MapMode mode, const char* mapName, int localPlayers,
                    MissionState& state);

// The local players' colours. The player each swatch (top left, top right, bottom
// left, bottom right) shows, by the number of local players.
int SwatchPlayer(int swatch, int localPlayers);
// A local player's next colour number: one on (19 wraps to 0), passing over 7 and the
// colours of every local player.
int NextLocalPlayerColour(const std::int32_t* colourIndices, int localPlayers, int player);
