// Until the menus' settings exist (the music level and the own-CD switch of the UI
// record), the menu music plays the game's track whenever music is on ("cdaudio") and
// a disc with 1 to 98 tracks is in the drive.
#include "game/frontend/menu_music.h"

#include "game/core/sound/cd_audio.h"
#include "game/core/sound/music.h"
#include "platform/media/cd_audio.h"

namespace {

int PlayOn(std::uint32_t, std::uint32_t, void*) { return 1; }

}  // namespace

void MenuMusicPlay(int, int gameTrack) {
  if (!g_cdAudio || !MusicEnabled() || gameTrack < 1) return;
  // The drive is opened here when the game music has not opened it yet.
  if (g_cdAudio->deviceId == 0 && CdAudioOpen(g_cdAudio, -1) != 0) return;
  const std::int32_t tracks = CdAudioReadTrackCount(g_cdAudio);
  if (tracks < 1 || tracks > 98 || gameTrack > tracks) return;
  CdAudioPlay(g_cdAudio, plat::CdTmsf(std::uint32_t(gameTrack), 0, 0, 0), plat::CdTmsf(std::uint32_t(gameTrack + 1), 0, 0, 0),
              PlayOn, nullptr);
}
