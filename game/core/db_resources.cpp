/*
 * Holds the table of functions for creating, naming and releasing models and sounds. The built-in
 * table registers no models and hands sounds to the sound code.
 */
#include "game/core/db_resources.h"

#include "game/core/sound.h"

namespace {

// No screen module is bound yet: no render model can be registered.
int ScreenModelAdd(const char*) { return 0; }
const char* ScreenModelName(int) { return nullptr; }
void ScreenModelRelease(int) {}

Sound* EngineSoundCreate(const char* spec) { return SoundCreate(spec); }
void EngineSoundDelete(Sound* sound) { SoundDelete(sound); }

const DbResourceHooks kDefaultHooks = {ScreenModelAdd, ScreenModelName, ScreenModelRelease, EngineSoundCreate,
                                       EngineSoundDelete};
const DbResourceHooks* g_hooks = &kDefaultHooks;

}  // namespace

const DbResourceHooks* DbGetResourceHooks() { return g_hooks; }

const DbResourceHooks* DbSetResourceHooks(const DbResourceHooks* hooks) {
  const DbResourceHooks* previous = g_hooks;
  // Just the pointer is kept, so the caller's table must outlive its use; null brings back the
  // built-in one.
  g_hooks = hooks ? hooks : &kDefaultHooks;
  return previous;
}
