// The loaded map: MapLoad reads "Maps\<name>.map" through the file service, checks
// every chunk, record, offset and index it reads, builds the native records of
// interface/map_data.h, registers the textures and building models with the screen
// module, creates the complexes and opens the map in the screen module. The result is
// the one global MapData that lives until MapUnload.
//
// The file stays loaded while the map is (the header's parameter block and the texts
// and effect strings are used where they lie), but no record is used by casting its
// bytes: 64-bit pointers do not fit the file's 32-bit offset words, so every record
// with offsets gets a native copy with real pointers.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "interface/map_data.h"

// The one loaded map.
extern MapData g_map;

// The parameter block of the loaded map's header (16 bytes from header + 0x34, the
// layout of the database section "map"), null when no map is loaded.
extern const std::uint8_t* g_mapParams;

// Half the loaded map's cell size (read by the computer player's path finder).
extern float g_mapHalfCellSize;

// The shared effect texts ("SUBS") of the loaded map: their start, their number and
// the table of their start offsets.
extern const char* g_mapSubsStart;
extern std::int32_t g_mapSubsCount;
extern const std::uint16_t* g_mapSubsIndex;

// Loads "Maps\<name>.map" into the record; the letter replaces the extension's last
// character unless it is 'p' ('s' reads ".mas", 'j' ".maj"). Unloads the record
// first; every failure leaves it unloaded. 0, the file service's code for a file that
// cannot be read, 0x80004005 for a damaged map (with an "ERROR: " line naming the map
// and the fault; a checksum mismatch prints nothing), or the screen module's code.
Result MapLoad(MapData* map, const char* name, char letter);

// The steps of MapLoad after the file was read: the record takes the file's bytes
// (exactly `size`, modified in place only in the header's parameter block) and hands
// them to `release` when it is unloaded (null: the caller keeps them).
Result MapLoadFromMemory(MapData* map, const char* name, char letter, std::uint8_t* data, std::uint32_t size,
                         void (*release)(void* data));

// A complex's layout must take its parts through the link: "*c", then only model lists,
// skips and marks until '>'. Answers the number of parts it walks behind the link (the
// records a copy of the complex's parts must hold), or -1 when the layout would read
// parts elsewhere.
int LinkedPartCount(const char* layout);

// Frees everything MapLoad built (and deletes the running game); safe on an empty
// record.
void MapUnload(MapData* map);
// The same for the global map (shutdown).
void MapUnload();

// One row of a table of built-in building effect strings: the first destruction's
// letter ('C' 1, 'D' 2, 'R' 5, else 0) and the five effect strings in token form.
struct BuildingEffectRow {
  const char* firstDestruction;
  const std::uint8_t* effects[5];
};

// Gives the buildings of the first complex info of that name the table's effect
// strings, row i for building i (rows beyond the table leave a building as it is).
void PatchBuildingEffects(MapData* map, const char* complexName, const BuildingEffectRow* table, int rows);
