// Program-wide state of the application shell that the screen binding hands to the
// module, and the game's window-procedure hook. Until the shell and the key bindings
// are built these are minimal: the flags hold their start values and the hook leaves
// every message to the default handling.
#pragma once

#include <cstdint>

namespace plat {
struct Window;
}

// Nonzero ends the main loop; the screen module may set it through the host block.
extern std::int32_t g_quitFlag;
// Constant 1: the menus run between games.
extern std::int32_t g_frontEndFlag;
// The game window, taken from the host block after ScreenInit.
extern plat::Window* g_mainWindow;

// The window-procedure hook of the screen module's window: 0 when the game handled
// the message, 1 when the default window procedure is to handle it.
std::intptr_t GameWindowProc(plat::Window* window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam);
