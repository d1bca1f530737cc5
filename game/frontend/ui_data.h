// The menus' settings record (UiData) as the engine core reads it. Only the fields
// the engine reads so far are declared here; the front end builds the record itself.
#pragma once

#include <cstdint>

struct UiData {
  // The tracks of the player's own audio CD chosen for each situation (negative:
  // none), and whether that CD replaces the game's music.
  std::int32_t cdTrackTank = -1;    // word 240
  std::int32_t cdTrackJeep = -1;    // word 241 (also the jeep with a flag)
  std::int32_t cdTrackAsv = -1;     // word 242
  std::int32_t cdTrackJet = -1;     // word 243
  std::int32_t cdTrackHeli = -1;    // word 244
  std::int32_t cdTrackPtBoat = -1;  // word 245
  std::int32_t cdOwnDisc = 0;       // word 246: nonzero selects the own CD
  std::int32_t cdTrackBunker = -1;  // word 294
};

// The menus' settings, null before the front end has made them.
extern UiData* g_pUiData;
