// The map header's parameters: what a map leaves unset is taken from the database.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills the parameters of a map header chunk (`size` bytes) that the map leaves at 0
// or below from the database section "map".
void MapApplyDefaults(std::uint8_t* header, std::size_t size);
