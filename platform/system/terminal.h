// Lines typed at the terminal the program was started from. Only a terminal is read
// (never a pipe, a file or /dev/null), and only while the program runs in the
// terminal's foreground, so a program started in the background is never stopped
// for reading it.
#pragma once

#include <string>

namespace plat {

// True when standard input is a terminal.
bool StandardInputIsTerminal();

// Takes the next complete line typed at the terminal, without waiting and without its
// line end. False when no whole line is there, when standard input is not a terminal,
// or once the terminal has ended (end of input). Lines longer than 1023 characters
// are cut there.
bool ReadTerminalLine(std::string& line);

}  // namespace plat
