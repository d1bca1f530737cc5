// Every test program runs headless: SDL's offscreen video and dummy audio drivers,
// unless the caller chose others. Mesa's software rasteriser draws on the calling
// thread: its worker threads, still parked when a test program ends, made the leak
// checker's thread stop crash at exit on a busy machine. Mesa's shader disk cache
// runs a writer thread of its own (busiest on a fresh machine, whose cache is
// empty) with the same effect, and would have the tests write into the user's
// home: it is off.
#include "platform/system.h"

namespace {

struct HeadlessEnvironment {
  HeadlessEnvironment() {
    if (!plat::GetEnv("SDL_VIDEODRIVER")) plat::SetEnv("SDL_VIDEODRIVER", "offscreen");
    if (!plat::GetEnv("SDL_AUDIODRIVER")) plat::SetEnv("SDL_AUDIODRIVER", "dummy");
    if (!plat::GetEnv("LP_NUM_THREADS")) plat::SetEnv("LP_NUM_THREADS", "0");
    if (!plat::GetEnv("MESA_SHADER_CACHE_DISABLE")) plat::SetEnv("MESA_SHADER_CACHE_DISABLE", "true");
  }
};

const HeadlessEnvironment g_headless;

}  // namespace
