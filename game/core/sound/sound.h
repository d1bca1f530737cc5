// The sound engine's voice templates as the rest of the game keeps them: a template
// made from a sound spec text (the name of a wave file in "Sounds", then optional
// parameters) never plays by itself; the game plays copies of it.
#pragma once

#include "common/result.h"

struct Sound;

// A template voice of the named sound, not playing, or null when the sound cannot
// be loaded (or there is no sound device).
Sound* SoundCreate(const char* spec);
// Deletes a Sound at once (null allowed); 0.
Result SoundDelete(Sound* sound);
