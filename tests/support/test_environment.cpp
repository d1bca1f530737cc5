// Every test program runs headless: SDL's offscreen video and dummy audio drivers,
// unless the caller chose others.
#include "platform/system.h"

namespace {

struct HeadlessEnvironment {
  HeadlessEnvironment() {
    if (!plat::GetEnv("SDL_VIDEODRIVER")) plat::SetEnv("SDL_VIDEODRIVER", "offscreen");
    if (!plat::GetEnv("SDL_AUDIODRIVER")) plat::SetEnv("SDL_AUDIODRIVER", "dummy");
  }
};

const HeadlessEnvironment g_headless;

}  // namespace
