// The map's complexes: the run-time record built from each "CPEX" record on load
// (interface/complex_head.h), its info and buildings, and the complex grid that finds
// complexes by area (complex_grid.h).
#pragma once

#include <cstdint>

#include "common/result.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex_grid.h"
#include "interface/complex_head.h"
#include "interface/map_data.h"

// Size of a "CINF" record in the file: a complex's info offset steps by it.
inline constexpr std::uint32_t kComplexInfoRecordBytes = 28;

// The info record of a complex in the bound map (through its info offset), null when
// the offset names none.
const ComplexInfo* ComplexInfoOf(const Complex* complex);
ComplexInfo* ComplexInfoOf(Complex* complex);
// The complex's name ("" without an info record).
const char* ComplexName(const Complex* complex);
// The number of buildings of the complex (0 without an info record).
int ComplexBuildingCount(const Complex* complex);
// Building number k (0-based) of the complex, null when the complex has no such
// building or the map's table ends before it.
Building* ComplexBuilding(Complex* complex, int k);
// The info record of a building of the bound map, null when it names none.
const BuildingInfo* BuildingInfoOf(const Building* building);

// The next complex of a query chain (linked through the instances' first word).
inline Complex* ComplexChainNext(const Complex* complex) {
  return reinterpret_cast<Complex*>(complex->object.next);
}

// Prepares one complex of the map being loaded, whose placement, colour, first
// building and info offset the loader has read: layout and parts from its info,
// instance flags 0x02 and 0x40, its height (a bunker's: the altitude of its cell's
// level; any other: the ground under it) plus the info's height, its radius (a zero
// info radius is computed once and written back into the info), its world box, its
// kind, and the kind's cell flags ORed into the map's cells under its box (clamped to
// the map). 0, or the failure of the kind that refused it.
Result ComplexCreate(MapData* map, Complex* complex);
