// Map-loading tests: a recording stand-in for the screen module's texture, model and
// map calls, a small map description with every chunk, and byte patches of a written
// map file.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/math/math_types.h"
#include "common/writers/map_writer.h"
#include "game/core/data/chunk.h"
#include "game/core/data/crc.h"
#include "game/core/screen/screen_binding.h"
#include "interface/map_data.h"

namespace maptest {

// What the loader asked of the screen module.
struct ScreenRecord {
  std::vector<std::string> textures, models;
  int textureReleases = 0, modelReleases = 0, opens = 0, closes = 0;
  std::set<std::string> missingModels, badTextures;
  Result openResult = kResultOk;
  int texture[64] = {};
  // When set, a name counts as found only when this says so (the sample data checks).
  bool (*modelExists)(const std::string& name) = nullptr;
  bool (*textureExists)(const std::string& name) = nullptr;
};
ScreenRecord& Screen();

// Installs the stand-in in g_screenApi (the earlier table comes back on Restore).
void InstallScreen();
void RestoreScreen();

// A 4 x 4 map with every chunk: two textures, a plain tile and a raised one, two
// building kinds with effect strings, a complex kind of two buildings, one complex of
// colour 1 at cell (1, 2), a buoy and two shared texts.
MapFile SmallMap();

// A 16 x 16 map of 10-unit cells, one texture and one grass tile, every cell corner set
// to `cell`.
MapFile GrassMap(const char* title, MapCell cell);

inline std::vector<std::uint8_t> Write(const MapFile& f) { return WriteMapFile(f, Crc32); }

// A complex info of that name with n buildings copied from the map's first building
// info (with the first destruction given), its layout walking one part per building
// through the link, and those parts at the local offsets (the origin where none is
// given); its index.
int AddComplexInfo(MapFile& f, const std::string& name, int n = 1, const std::vector<Vec3>& offsets = {},
                   std::uint8_t firstDestruction = 0);
// A complex of the info at the centre of cell (cx, cz) with its own buildings; its index.
int PlaceComplex(MapFile& f, int info, int cx, int cz, int colour, int octant = 0);
// The map written and loaded by the real loader from memory (the map's own copy).
Result LoadMapFile(MapData* map, const MapFile& f, const char* name);

// The offset of a chunk's header in a written file (0 when missing).
std::size_t ChunkAt(const std::vector<std::uint8_t>& file, const char* tag);
// Puts the checksum word right again after a patch.
void Reseal(std::vector<std::uint8_t>& file);
// A little-endian word at an offset from a chunk's header, then reseals.
void Patch32(std::vector<std::uint8_t>& file, const char* tag, std::size_t at, std::uint32_t value);
void Patch16(std::vector<std::uint8_t>& file, const char* tag, std::size_t at, std::uint16_t value);

}  // namespace maptest
