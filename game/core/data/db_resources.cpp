/*
 * Sends model and sound requests through a replaceable table of functions, whose default entries
 * forward to the bound screen module and the sound engine.
 */
#include "game/core/data/db_resources.h"

#include "game/core/screen/screen_binding.h"
#include "game/core/sound/sound.h"

namespace {

// Models are registered with the bound screen module; without one there are none.
int ScreenModelAdd(const char* name) {
  if (!g_screenApi.RModelAdd) return 0;
  // Starts at 0, so a call that leaves the index unwritten reads as no model.
  int index = 0;
  g_screenApi.RModelAdd(name, &index);
  return index;
}

const char* ScreenModelName(int model) { return g_screenApi.RModelName ? g_screenApi.RModelName(model) : nullptr; }

void ScreenModelRelease(int model) {
  if (g_screenApi.RModelRelease) g_screenApi.RModelRelease(model);
}

Sound* EngineSoundCreate(const char* spec) { return SoundCreate(spec); }
void EngineSoundDelete(Sound* sound) { SoundDelete(sound); }

const DbResourceHooks kDefaultHooks = {ScreenModelAdd, ScreenModelName, ScreenModelRelease, EngineSoundCreate,
                                       EngineSoundDelete};
const DbResourceHooks* g_hooks = &kDefaultHooks;

}  // namespace

const DbResourceHooks* DbGetResourceHooks() { return g_hooks; }

// Keeps the pointer without copying the table, so `hooks` must stay alive while installed; passing
// the answer back later restores the earlier table.
const DbResourceHooks* DbSetResourceHooks(const DbResourceHooks* hooks) {
  const DbResourceHooks* previous = g_hooks;
  g_hooks = hooks ? hooks : &kDefaultHooks;
  return previous;
}
