// Writer of map files ("Maps\<name>.map"), used by mkdata for the sample maps and by
// the tests for fixtures. A map is described in the file's own terms (tile shapes, tile
// entries, surface trees by index, building and complex infos, placements, buoys, the
// header bytes) and written as a chunk block: the "MAP" header first (the menus read it
// from the start of the file), then every other chunk, each a multiple of 4 bytes, the
// end tag and the checksum word made by the caller's checksum function.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interface/map_data.h"
#include "interface/model.h"

// One node of a tile's surface tree; children by index into the tile's list.
struct MapFileRegion {
  bool leaf = true;
  std::uint8_t kind = 0;
  std::uint8_t vertex[3] = {0, 0, 0};
  float slope = 0.0f;
  float offset = 0.0f;
  int childA = -1;  // never -1 for an inner node
  int childB = -1;  // -1: none
};

// A triangle of a subdivided tile's drawing lists: vertex numbers and indices into the
// map's texture-coordinate table.
struct MapFileTriangle {
  std::uint8_t vertex[3] = {0, 0, 0};
  std::uint16_t coord[3] = {0, 0, 0};
};

struct MapFileTile {
  std::string name;
  int texture = -1;  // index into MapFile::textures, -1 none
  std::uint8_t kind = 0;
  std::uint8_t attribute = 0;
  std::uint8_t diagonal = 0;                // plain tiles: split along the other diagonal
  std::vector<TileVertex> vertices;         // empty: a plain tile; else corners first
  std::uint8_t reducedVertexCount = 0;      // subdivided: vertices of the reduced mesh
  std::vector<MapFileRegion> regions;       // root first; empty: no tree
  std::vector<TexCoord> texCoords;          // plain: six coordinates, or none
  std::vector<MapFileTriangle> triangles[2];  // subdivided: full and reduced lists
};

struct MapFileTileEntry {
  int tile = 0;
  std::vector<std::int16_t> heights;  // extra vertices' heights (1/256 units), or none
  std::vector<std::uint8_t> light;    // extra vertices' light (normal indices), or none
};

struct MapFileBuildingInfo {
  std::string model;
  // Effect strings of the damage numbers 0..4 in token form, without the closing zero;
  // empty: none.
  std::vector<std::uint8_t> effects[5];
  std::uint8_t hitPoints = 1;
  std::uint8_t damagedHitPoints = 0;
  std::uint8_t firstDestruction = 0;
};

struct MapFileComplexInfo {
  std::string name;
  float height = 0.0f;
  float radius = 0.0f;       // 0: computed by the loader
  int firstBuildingInfo = 0;  // index into buildingInfos; the others follow
  int buildingCount = 0;
  std::string layout;
  std::vector<ModelPart> parts;  // its part records
};

struct MapFileComplex {
  std::uint8_t colour = 16;   // owner colour, 16 none
  std::uint8_t flags = 0;     // instance flags
  std::int16_t x = 0, z = 0;  // whole world units
  std::uint8_t heading = 0;   // octant 0..7
  std::int32_t height = 0;    // 1/256 units (the loader recomputes it)
  int firstBuilding = 0;      // index into buildings
  int info = 0;               // index into complexInfos
};

struct MapFile {
  std::string title;
  std::int32_t version = 9;
  std::uint32_t flags = 0x04;  // bit 2: the header's offsets hold for the chunk alone
  int width = 1, height = 1;
  float cellSize = 16.0f;
  // The parameter block at 0x34 (flag_percent .. num_mines, map level) and the colour
  // table at 0x44; the player count at 0x86 and the team-order bits at 0x87.
  std::uint8_t params[16] = {};
  std::uint8_t colours[16][4] = {};
  std::int8_t playerCount = 0;
  std::uint8_t teamOrder = 0;
  float altitudes[256] = {};

  std::vector<std::string> textures;     // "TXID"
  std::vector<TexCoord> texCoords;       // shared coordinates; plain tiles' follow
  std::vector<MapFileTile> tiles;
  std::vector<MapFileTileEntry> entries;
  std::vector<MapCell> cells;            // index z * 256 + x, as many as written
  std::vector<std::string> substitutions;  // "SUBS"
  std::vector<MapFileBuildingInfo> buildingInfos;
  std::vector<MapFileComplexInfo> complexInfos;
  // The optional chunks; left out unless written.
  bool writeBuildings = true, writeComplexes = true, writeBuoys = true;
  std::vector<int> buildings;  // each building's info index
  std::vector<MapFileComplex> complexes;
  std::vector<Buoy> buoys;
  // Chunks left out on purpose (tests of damaged files), by MapChunkIndex bit.
  std::uint32_t omitChunks = 0;
};

// The header fields by offset from the "MAP" chunk start.
inline constexpr std::size_t kMapHeaderVersion = 0x08;
inline constexpr std::size_t kMapHeaderTitle = 0x0C;
inline constexpr std::size_t kMapHeaderWidth = 0x18;
inline constexpr std::size_t kMapHeaderHeight = 0x1A;
inline constexpr std::size_t kMapHeaderCellSize = 0x1C;
inline constexpr std::size_t kMapHeaderFlagsField = 0x30;
inline constexpr std::size_t kMapHeaderParams = 0x34;
inline constexpr std::size_t kMapHeaderColours = 0x44;
inline constexpr std::size_t kMapHeaderPlayerCount = 0x86;
inline constexpr std::size_t kMapHeaderTeamOrder = 0x87;
inline constexpr std::size_t kMapHeaderExtra = 0x88;
inline constexpr std::size_t kMapHeaderBytes = 0x8C;  // the title follows

using MapChecksumFn = std::uint32_t (*)(const void* data, std::uint32_t length);

// The file's bytes; the checksum word covers every byte through the end tag.
std::vector<std::uint8_t> WriteMapFile(const MapFile& map, MapChecksumFn checksum);

// A token-form effect string holding one literal text.
std::vector<std::uint8_t> MapLiteralEffect(const std::string& text);
