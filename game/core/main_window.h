// The program's main window: the screen module's window once it has made one, handed
// to the parts that need a parent window (the sound device, the CD player).
#pragma once

namespace plat {
struct Window;
}

extern plat::Window* g_mainWindow;
