/*
 * Holds the rules behind the map table and draws nothing itself. BuildMapList scans the mode's
 * files, has ReadMapFacts pull two header values from each candidate and sorts what is left.
 * MissionState carries the selection between calls: ChooseFirstMap fills it in, once the caller
 * has set the highest mission, and StepMission moves it on. The indices kept there belong to one
 * list in one order, so a rebuilt or re-sorted list needs a fresh state.
 */
#include "game/frontend/screens/map_table/map_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/core/data/ui_record.h"
#include "platform/system/files.h"

namespace {

constexpr std::size_t kMissionByte = 67, kCapacityByte = 134;
constexpr std::int32_t kDuelGameKind = 402;

// Jumps to the opposite end instead of taking a remainder, which suits steps of one: with the
// range 1 to 5, 6 gives 1 and 0 gives 5.
int Wrap(int value, int low, int high) {
  if (value > high) return low;
  if (value < low) return high;
  return value;
}

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

}  // namespace

MapMode MapTableMode(const UiData& ui) {
  if (ui.gameKind == kDuelGameKind) return MapMode::kDuel;
  return ui.multiplayer ? MapMode::kMulti : MapMode::kSingle;
}

char MapModeLetter(MapMode mode) {
  switch (mode) {
    case MapMode::kSingle: return 's';
    case MapMode::kDuel: return 'j';
    default: return 'p';
  }
}

const char* MapModePattern(MapMode mode) {
  switch (mode) {
    case MapMode::kSingle: return "*.mas";
    case MapMode::kDuel: return "*.maj";
    default: return "*.map";
  }
}

MapHeaderFacts ReadMapFacts(const char* name, MapMode mode) {
  MapHeaderFacts facts;
  if (!name || !*name) return facts;
  std::uint8_t* block = LoadMapFile(name, MapModeLetter(mode));
  if (!block) return facts;
  // kCapacityByte is the larger of the two offsets, so this one test covers both reads.
  if (MapHeaderSize(block) > kCapacityByte) {
    facts.loads = true;
    facts.mission = int(std::int8_t(block[kMissionByte]));
    facts.capacity = int(std::int8_t(block[kCapacityByte]));
  }
  // Both values are copied out by now; a block with a short header has to be released here too.
  FreeMapFile(block);
  return facts;
}

std::vector<MapListEntry> BuildMapList(MapMode mode, int localPlayers) {
  std::vector<MapListEntry> list;
  for (const std::string& file : plat::ListFolder("Data\\Maps", MapModePattern(mode))) {
    if (file.size() <= 4) continue;
    const std::string name = file.substr(0, file.size() - 4);
    // Cutting a longer name would name another map's file.
    if (name.size() > std::size_t(kMapNameMax)) {
      ConsolePrintf("Warning: the map \"%s\" has a name longer than %d characters and is not listed", file.c_str(),
                    kMapNameMax);
      continue;
    }
    const MapHeaderFacts facts = ReadMapFacts(name.c_str(), mode);
    if (!facts.loads) continue;
    if (mode != MapMode::kDuel && facts.capacity < localPlayers) continue;
    MapListEntry entry;
    // No terminator is copied: the entry starts zeroed with 12 bytes and the name has at most 11.
    std::memcpy(entry.name, name.c_str(), name.size());
    entry.mission = facts.mission;
    entry.capacity = facts.capacity;
    list.push_back(entry);
  }
  SortMapList(list, mode);
  return list;
}

bool MapListLess(const MapListEntry& a, const MapListEntry& b, MapMode mode) {
  if (mode == MapMode::kMulti && a.capacity != b.capacity) return a.capacity < b.capacity;
  const char *p = a.name, *q = b.name;
  for (; *p && *q; ++p, ++q) {
    const int x = std::toupper(static_cast<unsigned char>(*p)), y = std::toupper(static_cast<unsigned char>(*q));
    if (x != y) return x < y;
  }
  // Equal names must give false, or the sort would lack the strict order it requires. "Arena"
  // against "Arena2" gives true.
  return *p == 0 && *q != 0;
}

void SortMapList(std::vector<MapListEntry>& list, MapMode mode) {
  std::stable_sort(list.begin(), list.end(),
                   [mode](const MapListEntry& a, const MapListEntry& b) { return MapListLess(a, b, mode); });
}

int HighestUnlockedMission(std::uint32_t points, bool hasRecord) {
  // 35000 points give level 3 and so mission 5; from 70000 points on the cap of 9 holds.
  const int level = hasRecord ? int(std::min<std::uint32_t>(points / 10000, 9)) : 0;
  return std::min(level + 2, kHighestMission);
}

int FindMapEntry(const std::vector<MapListEntry>& list, const char* name) {
  if (!name) return -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (SameName(list[i].name, name)) return int(i);
  return -1;
}

int StepMapEntry(const std::vector<MapListEntry>& list, int index, int step, int mission) {
  const int n = int(list.size());
  if (n == 0) return 0;
  int i = std::clamp(index, 0, n - 1);
  for (int steps = 1; steps <= 2 * n + 1; ++steps) {
    // Adding n before the second remainder keeps a backward step in range: from 0 with n = 5, -1
    // becomes 4. The loop runs long enough to return to the starting entry, so a mission's only
    // map finds itself.
    i = ((i + step) % n + n) % n;
    if (mission < 0 || list[std::size_t(i)].mission == mission) return i;
  }
  return 0;
}

void StepMission(const std::vector<MapListEntry>& list, MissionState& state, int step) {
  const int n = int(list.size());
  state.mission = Wrap(state.mission + step, kLowestMission, state.highest);
  // Each round that finds no entry of the mission moves it on once more; after every
  // mission was tried the first entry is shown.
  for (int round = 0; round <= kHighestMission; ++round) {
    // A remembered index within the list wins over searching, so coming back to a mission shows
    // the same map again. -1 marks a mission with nothing remembered.
    const int remembered = state.remembered[state.mission];
    if (remembered >= 0 && remembered < n) {
      state.index = remembered;
      return;
    }
    int i = n ? std::clamp(state.index, 0, n - 1) : 0;
    // The search starts at the current entry itself, not after it. Testing n stops an empty list
    // before it is indexed or used as a divisor.
    for (int steps = 0; steps <= 2 * n && n; ++steps, i = (i + 1) % n) {
      if (list[std::size_t(i)].mission != state.mission) continue;
      state.index = i;
      state.Remember();
      return;
    }
    state.index = 0;
    state.mission = Wrap(state.mission + step, kLowestMission, state.highest);
  }
  state.index = 0;
}

void ChooseFirstMap(const std::vector<MapListEntry>& list, MapMode mode, const char* mapName, int localPlayers,
                    MissionState& state) {
  state.index = 0;
  if (mode == MapMode::kDuel || list.empty()) {
    state.Remember();
    return;
  }
  std::string name = mapName ? mapName : "";
  MapHeaderFacts facts = ReadMapFacts(name.c_str(), mode);
  if (facts.loads && facts.capacity < localPlayers) {
    name = "Arena";
    facts = ReadMapFacts(name.c_str(), mode);
  }
  if (mode == MapMode::kSingle && facts.loads) {
    // Clamped because the mission indexes remembered, whose last slot is 9.
    state.mission = std::clamp(facts.mission, kLowestMission, kHighestMission);
    if (state.mission > state.highest) {
      name = "01-Learn";
      facts = ReadMapFacts(name.c_str(), mode);
      state.mission = std::clamp(facts.loads ? facts.mission : kLowestMission, kLowestMission, state.highest);
    }
  }
  const int found = FindMapEntry(list, name.c_str());
  if (found >= 0) {
    state.index = found;
  } else if (mode == MapMode::kSingle) {
    state.mission = Wrap(state.mission + 1, kLowestMission, state.highest);
  }
  state.Remember();
}

int SwatchPlayer(int swatch, int localPlayers) {
  // Rows stand for 1 to 4 players. With two, the left swatches are player 0 and the right ones
  // player 1; with three, both bottom swatches belong to player 2.
  static constexpr int kPlayers[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 2}, {0, 1, 2, 3}};
  return kPlayers[std::clamp(localPlayers, 1, 4) - 1][swatch & 3];
}

int NextLocalPlayerColour(const std::int32_t* colourIndices, int localPlayers, int player) {
  constexpr int kColours = 20, kNeverGiven = 7;
  localPlayers = std::clamp(localPlayers, 1, 4);
  int colour = colourIndices[player];
  // The player's own colour counts as taken too. With two players on 5 and 6, stepping the first
  // tries 6 (taken) and 7 (barred), then settles on 8. At most five of the 20 numbers are barred,
  // so a full round finds a free one.
  for (int tries = 0; tries < kColours; ++tries) {
    colour = colour < 0 || colour >= kColours - 1 ? 0 : colour + 1;
    bool taken = colour == kNeverGiven;
    for (int i = 0; i < localPlayers && !taken; ++i) taken = colourIndices[i] == colour;
    if (!taken) return colour;
  }
  return colourIndices[player];
}
