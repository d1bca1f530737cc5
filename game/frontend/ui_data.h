// The record of menu choices and options (1188 bytes) that the menus fill and the
// game and the screen module read. Until the front end is built, only the fields the
// engine reads are named; the rest of the record is kept as reserved words.
#pragma once

#include <cstddef>
#include <cstdint>

struct UiData {
  std::int32_t reserved0[4] = {};
  std::int32_t lobbyTeam = 0;         // byte 16: the team the lobby offered
  std::int32_t reserved3[212 - 5] = {};
  std::int32_t lobbyWord848 = 0;      // byte 848: cleared under a lobby launch
  std::int32_t reserved4[2] = {};
  std::int32_t multiplayer = 0;       // byte 860: set under a lobby launch
  std::int32_t reserved5[224 - 216] = {};
  // The detail percentages 0..100; the screen module reads all but the pyrotechnic one.
  std::int32_t terrainDetail = 0;      // byte 896
  std::int32_t objectDetail = 0;       // byte 900
  std::int32_t shadowDetail = 0;       // byte 904
  std::int32_t pyroDetail = 0;         // byte 908
  std::int32_t lineOfSightDetail = 0;  // byte 912
  std::int32_t fogDetail = 0;          // byte 916
  std::int32_t reserved6[240 - 230] = {};
  // The tracks of the player's own audio CD chosen for each situation (negative:
  // none), and whether that CD replaces the game's music.
  std::int32_t cdTrackTank = -1;    // word 240
  std::int32_t cdTrackJeep = -1;    // word 241 (also the jeep with a flag)
  std::int32_t cdTrackAsv = -1;     // word 242
  std::int32_t cdTrackJet = -1;     // word 243
  std::int32_t cdTrackHeli = -1;    // word 244
  std::int32_t cdTrackPtBoat = -1;  // word 245
  std::int32_t cdOwnDisc = 0;       // word 246: nonzero selects the own CD
  std::int32_t reserved1[252 - 247] = {};
  std::int32_t fullResolution = 1;  // word 252: 0 makes the software screen module draw at half size
  std::int32_t reserved1b[294 - 253] = {};
  std::int32_t cdTrackBunker = -1;  // word 294
  std::int32_t reserved2 = 0;
  std::int32_t lobbyWord1184 = 0;   // byte 1184: cleared under a lobby launch
};
static_assert(sizeof(UiData) == 1188);
static_assert(offsetof(UiData, lobbyTeam) == 16);
static_assert(offsetof(UiData, lobbyWord848) == 848);
static_assert(offsetof(UiData, multiplayer) == 860);
static_assert(offsetof(UiData, terrainDetail) == 896);
static_assert(offsetof(UiData, fogDetail) == 916);
static_assert(offsetof(UiData, cdTrackTank) == 960);
static_assert(offsetof(UiData, lobbyWord1184) == 1184);

// The menus' settings; the front end's record once it exists.
extern UiData* g_pUiData;
