// Synthetic input for tests and tools: the events go into SDL's own event queue, so
// they take the same way through the message pump as a real keyboard and mouse.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

struct Window;

// Keys are named by their USB usage number (the position of the key, as SDL's scan
// codes are): 4 'A' .. 29 'Z', 30 '1' .. 39 '0', 40 Return, 41 Escape, 42 Backspace,
// 43 Tab, 44 Space, 53 backquote, 58 F1 .., 79..82 arrows, 224 left control,
// 225 left shift, 226 left alt, 228 right control, 229 right shift, 230 right alt.
enum InjectMods : unsigned {
  kInjectShift = 0x1,
  kInjectCtrl = 0x2,
  kInjectLeftAlt = 0x4,
  kInjectRightAlt = 0x8,
};
inline constexpr int kUsageA = 4;
inline constexpr int kUsage1 = 30;
inline constexpr int kUsageReturn = 40;
inline constexpr int kUsageEscape = 41;
inline constexpr int kUsageBackspace = 42;
inline constexpr int kUsageTab = 43;
inline constexpr int kUsageSpace = 44;
inline constexpr int kUsageBackquote = 53;
inline constexpr int kUsageF1 = 58;
inline constexpr int kUsageRight = 79;
inline constexpr int kUsageLeft = 80;
inline constexpr int kUsageDown = 81;
inline constexpr int kUsageUp = 82;
inline constexpr int kUsageLeftCtrl = 224;
inline constexpr int kUsageLeftShift = 225;
inline constexpr int kUsageLeftAlt = 226;
inline constexpr int kUsageRightCtrl = 228;
inline constexpr int kUsageRightShift = 229;
inline constexpr int kUsageRightAlt = 230;

// A key press or release. The key's character comes from the current layout.
bool InjectKey(int usage, bool down, unsigned mods = 0, bool repeat = false);
// A press or release of the key that has the game's key code `key` (keys.h; the
// side-specific modifier codes name their side), found through the layer's own key
// table, so it takes exactly the way a real key takes. The mouse-button codes press
// the mouse buttons at the cursor. False for a code no key of the keyboard sends.
bool InjectKeyCode(std::uint8_t key, bool down, unsigned mods = 0);
// Typed text (UTF-8), as the system sends after a key press.
bool InjectText(std::string_view utf8);
// Mouse: button 1 left, 2 middle, 3 right; positions in window coordinates.
bool InjectMouseButton(int button, bool down, int x, int y, int clicks = 1);
bool InjectMouseMove(int x, int y);
// The wheel turned by `notches` (positive away from the player, as scrolling up).
bool InjectMouseWheel(int notches);
// Focus, close and quit.
enum class InjectWindowEventKind { kFocusGained, kFocusLost, kClose };
bool InjectWindowEvent(InjectWindowEventKind kind);
// The shown window given another size, as the player dragging its frame does (the
// game's own size stays); false for a window that is not shown.
bool InjectWindowSize(Window* window, int width, int height);
bool InjectQuit();

}  // namespace plat
