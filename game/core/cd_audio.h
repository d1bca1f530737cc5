// The CD player: music from the audio tracks of a CD. One player, created by the sound
// start-up and deleted at its shutdown, reachable through g_cdAudio.
#pragma once

#include <cstdint>

namespace plat {
struct Window;
}

struct CdAudioPlayer {
  std::uint8_t ready = 0;  // 1 once the notification window exists
  std::int8_t openDrive = -1;
  std::int32_t trackCount = 0;
};

// A new player on the parent window (null when out of memory); ready stays 0 when its
// notification window could not be made.
CdAudioPlayer* CdAudioInit(plat::Window* parent);
// Stops and closes its drive and deletes the player (null allowed).
void CdAudioDestroy(CdAudioPlayer* player);
// Opens a drive (-1: the first one holding an audio disc); 0 or an error code.
std::uint32_t CdAudioOpen(CdAudioPlayer* player, int drive);

extern CdAudioPlayer* g_cdAudio;
