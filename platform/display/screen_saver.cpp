/*
 * Reads and switches SDL's screen saver state, starting SDL video first; without video the getter
 * answers true, the setter false.
 */
#include "platform/display/screen_saver.h"

#include <SDL.h>

#include "platform/display/sdl_init.h"

namespace plat {

bool ScreenSaverAllowed() {
  if (!SdlStart(kSdlVideo)) return true;
  return SDL_IsScreenSaverEnabled() == SDL_TRUE;
}

bool SetScreenSaverAllowed(bool allowed) {
  if (!SdlStart(kSdlVideo)) return false;
  if (allowed)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
  return true;
}

}  // namespace plat
