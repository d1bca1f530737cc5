// Every test program runs headless: SDL's offscreen video and dummy audio drivers,
// unless the caller chose others. Mesa's software rasteriser draws on the calling
// thread: its worker threads, still parked when a test program ends, made the leak
// checker's thread stop crash at exit on a busy machine. Mesa's shader disk cache is
// off too: the tests write nothing into the user's home and leave no cache writer
// thread running at exit.
//
// The sanitizer runtime of this compiler generation mistakes some of Mesa's
// dynamic thread-local blocks for an old glibc layout when it follows
// __tls_get_addr, reads two words before the block and crashes the leak check at
// exit (by heap layout, so the same test every time on a given build). Leak
// checking does not need that interception: it is off by default here, and ./check
// sets the same for every program CTest runs.
#include "platform/system/system.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVEX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARVEX_TEST_ASAN 1
#endif

#ifdef TARVEX_TEST_ASAN
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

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
