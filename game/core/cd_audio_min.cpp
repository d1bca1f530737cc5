// Until the CD player exists: a player that is ready but finds no drive, so no music
// plays.
#include <new>

#include "game/core/cd_audio.h"

CdAudioPlayer* g_cdAudio = nullptr;

namespace {
constexpr std::uint32_t kCdDeviceNotReady = 0x114;
}

CdAudioPlayer* CdAudioInit(plat::Window*) {
  auto* player = new (std::nothrow) CdAudioPlayer;
  if (player) player->ready = 1;
  return player;
}

void CdAudioDestroy(CdAudioPlayer* player) { delete player; }

std::uint32_t CdAudioOpen(CdAudioPlayer*, int) { return kCdDeviceNotReady; }
