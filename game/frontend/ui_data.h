// The record of menu choices and options (1188 bytes) that the menus fill and the
// game and the screen module read. Until the front end is built, only the fields the
// engine reads are named; the rest of the record is kept as reserved words.
#pragma once

#include <cstdint>

struct UiData {
  std::int32_t reserved0[240] = {};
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
  std::int32_t reserved2[297 - 295] = {};
};
static_assert(sizeof(UiData) == 1188);

// The menus' settings; the front end's record once it exists.
extern UiData* g_pUiData;
