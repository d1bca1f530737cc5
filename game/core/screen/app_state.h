// Program-wide state of the engine that the screen binding hands to the module and the
// engine's areas read: the main loop's end, the menus' flag and the game window. The
// application shell (game/app) sets them.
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
// The controls script is run ("exec controls.cfg") before the next game; 1 at start.
// The control presets set it when they write the script anew.
extern std::int32_t g_controlsPending;
// The screen module's file name as the start-up chose it (e.g. "gfx_soft.so").
extern char g_screenModuleName[260];
