// The loaded map as the game and the screen modules see it: the MapData record and
// the records of the map file's chunks after loading.
//
// The map loader reads the chunk file field by field (never by casting bytes) and
// fills these records. Records whose file form holds offsets into other chunks (tile
// shapes, tile entries, surface-tree nodes, building and complex infos) become native
// records here with real pointers in the file's field order, since a 64-bit pointer
// does not fit the file's 32-bit offset words; the loader resolves and checks every
// offset while it builds them. Records without offsets keep their file size and are
// asserted below.
//
// Invariants the loader guarantees and the terrain queries rely on (they check every
// index they read from cells and trees themselves):
// - width and height are 1..256; cellSize > 0 and inverseCellSize = 1 / cellSize;
// - altitudes points at 256 floats;
// - every resolved pointer addresses a whole record (a tile shape with vertexCount n > 0
//   has n vertices; a tile entry of such a shape has n - 4 height offsets or none);
// - the surface trees have no cycles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/math/math_types.h"
#include "interface/model.h"

struct Complex;  // the complexes' run-time records (the world objects)
struct Texture;  // a screen module's texture

// Tags of the map file's chunks, in the order MapData keeps their pointers.
enum MapChunkIndex : int {
  kMapChunkAlt0,
  kMapChunkText,
  kMapChunkToke,
  kMapChunkSubs,
  kMapChunkVert,
  kMapChunkRtri,
  kMapChunkYinf,
  kMapChunkTcrd,
  kMapChunkBsp,
  kMapChunkTxid,
  kMapChunkTile,
  kMapChunkTiin,
  kMapChunkMcel,
  kMapChunkMap,
  kMapChunkBinf,
  kMapChunkEnnd,
  kMapChunkCinf,
  kMapChunkBldg,
  kMapChunkCpex,
  kMapChunkLght,
  kMapChunkBouy,
  kMapChunkCount
};

// The four-character tags in that order ("MAP" and "BSP" end in a zero byte).
inline constexpr const char* kMapChunkTags[kMapChunkCount] = {
    "ALT0", "TEXT", "TOKE", "SUBS", "VERT", "RTRI", "yINF", "TCRD", "BSP", "TXID", "TILE",
    "TIIN", "MCEL", "MAP",  "BINF", "ENND", "CINF", "BLDG", "CPEX", "LGHT", "BOUY"};

// The cell grid: 256 cells per row whatever the map's width, cell (x, z) at z * 256 + x.
inline constexpr int kMapGridSize = 256;
inline constexpr int kMapGridCells = kMapGridSize * kMapGridSize;

// Cell flag bit: the cell's tile rises above all four of its corners.
inline constexpr std::uint8_t kCellRaised = 0x20;

// "MCEL": one map cell.
struct MapCell {
  std::uint16_t tileEntry;  // index into the tile entries
  std::uint8_t level;       // height level of the corner (x, z): index into the altitudes
  std::uint8_t light;       // light level; the screen module rewrites it in place
};
static_assert(sizeof(MapCell) == 4);

// "VERT": a vertex of a subdivided tile: x and z inside the cell (0..cellSize); y is
// rewritten by the terrain queries with the vertex's height in the cell last asked.
struct TileVertex {
  float x, y, z;
};
static_assert(sizeof(TileVertex) == 12);

// "TCRD": texture coordinates of a plain tile.
struct TexCoord {
  float u, v;
};
static_assert(sizeof(TexCoord) == 8);

// "BSP": a node of a tile's surface tree. A node with a null childA is a leaf: kind is
// its surface kind and vertex its triangle (vertex numbers of a subdivided tile). At an
// inner node a point (fx, fz) of the cell (0..1 each) goes to childA when
// slope * fx + offset <= fz, or, for a node whose slope is kFloatMax (the line
// x = offset), when fx >= offset; else to childB (which may be null).
struct TerrainRegionNode {
  const TerrainRegionNode* childA;
  const TerrainRegionNode* childB;
  float slope;
  float offset;
  std::uint8_t kind;
  std::uint8_t vertex[3];
};

// "TILE": a tile shape. vertexCount 0 is a plain cell of two triangles over its four
// corners; otherwise vertices 0..3 are the corners (x, z), (x+1, z), (x+1, z+1),
// (x, z+1) and the others are extra vertices whose heights the tile entry gives.
// The file keeps texCoords/regions (plain) or regions/triangles/vertices (subdivided)
// at shared offsets; here each has its own field.
//
// A triangle list ("RTRI") holds 12-byte triangles: three groups of {u8 not used, u8
// vertex number (0..3 the corners, then the extra vertices), u16 little-endian index
// into the map's texture-coordinate table}. The screen module draws the full list for
// near cells and the reduced one (over the first reducedVertexCount vertices) for
// distant cells.
struct TileShape {
  const char* name;             // tile name ("TEXT")
  Texture* texture;             // the tile's texture (registered from "TXID")
  std::uint8_t kind;            // terrain kind (4: plain tiles may show the water texture)
  std::uint8_t attribute;       // terrain attribute
  std::uint8_t unused10[2];
  std::uint8_t vertexCount;     // 0 plain, else corners plus extra vertices
  std::uint8_t reducedVertexCount;  // subdivided: vertices of the reduced mesh (0: none)
  std::uint8_t triangleCount;   // subdivided: triangles of the full list
  std::uint8_t diagonal;        // plain: nonzero when split from (x+1, z) to (x, z+1);
                                // subdivided: triangles of the reduced list
  const TexCoord* texCoords;    // plain: 6 texture coordinates (two triangles) in "TCRD"
  const TerrainRegionNode* regions;  // the surface tree (both kinds)
  const std::uint8_t* triangles[2];  // subdivided: full and reduced triangle lists
  TileVertex* vertices;         // subdivided: vertexCount vertices
};

// "TIIN": a tile entry, what a cell refers to.
struct TileEntry {
  const TileShape* shape;
  const std::int16_t* heights;  // heights of the extra vertices (vertex 4 first), 1/256 units
                                // above the corner (x, z); null when none
  std::uint8_t* light;          // light of the extra vertices (vertex 4 first): normal
                                // indices in the file, shades once the screen module opened
                                // the map; null when none
};

// "BLDG": a building; also the model table that map objects take their models from.
struct Building {
  std::uint32_t model;       // model handle as drawn (state in bits 16-23)
  std::uint8_t state;        // 0..3, 3 destroyed
  std::uint8_t hitPoints;
  std::uint16_t infoIndex;   // index of its BuildingInfo
};
static_assert(sizeof(Building) == 8);

// "BINF": a kind of building.
struct BuildingInfo {
  std::uint32_t model;                  // model handle
  std::uint32_t unused4;
  const std::uint8_t* effects[5];       // effect strings of damage numbers 0..4 (token form)
  std::uint8_t hitPoints;               // 1 also marks a building a crushing vehicle drives through
  std::uint8_t damagedHitPoints;        // the same for a damaged building
  std::uint8_t unused30;
  std::uint8_t firstDestruction;        // damage number of the first destruction
};

// "CINF": a kind of complex.
struct ComplexInfo {
  const char* name;            // chooses the complex kind
  float height;                // above the ground
  float radius;                // bounding radius (0 = computed on load)
  std::uint8_t buildingCount;
  std::uint8_t unused13[3];
  BuildingInfo* buildingInfos; // the first building's info; the others follow
  const char* layout;          // the complex's ModelPartLayout
  ModelPart* parts;            // its part records ("ENND")
};

// "BOUY": a carrier buoy.
struct Buoy {
  std::int16_t x, z;
  std::uint8_t flags;
  std::uint8_t next;     // buoy the carrier heads for, 255 none
  std::uint8_t owner;    // owner colour, 255 none
  std::uint8_t unused7;
};
static_assert(sizeof(Buoy) == 8);

// The one loaded map. The screen module reads it through the pointer handed to its
// map-open call, so the field order is part of the module interface. Counts stand
// beside the pointers of the tables that cells and records index into.
struct MapData {
  const std::uint8_t* blockData;       // the chunk block
  std::uint32_t blockChecksum;         // its stored checksum
  std::int32_t loaded;                 // 1 once a load got past the header checks
  const std::uint8_t* fileData;
  std::uint32_t fileSize;
  std::uint32_t crc;                   // the file's stored CRC-32 (identifies the map)
  char name[16];                       // the map name as asked for
  char letter;                         // 'p', 's' or 'j'
  std::uint8_t screenPrepared;         // 0 from the loader; the screen module sets it once it
                                       // has turned light indices into shades in place
  std::uint8_t spare[2];
  std::uint32_t madeUpChunks;          // bit 0 "BLDG", bit 1 "CPEX" made up by the loader

  std::int32_t width;                  // cells along x, 1..256
  std::int32_t height;                 // cells along z, 1..256
  float cellSize;                      // world units per cell
  std::int32_t cellSizeInt;
  float inverseCellSize;
  float ceiling;                       // altitude of level 255 plus 10, at least 512

  const float* altitudes;              // "ALT0": 256 heights by level

  std::int32_t heightOffsetCount;      // "yINF"
  const std::int16_t* heightOffsets;
  std::int32_t texCoordCount;          // "TCRD"
  TexCoord* texCoords;
  std::int32_t textureCount;           // textures registered so far
  Texture** textures;                  // "TXID": the texture handles, in entry order
  const TileShape* tiles;              // "TILE"
  std::int32_t tileCount;
  const TileEntry* tileEntries;        // "TIIN"
  std::int32_t tileEntryCount;
  const Buoy* buoys;                   // "BOUY"
  std::int32_t buoyCount;

  mutable Vec3 lastNormal;             // the normal left by the last terrain query

  const std::uint8_t* header;          // the "MAP" chunk

  std::int32_t buildingInfoCount;      // "BINF" registered so far
  BuildingInfo* buildingInfos;
  std::int32_t complexInfoCount;       // "CINF"
  ComplexInfo* complexInfos;
  std::int32_t buildingCount;          // "BLDG": also the model table of map objects
  Building* buildings;
  std::int32_t complexCount;           // "CPEX"
  Complex* complexes;

  const std::uint8_t* chunks[kMapChunkCount];  // chunk headers by MapChunkIndex, null when missing

  MapCell* cells;                      // "MCEL"
  std::int32_t cellCount;              // cells held; a full map needs a row and a column more

  std::uint8_t cellFlags[kMapGridCells];  // kCellRaised and the complex kinds' bits
};
