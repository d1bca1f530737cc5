// Until the music exists nothing is played.
#include "game/core/music.h"

void MusicUpdate() {}
