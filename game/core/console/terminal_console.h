// The terminal the program was started from as a second console: each line typed there
// runs as a console command, as a line entered at the game's console does. Without a
// terminal on standard input nothing is read.
#pragma once

// Starts reading the terminal (from the message pump, between frames).
void StartTerminalConsole();
void StopTerminalConsole();
