// Which machine simulates each colour in a network game.
#pragma once

#include <cstdint>

inline constexpr int kColourMachineEntries = 17;

// Per colour (0..15) the network id of the machine that simulates it, 0 for this
// machine; entry 16 names the host's machine (0 at the host).
extern std::uint32_t g_colourMachineTable[kColourMachineEntries];

// The sender of the tick message being applied (0: none, no check): an object reader
// refuses the record of an object that this sender does not simulate.
extern std::uint32_t g_tickRecordSender;
