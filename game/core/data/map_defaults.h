// The map header's parameters: what a map leaves to the database is taken from the
// database section "map".
#pragma once

#include <cstddef>
#include <cstdint>

// Fills the parameter block of a "MAP" chunk (`size` bytes, from its chunk header)
// from the database section "map": flag percent and season when 0, the six vehicle
// counts when negative, bombs, torpedoes, extra mines and mines when 0 (negative ones
// become 0), bombs at least the jets, torpedoes at least twice the PT boats, the radar
// radius always. The header's offsets stay as they are: their readers check them. A
// chunk too short for the block is left alone.
void MapApplyDefaults(std::uint8_t* header, std::size_t size);

struct MapData;
// The map's flag percent: the first byte of its parameter block, or the database's
// `map.flag_percent` without a bound header or when the byte is 0.
int MapFlagPercent(const MapData* map);
