// The application shell: start-up, main loop and shutdown.
#pragma once

#include "game/core/app_state.h"

// Runs the program with its command line; returns the exit code.
int WinMain(const char* commandLine);
