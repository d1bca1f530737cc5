// The menus play one CD track, looping: the player's own track for the place when he
// plays his own disc and chose one, else the game's. Nothing plays with the music level
// at 0 or without a disc of 1 to 98 tracks.
#include "game/frontend/menu_music.h"

#include "game/core/data/ui_record.h"
#include "game/core/sound/cd_audio.h"
#include "game/core/sound/music.h"
#include "platform/media/cd_audio.h"

namespace {

int PlayOn(std::uint32_t, std::uint32_t, void*) { return 1; }

}  // namespace

int MenuMusicTrack(const UiData& ui, int trackCount, int chosenTrack, int gameTrack) {
  if (ui.musicLevel <= 0) return -1;
  if (trackCount < 1 || trackCount > 98) return -1;
  return ui.cdOwnDisc && chosenTrack >= 0 ? chosenTrack : gameTrack;
}

void MenuMusicPlay(int chosenTrack, int gameTrack) {
  // The console's "cdaudio off" keeps the drive quiet in the menus too.
  if (!g_cdAudio || !g_pUiData || g_pUiData->musicLevel <= 0 || !MusicEnabled()) return;
  // The drive is opened here when the game music has not opened it yet.
  if (g_cdAudio->deviceId == 0 && CdAudioOpen(g_cdAudio, -1) != 0) return;
  const int track = MenuMusicTrack(*g_pUiData, CdAudioReadTrackCount(g_cdAudio), chosenTrack, gameTrack);
  if (track < 0) return;
  CdAudioPlay(g_cdAudio, plat::CdTmsf(std::uint32_t(track), 0, 0, 0), plat::CdTmsf(std::uint32_t(track + 1), 0, 0, 0),
              PlayOn, nullptr);
}
