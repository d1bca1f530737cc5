// Until the sound engine exists there is no sound device: no template can be made.
#include "game/core/sound.h"

Sound* SoundCreate(const char*) { return nullptr; }

Result SoundDelete(Sound*) { return kResultOk; }
