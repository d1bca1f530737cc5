// The record of menu choices and options (1188 bytes) that the menus fill and the
// engine, the game and the screen module read: engine state, one record for the whole
// run. Its defaults and its files are the menus' (game/frontend/ui_data.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct UiData {
  std::uint32_t localPlayerColorValue[4] = {};  // byte 0
  // byte 16: each local player's team choice; 1..4 adds " -t" to its "player" line
  // (the lobby start writes the lobby team into the first).
  std::int32_t localPlayerTeam[4] = {};
  char playerNames[5][6] = {};                // byte 32
  char mapName[260] = {};                     // byte 62
  char gameName[260] = {};                    // byte 322
  char commandLine[260] = {};                 // byte 582
  std::uint8_t alignment842[2] = {};          // byte 842
  std::uint32_t hostSecondToggle = 0;         // byte 844
  std::int32_t netComputerOpponent = 0;       // byte 848: a computer opponent in network games
  std::uint32_t menuSounds = 1;               // byte 852
  std::uint32_t hostingFlag = 0;              // byte 856
  std::int32_t multiplayer = 0;               // byte 860: a multiplayer set-up
  std::int32_t localPlayerCountLess1 = 0;     // byte 864: 0..3
  std::int32_t teamCountChoice = 2;           // byte 868
  std::int32_t flagsToWin = 1;                // byte 872
  std::int32_t maxPlayers = 16;               // byte 876
  std::int32_t joinTimeChoice = 2;            // byte 880: 1 one, 2 five, 3 ten, 4 twenty minutes, 5 no limit
  std::int32_t gameKind = 400;                // byte 884: 400 rogue, 401 team game, 402 duel
  std::int32_t connectionKind = 0;            // byte 888: 300 single player, 301.. network kinds
  std::uint32_t unused892 = 0;                // byte 892
  // The detail percentages 0..100; the screen module reads all but the pyrotechnic
  // one. The object detail is also the scenery the launch keeps of the nature.
  std::int32_t terrainDetail = 0;      // byte 896
  std::int32_t objectDetail = 0;       // byte 900
  std::int32_t shadowDetail = 0;       // byte 904
  std::int32_t pyroDetail = 0;         // byte 908
  std::int32_t lineOfSightDetail = 0;  // byte 912
  std::int32_t fogDetail = 0;          // byte 916
  std::int32_t turretsOn = 100;        // byte 920: 0 or 100
  std::int32_t samSitesOn = 100;       // byte 924
  std::int32_t gunTowersOn = 100;      // byte 928
  std::int32_t firstColorIndex = 9;    // byte 932
  std::int32_t netComputerSkill = 50;  // byte 936: 0..100
  std::int32_t godMode = 0;            // byte 940: 0 or 100
  std::int32_t unlimitedAmmo = 0;      // byte 944
  std::int32_t unlimitedFuel = 0;      // byte 948
  std::int32_t carrierCheat = 0;       // byte 952
  std::int32_t vehiclesCheat = 0;      // byte 956
  // The tracks of the player's own audio CD chosen for each situation (negative:
  // none), and whether that CD replaces the game's music.
  std::int32_t cdTrackTank = -1;    // byte 960
  std::int32_t cdTrackJeep = -1;    // byte 964 (also the jeep with a flag)
  std::int32_t cdTrackAsv = -1;     // byte 968
  std::int32_t cdTrackJet = -1;     // byte 972
  std::int32_t cdTrackHeli = -1;    // byte 976
  std::int32_t cdTrackPtBoat = -1;  // byte 980
  std::int32_t cdOwnDisc = 0;       // byte 984: nonzero selects the own CD
  std::int32_t musicLevel = 75;     // byte 988: music off at 0
  std::int32_t soundVolume = 75;    // byte 992: 0..100
  std::int32_t crosshairs = 100;    // byte 996: 0 or 100
  std::int32_t centerTurret = 0;    // byte 1000: 0 or 100
  std::int32_t unused1004 = 50;     // byte 1004
  std::int32_t fullResolution = 1;  // byte 1008: 0 makes the software screen module draw at half size
  std::int32_t unused1012 = 50;     // byte 1012
  std::int32_t viewSize = 100;      // byte 1016: 0..100
  char screenModuleName[32] = {};   // byte 1020
  std::uint32_t unused1052 = 0;     // byte 1052
  std::int32_t videosOn = 100;      // byte 1056
  char controlPresetName[32] = {};  // byte 1060
  std::int32_t localPlayerColorIndex[4] = {9, 5, 6, 7};  // byte 1092: " -c%d" of each "player" line
  std::int32_t noLSwitch = 1;       // byte 1108
  std::int32_t autoDetail = 100;    // byte 1112: "detail auto %d"
  char languageName[52] = {};       // byte 1116
  std::int32_t jetMode = 0;         // byte 1168: 0 or 100
  std::int32_t heliMode = 100;      // byte 1172: 0 or 100
  std::int32_t cdTrackBunker = -1;  // byte 1176: the menu music's own-CD track
  std::int32_t computerSkill = 50;  // byte 1180: 0..100, single play
  std::int32_t computerOpponent = 1;  // byte 1184: a computer opponent in single-player games
};
static_assert(sizeof(UiData) == 1188);
static_assert(offsetof(UiData, localPlayerTeam) == 16);
static_assert(offsetof(UiData, mapName) == 62);
static_assert(offsetof(UiData, hostSecondToggle) == 844);
static_assert(offsetof(UiData, netComputerOpponent) == 848);
static_assert(offsetof(UiData, multiplayer) == 860);
static_assert(offsetof(UiData, localPlayerCountLess1) == 864);
static_assert(offsetof(UiData, joinTimeChoice) == 880);
static_assert(offsetof(UiData, terrainDetail) == 896);
static_assert(offsetof(UiData, fogDetail) == 916);
static_assert(offsetof(UiData, turretsOn) == 920);
static_assert(offsetof(UiData, vehiclesCheat) == 956);
static_assert(offsetof(UiData, cdTrackTank) == 960);
static_assert(offsetof(UiData, viewSize) == 1016);
static_assert(offsetof(UiData, localPlayerColorIndex) == 1092);
static_assert(offsetof(UiData, autoDetail) == 1112);
static_assert(offsetof(UiData, jetMode) == 1168);
static_assert(offsetof(UiData, computerOpponent) == 1184);

inline constexpr std::size_t kUiDataSize = sizeof(UiData);
// connectionKind of single play (301 and up: the network kinds).
inline constexpr std::int32_t kConnectionKindSingle = 300;

// The menus' settings: the one record, for the whole run (g_uiRecord unless a test
// points it at its own).
extern UiData g_uiRecord;
extern UiData* g_pUiData;
