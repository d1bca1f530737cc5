// Translation of SDL's keys (inside the layer only): key code, PC scan code and the
// extended bit of every key the game can see, and the reverse look-up of a
// character on the current layout.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace plat::detail {

struct KeyInfo {
  std::uint8_t key = 0;   // key code of keys.h; 0 = a key the game never sees
  std::uint8_t scan = 0;  // PC scan code
  bool extended = false;
};

// The key of an SDL key event: positions for keys that type no character, and the
// layout's character for letter and punctuation keys.
KeyInfo KeyInfoFor(SDL_Scancode scancode, SDL_Keycode sym);

// The key code of a key for the side-specific state (left/right modifiers).
std::uint8_t SideKeyFor(SDL_Scancode scancode);

// The character a key types with no modifier, on a US layout (0 when none); the
// fallback when SDL has no keymap (video not started).
char UsCharOf(SDL_Scancode scancode);

}  // namespace plat::detail
