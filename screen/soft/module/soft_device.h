// The software module's drawing device (device_table.cpp), which its back-end table
// hands the core.
#pragma once

struct ScreenDevice;

#include <cstdint>

const ScreenDevice& SoftDevice();

// While the objects are drawn the current colour is the owner's (set per part): the
// owner-colour texels of a model and its flat polygons show it, and the core's grey
// constant of each face's shade (a board's lighting, which this module has not) leaves
// it alone. `on` false gives the constant colour back its say.
void SoftObjectColour(bool on, std::uint8_t index = 0);
