// The module's main window: created at ScreenInit unless the game gave one, its
// window procedure handing every message first to the game's hook.
#pragma once

#include "common/result.h"
#include "platform/display/window.h"

Result CreateMainWindow();
void DestroyMainWindow();
void RepositionMainWindow();
plat::LResult ScreenWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam);
