/*
 * Builds SDL events by hand and puts them into SDL's queue. Each function zeroes an event, fills
 * in the fields for its type and hands it to Push, which starts the event subsystem and adds the
 * time. Game key codes are first resolved to a scan code or a mouse button and then take the
 * ordinary key or button function. A true result means the event was queued, not that it has been
 * handled.
 */
#include "platform/input/inject.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/input/key_table.h"
#include "platform/input/keys.h"
#include "platform/display/sdl_init.h"
#include "platform/display/window.h"

namespace plat {
namespace {

bool Push(SDL_Event& e) {
  if (!SdlStart(kSdlEvents)) return false;
  e.common.timestamp = SDL_GetTicks();
  // SDL returns 1 for a queued event, 0 for one dropped by an event filter and a negative value
  // for an error; only the first counts as success.
  return SDL_PushEvent(&e) == 1;
}

}  // namespace

bool InjectKey(int usage, bool down, unsigned mods, bool repeat) {
  if (usage <= 0 || usage >= SDL_NUM_SCANCODES) return false;
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = SDL_Scancode(usage);
  e.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(usage));
  // A key without a character gets the keycode made from its scan code, so usage 79 still arrives
  // as SDLK_RIGHT.
  if (e.key.keysym.sym == SDLK_UNKNOWN) e.key.keysym.sym = SDL_SCANCODE_TO_KEYCODE(usage);
  // Without a keymap (video not started) letters, digits and the usual keys still
  // carry their US characters.
  if (usage >= SDL_SCANCODE_A && usage <= SDL_SCANCODE_Z) e.key.keysym.sym = SDL_Keycode('a' + usage - SDL_SCANCODE_A);
  // The modifiers are stamped on this event only. No modifier key is pressed and SDL's own
  // modifier state does not change.
  Uint16 mod = 0;
  if (mods & kInjectShift) mod |= KMOD_LSHIFT;
  if (mods & kInjectCtrl) mod |= KMOD_LCTRL;
  if (mods & kInjectLeftAlt) mod |= KMOD_LALT;
  if (mods & kInjectRightAlt) mod |= KMOD_RALT;
  e.key.keysym.mod = mod;
  return Push(e);
}

bool InjectKeyCode(std::uint8_t key, bool down, unsigned mods) {
  if (key == kKeyLButton || key == kKeyRButton || key == kKeyMButton) {
    int x = 0, y = 0;
    GetCursorPos(x, y);
    return InjectMouseButton(key == kKeyLButton ? 1 : key == kKeyRButton ? 3 : 2, down, x, y);
  }
  if (key == 0) return false;
  // Tries the scan codes in rising order and takes the first whose general or side-specific code
  // matches, so a code shared by several keys goes to the lowest.
  for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
    const auto scancode = SDL_Scancode(sc);
    SDL_Keycode sym = SDL_GetKeyFromScancode(scancode);
    // Must give letters the same character as InjectKey does, or the search could pick a key whose
    // event then carries another one.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) sym = SDL_Keycode('a' + sc - SDL_SCANCODE_A);
    if (detail::KeyInfoFor(scancode, sym).key == key || detail::SideKeyFor(scancode) == key)
      return InjectKey(sc, down, mods);
  }
  return false;
}

bool InjectText(std::string_view utf8) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_TEXTINPUT;
  // Leaves the last byte of the zeroed buffer untouched as the terminator.
  const std::size_t n = std::min(utf8.size(), std::size_t(SDL_TEXTINPUTEVENT_TEXT_SIZE - 1));
  std::memcpy(e.text.text, utf8.data(), n);
  return Push(e);
}

bool InjectMouseButton(int button, bool down, int x, int y, int clicks) {
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = Uint8(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = Uint8(clicks);
  e.button.x = x;
  e.button.y = y;
  return Push(e);
}

// Only the absolute position is set; the relative motion in the event stays zero.
bool InjectMouseMove(int x, int y) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return Push(e);
}

bool InjectMouseWheel(int notches) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return Push(e);
}

bool InjectWindowEvent(InjectWindowEventKind kind) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_WINDOWEVENT;
  // Any kind other than the two focus changes is sent as a close request.
  e.window.event = kind == InjectWindowEventKind::kFocusGained ? SDL_WINDOWEVENT_FOCUS_GAINED
                   : kind == InjectWindowEventKind::kFocusLost ? SDL_WINDOWEVENT_FOCUS_LOST
                                                               : SDL_WINDOWEVENT_CLOSE;
  return Push(e);
}

bool InjectQuit() {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_QUIT;
  return Push(e);
}

}  // namespace plat
