// The game's own music CD, as the music recognises it: the lengths of its tracks.
#pragma once

#include <cstdint>

#include "platform/media/cd_audio.h"

inline constexpr int kGameDiscTrackCount = 23;
// Only this many leading entries are compared when a disc is checked.
inline constexpr int kGameDiscComparedTracks = 22;

// Track lengths in the MSF packing the CD device reports (minutes, seconds, frames
// of 1/75 s). Track 1 is the bunker music, 2-8 the vehicles (jet, helicopter, tank,
// ASV, PT boat, jeep, jeep with a flag), 9 the jeep-with-flag sting, 10 and 11 the
// flag exposed and the flag coming home, 23 the submarine; 12-22 are short fillers.
inline constexpr std::uint32_t GameDiscTrackTable[kGameDiscTrackCount] = {
    plat::CdMsf(0, 7, 12), plat::CdMsf(0, 6, 40), plat::CdMsf(0, 6, 55), plat::CdMsf(0, 7, 3),
    plat::CdMsf(0, 6, 31), plat::CdMsf(0, 6, 18), plat::CdMsf(0, 6, 66), plat::CdMsf(0, 6, 52),
    plat::CdMsf(0, 4, 9),  plat::CdMsf(0, 6, 44), plat::CdMsf(0, 7, 27), plat::CdMsf(0, 2, 5),
    plat::CdMsf(0, 2, 17), plat::CdMsf(0, 2, 29), plat::CdMsf(0, 2, 41), plat::CdMsf(0, 2, 53),
    plat::CdMsf(0, 2, 65), plat::CdMsf(0, 2, 11), plat::CdMsf(0, 2, 23), plat::CdMsf(0, 2, 35),
    plat::CdMsf(0, 2, 47), plat::CdMsf(0, 2, 59), plat::CdMsf(0, 6, 25),
};
