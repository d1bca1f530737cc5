// Run scripts put together from pieces: the driver runs steps in file order, each once
// its time has come, so a step listed ahead of an earlier one holds it back.
#pragma once

#include <string>

namespace testsupport {

// The script's steps sorted by their clock, then by time within it: frame steps (f),
// program-time steps (t), game-time steps (g), then steps counted from this machine's
// game start (j). Steps of one clock and time keep their order; lines that are not
// steps (comments, blank lines) are left out. The clocks cannot be compared, so every
// step of a later clock comes after all steps of the earlier ones: a script mixes them
// only where the later clock's steps come last anyway (a quit by the game's clock
// after the program-time steps).
std::string InTimeOrder(const std::string& script);

}  // namespace testsupport
