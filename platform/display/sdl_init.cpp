#include "platform/display/sdl_init.h"

#include <SDL.h>

#include <cstdlib>
#include <mutex>

#include "platform/system/system.h"

namespace plat {
namespace {

std::mutex g_sdlMutex;
unsigned g_started = 0;
bool g_exitHook = false;

Uint32 SdlFlagsOf(unsigned part) {
  switch (part) {
    case kSdlEvents: return SDL_INIT_EVENTS;
    case kSdlVideo: return SDL_INIT_VIDEO;
    case kSdlAudio: return SDL_INIT_AUDIO;
    case kSdlJoystick: return SDL_INIT_JOYSTICK;
    case kSdlHaptic: return SDL_INIT_HAPTIC;
    case kSdlTimer: return SDL_INIT_TIMER;
  }
  return 0;
}

void SetHintsOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  // Joysticks are read every frame whether or not our window has the focus; the
  // game decides what to do with them (headless runs have no focused window at all).
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Closing a window is a message to its window procedure, not a quit of the program.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The game keeps running when its window loses the focus in full-screen mode.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The window layer turns SIGTERM and SIGINT into the quit message itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool StartVideo() {
  // Where OpenGL is Mesa's software rasteriser, it draws in the thread that calls it
  // unless the player's environment says otherwise: its own threads (one per core by
  // default) hand every frame over and back and take about twice the processor time
  // for the same frames (they only finish a frame sooner where cores stand idle).
  // Read when the driver starts, so it is set before the first window.
  if (!GetEnv("LP_NUM_THREADS")) SetEnv("LP_NUM_THREADS", "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  const std::string first = SDL_GetError();
  if (GetEnv("SDL_VIDEODRIVER")) {
    Log("ERROR: cannot start the video system: " + first);
    return false;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    Log("No display (" + first + "): running headless.");
    return true;
  }
  Log("ERROR: cannot start the video system: " + first);
  return false;
}

}  // namespace

bool SdlStart(unsigned parts) {
  std::lock_guard<std::mutex> lock(g_sdlMutex);
  SetHintsOnce();
  bool ok = true;
  for (unsigned part = 1; part <= kSdlTimer; part <<= 1) {
    if (!(parts & part) || (g_started & part)) continue;
    bool started = part == kSdlVideo ? StartVideo() : SDL_InitSubSystem(SdlFlagsOf(part)) == 0;
    if (started) {
      g_started |= part;
    } else {
      if (part != kSdlVideo) Log("ERROR: cannot start SDL (" + std::string(SDL_GetError()) + ").");
      ok = false;
    }
  }
  if (g_started && !g_exitHook) {
    g_exitHook = true;
    std::atexit(SdlStopAll);
  }
  return ok;
}

bool SdlRunning(unsigned parts) {
  std::lock_guard<std::mutex> lock(g_sdlMutex);
  return (g_started & parts) == parts;
}

void SdlStopAll() {
  std::lock_guard<std::mutex> lock(g_sdlMutex);
  if (!g_started) return;
  g_started = 0;
  SDL_Quit();
}

std::string SdlError() { return SDL_GetError(); }

}  // namespace plat
