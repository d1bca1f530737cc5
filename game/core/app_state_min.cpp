// Until the application shell and the key bindings exist: the start values, and a
// hook that handles nothing.
#include "game/core/app_state.h"

std::int32_t g_quitFlag = 0;
std::int32_t g_frontEndFlag = 1;
plat::Window* g_mainWindow = nullptr;

std::intptr_t GameWindowProc(plat::Window*, std::uint32_t, std::uintptr_t, std::intptr_t) { return 1; }
