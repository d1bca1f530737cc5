// Until the start-up sequence takes the screen module's window: no main window.
#include "game/core/main_window.h"

plat::Window* g_mainWindow = nullptr;
