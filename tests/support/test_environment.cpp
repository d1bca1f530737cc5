// Every test program runs headless: SDL's offscreen video and dummy audio drivers,
// unless the caller chose others. Mesa's software rasteriser draws on the calling
// thread: its worker threads, still parked when a test program ends, made the leak
// checker's thread stop crash at exit on a busy machine.
#include "platform/system.h"

namespace {

struct HeadlessEnvironment {
  HeadlessEnvironment() {
    if (!plat::GetEnv("SDL_VIDEODRIVER")) plat::SetEnv("SDL_VIDEODRIVER", "offscreen");
    if (!plat::GetEnv("SDL_AUDIODRIVER")) plat::SetEnv("SDL_AUDIODRIVER", "dummy");
    if (!plat::GetEnv("LP_NUM_THREADS")) plat::SetEnv("LP_NUM_THREADS", "0");
  }
};

const HeadlessEnvironment g_headless;

}  // namespace
