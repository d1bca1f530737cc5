#include "game/core/sound/sound_startup.h"

#include <cstdio>

#include "game/core/sound/cd_audio.h"
#include "game/core/console/console_commands.h"
#include "game/core/console/console_output.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/app_state.h"
#include "game/core/sound/sound_manager.h"

namespace {

const char s_commandsTag = 0;

// "playsound <sound spec text>": plays a one-shot copy of the sound, heard everywhere.
Result PlaySoundCommand(const char*, const char* args, std::uintptr_t, ConsoleCommand*) {
  while (*args == ' ' || *args == '\t') ++args;
  if (!*args) {
    ConsolePrintf("playsound <sound> [parameters]");
    return kResultOk;
  }
  Sound* sound = g_soundManager.SoundCreate(args);
  if (!sound) {
    ConsolePrintf("Can't load sound \"%s\".", args);
    return kResultOk;
  }
  const Result r = g_soundManager.PlaySoundAt(sound);
  // The copy keeps the shared parameters alive; the template is not needed any more.
  g_soundManager.SoundDelete(sound);
  if (Failed(r)) return r;
  ConsolePrintf(g_soundManager.enabled ? "Playing sound \"%s\"." : "Sound is off: \"%s\" not played.", args);
  return kResultOk;
}

}  // namespace

int ReadSoundFile(const char* name, void** data, std::uint32_t* size) {
  if (name) {
    char path[260];
    const int n = std::snprintf(path, sizeof path, "%s\\%s.wav", "Sounds", name);
    // A name too long for the path is refused rather than cut to some other name.
    if (n < 0 || n >= int(sizeof path)) return int(kResultBadArgument);
    if (!g_fileService) return int(kResultFail);
    // The sample keeps the file for as long as it lives and only ever reads it (its
    // sound is copied into the buffer): a read-only view of the file costs no memory
    // of its own, where a copy would hold every sound twice.
    return int(g_fileService->FileServiceLoad(path, kFileMapped | kFileEmptyIsDamaged, data, size));
  }
  if (data && *data) {
    if (g_fileService) g_fileService->FileServiceFree(*data);
    *data = nullptr;
  }
  return 0;
}

Result SoundInit() {
  const Result r = g_soundManager.SoundManagerInit(g_mainWindow);
  if (r != kResultOk) return r;
  SetSoundFileReader(ReadSoundFile);
  // CD music streams through the same device as the sound effects.
  g_cdAudio = CdAudioInit(g_mainWindow, g_soundManager.device());
  if (!g_cdAudio || !g_cdAudio->ready) return kResultFail;
  CdAudioOpen(g_cdAudio, -1);  // no drive or no audio disc is not an error
  RegisterCommand("playsound", PlaySoundCommand, 0, &s_commandsTag);
  return kResultOk;
}

Result SoundUpdate() { return g_soundManager.SoundManagerUpdate(); }

void SoundShutdown() {
  UnregisterCommands(&s_commandsTag);
  if (g_cdAudio) {
    CdAudioDestroy(g_cdAudio);
    g_cdAudio = nullptr;
  }
  g_soundManager.SoundManagerFree();
}
