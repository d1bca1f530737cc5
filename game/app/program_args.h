// The arguments a player gives the program from a terminal that are answered without
// starting the game: "--help" and "--version". Every other argument is part of the
// game's command line.
#pragma once

#include <cstdio>

// The short usage text of "--help".
const char* ProgramUsage();

// When the first argument is "--help" or "--version", prints the usage or the version
// banner to `out` and answers true: the program then ends without starting the game.
bool AnswerInfoArgument(int argc, const char* const* argv, std::FILE* out);
