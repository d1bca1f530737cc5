// The application shell: start-up, main loop and shutdown.
#pragma once

namespace plat {
struct Window;
}

// The game window (the screen module creates it); null until the module opened it.
extern plat::Window* g_mainWindow;

// Runs the program with its command line; returns the exit code.
int WinMain(const char* commandLine);
