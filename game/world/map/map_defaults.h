// The map header's parameters: what a map leaves to the database is taken from the
// database section "map".
#pragma once

#include <cstddef>
#include <cstdint>

// Fills the parameter block of a "MAP" chunk (`size` bytes, from its chunk header)
// from the database section "map": flag percent and season when 0, the six vehicle
// counts when negative, bombs, torpedoes, extra mines and mines when 0 (negative ones
// become 0), bombs at least the jets, torpedoes at least twice the PT boats, the radar
// radius always. With flag bit 2 the offsets at 0x0c, 0x10, 0x14 and 0x88 must lie in
// the chunk: one that does not is cleared (0 means none). A chunk too short for the
// block is left alone.
void MapApplyDefaults(std::uint8_t* header, std::size_t size);
