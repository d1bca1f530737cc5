// Ties the sound engine and the CD player into the program's life: SoundInit in the
// start-up sequence, SoundUpdate once per frame of every loop that runs frames (the
// main loop, the menus' modal loop, modal message boxes), SoundShutdown at the end.
//
// Wave files are read from the folder "Sounds" through the file service, so the local
// "Data" folder is searched before the CD's.
#pragma once

#include <cstdint>

#include "common/result.h"

// Opens the sound manager on the main window, installs ReadSoundFile, creates the CD
// player and opens its first audio disc, and registers the sound console command.
// 0; the manager's failure, or E_FAIL when the CD player has no notification window,
// which ends the start. A machine without a sound device answers 0 and runs silent.
Result SoundInit();
// Runs the scheduler.
Result SoundUpdate();
// Deletes the CD player and frees the sound manager; accepts a partly made start.
void SoundShutdown();

// The game's sound file reader: "Sounds\<name>.wav" read into memory through the file
// service; a null name gives a loaded block back.
int ReadSoundFile(const char* name, void** data, std::uint32_t* size);
