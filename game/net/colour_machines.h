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
// Whether `sender` may report what `owner` simulates: it is the owner, or it played a
// colour that passed to the owner within the last second (its messages of the time
// before the change are still being applied).
bool ColourMachineMayReport(std::uint32_t owner, std::uint32_t sender);
