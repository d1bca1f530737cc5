// Until network games are built every colour is simulated here.
#include "game/net/colour_machines.h"

std::uint32_t g_colourMachineTable[kColourMachineEntries] = {};
