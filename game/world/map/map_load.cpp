/*
 * Turns a map file held in memory into native tables, checking offsets and indexes as it goes, and
 * tears the result down again. MapLoad fetches the file and hands it to MapLoadFromMemory, which
 * files a store for the map and runs the numbered steps in Load; each step may point into tables
 * built by earlier ones. The MapData itself owns nothing: its pointers lead into the store's
 * vectors or into the file block, which therefore stays in memory until MapUnload. A failed load
 * goes through the same MapUnload, so tables and counts are published in a way that lets a
 * half-built map be released.
 */
#include "game/world/map/map_load.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/bytes.h"
#include "common/terrain.h"
#include "game/core/data/chunk.h"
#include "game/core/console/console_print.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/session/game_session.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/core/data/map_defaults.h"
#include "game/world/objects/trigger_zones.h"

MapData g_map;
// Points into the file block of the map loaded last. MapUnload clears it only while it still
// belongs to the map being unloaded.
const std::uint8_t* g_mapParams = nullptr;
float g_mapHalfCellSize = 0.0f;
const char* g_mapSubsStart = nullptr;
std::int32_t g_mapSubsCount = 0;
const std::uint16_t* g_mapSubsIndex = nullptr;

namespace {

// Record sizes in the file.
constexpr std::uint32_t kTileBytes = 32;
constexpr std::uint32_t kTileEntryBytes = 12;
constexpr std::uint32_t kBuildingInfoBytes = 32;
constexpr std::uint32_t kPartBytes = 52;
constexpr std::uint32_t kComplexInfoBytes = 28;
constexpr std::uint32_t kComplexBytes = 84;
// The start of each shared text is kept in 16 bits, so the texts together must stay below 64 KiB.
constexpr std::uint32_t kSubsLimit = 65536;
// Reaches just past the last header field read here, the four-byte offset at 0x88.
constexpr std::uint32_t kMapHeaderBytesNeeded = 0x8C;

// What one loaded map owns beside its MapData: the file and the native records.
struct MapStore {
  std::uint8_t* file = nullptr;
  void (*release)(void*) = nullptr;
  float altitudes[256] = {};
  const char* title = nullptr;
  // The MapData and the records in these vectors hold plain addresses into them. A vector must
  // have its final size before an address into it is taken, and must not grow afterwards, or those
  // pointers dangle.
  std::vector<std::int16_t> heights;
  std::vector<TexCoord> texCoords;
  std::vector<Texture*> textures;
  std::vector<TerrainRegionNode> nodes;
  std::vector<TileVertex> vertices;
  std::vector<TileShape> tiles;
  std::vector<TileEntry> entries;
  std::vector<MapCell> cells;
  std::vector<std::uint8_t> light;
  std::vector<BuildingInfo> buildingInfos;
  std::vector<int> models;  // building models registered, in order
  std::vector<ModelPart> parts;
  std::vector<ComplexInfo> complexInfos;
  std::vector<Building> buildings;
  std::vector<Complex> complexes;
  std::vector<Buoy> buoys;
  std::vector<std::uint16_t> subsIndex;
};

// One store for each loaded map, found by the address of its MapData. The stores are held through
// pointers, so a reference to one stays good while others are added or removed.
std::map<const MapData*, std::unique_ptr<MapStore>>& Stores() {
  static std::map<const MapData*, std::unique_ptr<MapStore>> stores;
  return stores;
}

// A chunk found in the file: its header and its size.
struct ChunkView {
  const std::uint8_t* base = nullptr;
  std::uint32_t size = 0;
  bool present() const { return base != nullptr; }
  // The size includes the 8 header bytes. A partial record at the end is not counted: 40 bytes of
  // 12-byte records give 32 / 12 = 2. An absent chunk has size 0 and gives 0.
  std::uint32_t Count(std::uint32_t recordBytes) const { return size >= 8 ? (size - 8) / recordBytes : 0; }
};

// The reading of one file: the chunks and the error line's map name.
class Reader {
 public:
  explicit Reader(MapData* map) : map_(map) {}

  ChunkView chunk[kMapChunkCount];

  // Prints the fault and answers the failure code.
  Result Fault(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    // A longer message is cut to 255 characters. The answer is the failure code, so that callers
    // can print and return in one statement.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ConsolePrintf("ERROR: Map \"%s\": %s", map_->name, text);
    return kResultFail;
  }

  // The record index an offset into a chunk of fixed-size records names: false when it
  // lies outside the chunk or off a record start. 0 is "none" where allowed.
  bool Index(int c, std::uint32_t offset, std::uint32_t recordBytes, std::uint32_t* index) const {
    const ChunkView& v = chunk[c];
    // Offsets count from the chunk's header, so the first record is at 8. An offset of 0 fails
    // here too; callers that allow "none" have to test for 0 before they ask.
    if (offset < 8 || offset >= v.size || (offset - 8) % recordBytes != 0) return false;
    *index = (offset - 8) / recordBytes;
    // Needed for a partial last record: with 12-byte records in a chunk of 34 bytes, offset 32
    // passes the tests above and gives index 2, but only records 0 and 1 are whole.
    return *index < v.Count(recordBytes);
  }

  // A zero-ended text at an offset into a chunk, or null when it lies outside or has no
  // zero before the chunk ends.
  const char* Text(int c, std::uint32_t offset) const {
    const ChunkView& v = chunk[c];
    if (offset < 8 || offset >= v.size) return nullptr;
    if (!std::memchr(v.base + offset, 0, v.size - offset)) return nullptr;
    return reinterpret_cast<const char*>(v.base + offset);
  }

  // An effect string in token form at an offset into "TOKE": every reference and inline
  // segment must end inside the chunk.
  const std::uint8_t* Effect(std::uint32_t offset) const {
    const ChunkView& v = chunk[kMapChunkToke];
    if (offset < 8 || offset >= v.size) return nullptr;
    std::uint32_t at = offset;
    // A plain search for a zero byte would not do, because the second byte of a reference may
    // itself be zero without ending the string. The walk has to follow the tokens to find the real
    // end.
    while (at < v.size) {
      const std::uint8_t b = v.base[at++];
      if (b == 0) return v.base + offset;
      if (b == 1) {
        while (at < v.size && v.base[at] > 1) ++at;
        // An inline segment runs to the next byte of 0 or 1. A closing 1 is consumed here; a 0 is
        // left for the outer loop, which takes it as the end of the whole string.
        if (at < v.size && v.base[at] == 1) ++at;
      } else if (b >= 128) {
        if (at >= v.size) return nullptr;
        ++at;
      }
    }
    return nullptr;
  }

  // A reader over a chunk's data from an offset.
  ByteReader At(int c, std::uint32_t offset) const {
    ByteReader r(chunk[c].base, chunk[c].size);
    r.Seek(offset);
    return r;
  }

 private:
  MapData* map_;
};

// Null for a map that has no store, either because it was never loaded or because it is already
// unloaded; MapUnload counts on that answer.
MapStore* StoreOf(const MapData* map) {
  auto& stores = Stores();
  auto it = stores.find(map);
  return it == stores.end() ? nullptr : it->second.get();
}

// Load returns at the first fault with the map partly filled. Unloading here gives back what was
// acquired so far, so the caller never gets a half-built map.
Result ApplyResult(MapData* map, Result r) {
  if (r != kResultOk) MapUnload(map);
  return r;
}

// The surface trees: every record of "BSP", leaves of 8 bytes and nodes of 16 told
// apart by their first word; children must be record starts, and no tree may lead
// back into itself.
Result ReadTrees(Reader& rd, MapStore& s, std::map<std::uint32_t, std::uint32_t>& nodeAt) {
  // Works in passes: first all records are read and their offsets noted, then child offsets become
  // pointers, then cycles are looked for. Pointers cannot be set in the first pass, because the
  // node vector is still growing and a child may come later in the chunk than its parent.
  const ChunkView& v = rd.chunk[kMapChunkBsp];
  struct Raw {
    std::uint32_t a, b;
  };
  std::vector<Raw> raw;
  std::uint32_t at = 8;
  while (at < v.size) {
    if (v.size - at < 8) return rd.Fault("surface tree record at %u runs past its chunk", unsigned(at));
    ByteReader r = rd.At(kMapChunkBsp, at);
    const std::uint32_t first = r.U32();
    TerrainRegionNode node{};
    Raw links{0, 0};
    // A first word of 0 can stand for a leaf because no record starts at offset 0: the chunk
    // header is there. Sizes follow from it, so a leaf at 8 puts the next record at 16, and a node
    // there puts the one after at 32.
    if (first == 0) {
      node.kind = r.U8();
      for (std::uint8_t& k : node.vertex) k = r.U8();
    } else {
      if (v.size - at < 16) return rd.Fault("surface tree node at %u runs past its chunk", unsigned(at));
      links.a = first;
      links.b = r.U32();
      node.slope = r.F32();
      node.offset = r.F32();
    }
    nodeAt[at] = std::uint32_t(s.nodes.size());
    s.nodes.push_back(node);
    // Pushed for leaves as well, to keep raw[i] and s.nodes[i] the same record for the linking
    // pass.
    raw.push_back(links);
    at += first == 0 ? 8 : 16;
  }
  for (std::size_t i = 0; i < raw.size(); ++i) {
    for (int side = 0; side < 2; ++side) {
      const std::uint32_t offset = side == 0 ? raw[i].a : raw[i].b;
      if (side == 0 && offset == 0) continue;  // a leaf
      if (side == 1 && offset == 0) continue;  // no second child
      auto it = nodeAt.find(offset);
      if (it == nodeAt.end()) return rd.Fault("surface tree child %u is not a record of its chunk", unsigned(offset));
      (side == 0 ? s.nodes[i].childA : s.nodes[i].childB) = &s.nodes[it->second];
    }
  }
  // Cycles: a depth-first walk that meets a node still on its path.
  std::vector<std::uint8_t> state(s.nodes.size(), 0);  // 0 new, 1 on the path, 2 done
  for (std::size_t start = 0; start < s.nodes.size(); ++start) {
    if (state[start]) continue;
    // An explicit stack instead of recursion, so a deep tree from a file cannot exhaust the call
    // stack. Each entry is a node and the side to visit next; side 2 means both children are done.
    std::vector<std::pair<std::size_t, int>> stack{{start, 0}};
    state[start] = 1;
    while (!stack.empty()) {
      auto& [n, side] = stack.back();
      if (side == 2) {
        state[n] = 2;
        stack.pop_back();
        continue;
      }
      const TerrainRegionNode* child = side == 0 ? s.nodes[n].childA : s.nodes[n].childB;
      // Must come before the push below: side refers into the stack's storage, which push_back may
      // move.
      ++side;
      if (!child) continue;
      const std::size_t c = std::size_t(child - s.nodes.data());
      // Only a node still on the current path makes a cycle. One in state 2 was finished earlier
      // and may be reached again, so two parents can share a subtree.
      if (state[c] == 1) return rd.Fault("surface tree node %zu leads back into itself", c);
      if (state[c] == 0) {
        state[c] = 1;
        stack.push_back({c, 0});
      }
    }
  }
  return kResultOk;
}

}  // namespace

// Counts the parts a layout string takes, or gives -1 when it is malformed. The text before '>' is
// only checked for form; after it, underscores and letters other than c and v count as one part
// each. "*c#c1>cab_" passes '#c1', skips the 'c' after '>' and counts a, b and _ for 3.
int LinkedPartCount(const char* layout) {
  if (!layout || layout[0] != '*' || layout[1] != 'c') return -1;
  const char* p = layout + 2;
  while (*p && *p != '>') {
    if (*p == '#') {
      // The tests run left to right and stop at the first mismatch, so a string that ends right
      // after '#' is refused without reading beyond its zero.
      if (p[1] != 'c' || p[2] < '0' || p[2] > '9') return -1;
      p += 3;
    } else if (*p == '$') {
      p += p[1] == 'c' ? 2 : 1;
    } else if (*p == '^' || *p == 'v') {
      ++p;
    } else {
      return -1;
    }
  }
  if (*p != '>') return 0;  // no parts at all
  ++p;
  if (*p == 'c') ++p;
  int count = 0;
  for (; *p; ++p) {
    const char ch = *p;
    if (ch == '>' || ch == '#' || ch == '$' || ch == '*') return -1;
    if (ch == '_' || (((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) && ch != 'c' && ch != 'v')) ++count;
  }
  return count;
}

namespace {

// Resources taken from the screen module are recorded one at a time as they are obtained. This is
// what lets MapUnload, run by the caller after a failure, release just those and no more.
Result Load(MapData* map, MapStore& s, std::uint8_t* data, std::uint32_t size) {
  Reader rd(map);

  // 4. The chunk block.
  ChunkBlock block;
  char why[160] = {};
  const int check = ChunkBlockCheck(&block, data, size, why, sizeof why);
  // A checksum that does not match is refused with the same failure code as a damaged
  // block, and with its reason.
  if (check != kChunkBlockOk) return rd.Fault("%s", why[0] ? why : "the chunk block is damaged");
  map->blockData = block.data;
  map->blockChecksum = block.checksum;
  map->fileData = data;
  map->fileSize = size;

  // 5. The checksum identifies the map.
  map->crc = block.checksum;

  // 6. The chunks.
  for (int c = 0; c < kMapChunkCount; ++c) {
    const std::uint8_t* at = ChunkFind(&block, ChunkId(kMapChunkTags[c]));
    map->chunks[c] = at;
    if (at) {
      rd.chunk[c].base = at;
      // This size includes the chunk's 8 header bytes, which is why the readers below start at 8.
      rd.chunk[c].size = LoadU32(at + 4);
    } else if (c != kMapChunkBldg && c != kMapChunkCpex && c != kMapChunkBouy) {
      // Only the building, complex and buoy chunks may be absent. The steps below read the other
      // chunks without testing for presence, so a chunk made optional here needs such a test
      // there.
      return rd.Fault("the \"%s\" chunk is missing", kMapChunkTags[c]);
    }
  }
  const ChunkView& head = rd.chunk[kMapChunkMap];
  if (head.size < kMapHeaderBytesNeeded) return rd.Fault("the header has %u bytes, fewer than %u", unsigned(head.size),
                                                          unsigned(kMapHeaderBytesNeeded));
  // Step 11 reads 256 floats without looking at the chunk's size again.
  if (rd.chunk[kMapChunkAlt0].Count(4) < 256) return rd.Fault("the altitude table holds fewer than 256 levels");
  // The defaults are written into the file block itself. The block check above has to run first,
  // while the bytes are still as they were in the file.
  auto* header = const_cast<std::uint8_t*>(head.base);
  map->header = header;

  // 7. The parameter block, with what the map leaves to the database.
  g_mapParams = header + 0x34;
  MapApplyDefaults(header, head.size);
  // Read after the defaults are in, so a map with season 0 passes on the database's season and not
  // the 0.
  if (g_worldSettings.world.scheme == 'z') g_worldSettings.world.scheme = header[0x35];

  // 8. The header's offsets (into the header chunk).
  const std::uint32_t titleOffset = LoadU32(header + 0x0C);
  // Under flag bit 2 a title offset outside the chunk was already cleared by MapApplyDefaults and
  // counts as no title. Without the bit it is still here and fails the load.
  if (titleOffset) {
    s.title = rd.Text(kMapChunkMap, titleOffset);
    if (!s.title) return rd.Fault("the title offset %u lies outside the header or has no end", unsigned(titleOffset));
  }
  for (std::size_t field : {std::size_t(0x10), std::size_t(0x14), std::size_t(0x88)}) {
    if (field == 0x88 && !(LoadU32(header + 0x30) & 0x04u)) continue;  // only held under flag bit 2
    const std::uint32_t offset = LoadU32(header + field);
    if (offset && (offset < 8 || offset >= head.size))
      return rd.Fault("the header offset at 0x%zx (%u) lies outside the header", field, unsigned(offset));
  }

  // 9, 10. Version and edition.
  ByteReader h(header, head.size);
  h.Seek(0x08);
  if (h.I32() != 9) {
    ConsolePrintf("ERROR: Map \"%s\" is wrong version.", s.title ? s.title : map->name);
    return kResultFail;
  }
  if (LoadU32(header + 0x30) & 1u) {
    ConsolePrintf("ERROR: Map \"%s\" is a PSX map", map->name);
    return kResultFail;
  }

  // 11. Size, cell size, altitudes.
  h.Seek(0x18);
  // The two reads happen in the order written, because each initialiser is complete before the
  // next begins. Moved into the arguments of one call, they would have no fixed order.
  const int width = h.I16(), height = h.I16();
  const float cellSize = h.F32();
  if (width < 1 || width > kMapGridSize || height < 1 || height > kMapGridSize)
    return rd.Fault("the map is %d x %d cells, outside 1..256", width, height);
  // Keeps the division for the inverse size below and the conversion to int well defined; the
  // lower limit of 1 also keeps the whole-number cell size from becoming 0.
  if (!std::isfinite(cellSize) || cellSize < 1.0f || cellSize > 4096.0f)
    return rd.Fault("the cell size %g lies outside 1..4096", double(cellSize));
  map->width = width;
  map->height = height;
  map->cellSize = cellSize;
  g_mapHalfCellSize = cellSize * 0.5f;
  map->cellSizeInt = int(cellSize);
  map->loaded = 1;
  {
    ByteReader r = rd.At(kMapChunkAlt0, 8);
    for (float& a : s.altitudes) {
      a = r.F32();
      if (!std::isfinite(a)) return rd.Fault("the altitude table holds a value that is not a number");
    }
  }
  map->altitudes = s.altitudes;
  map->inverseCellSize = 1.0f / cellSize;
  TerrainSetHeightTable(s.altitudes);
  // Ten units above the highest altitude level, but at least 512: a top level of 300 gives 310 and
  // is raised to 512, one of 600 gives 610.
  map->ceiling = s.altitudes[255] + 10.0f;
  if (map->ceiling < 512.0f) map->ceiling = 512.0f;

  // 12. Extra heights, texture coordinates, surface trees.
  {
    const std::uint32_t n = rd.chunk[kMapChunkYinf].Count(2);
    ByteReader r = rd.At(kMapChunkYinf, 8);
    s.heights.resize(n);
    for (std::int16_t& v : s.heights) v = r.I16();
    map->heightOffsetCount = std::int32_t(n);
    // Empty tables are published as null with a count of 0, here and for the other tables that may
    // be empty.
    map->heightOffsets = s.heights.empty() ? nullptr : s.heights.data();
  }
  {
    const std::uint32_t n = rd.chunk[kMapChunkTcrd].Count(8);
    ByteReader r = rd.At(kMapChunkTcrd, 8);
    s.texCoords.resize(n);
    for (TexCoord& c : s.texCoords) {
      c.u = r.F32();
      c.v = r.F32();
    }
    map->texCoordCount = std::int32_t(n);
    map->texCoords = s.texCoords.empty() ? nullptr : s.texCoords.data();
  }
  // Tiles name their surface trees by chunk offset, so this table from offset to node index is
  // kept until step 15 has resolved them.
  std::map<std::uint32_t, std::uint32_t> nodeAt;
  if (Result r = ReadTrees(rd, s, nodeAt); r != kResultOk) return r;

  // 13. Textures, each registered with the screen module in file order.
  {
    const std::uint32_t n = rd.chunk[kMapChunkTxid].Count(4);
    // All slots exist before the first texture is added, since the screen module is given the
    // address of a slot and the MapData already points at the table.
    s.textures.assign(n, nullptr);
    map->textures = s.textures.empty() ? nullptr : s.textures.data();
    for (std::uint32_t i = 0; i < n; ++i) {
      const char* name = rd.Text(kMapChunkText, LoadU32(rd.chunk[kMapChunkTxid].base + 8 + 4 * i));
      if (!name) return rd.Fault("texture %u has no name in the text chunk", unsigned(i));
      if (!g_screenApi.TextureAdd) return kResultNotImplemented;
      const Result r = g_screenApi.TextureAdd(name, &s.textures[i], 0);
      if (r != kResultOk) {
        rd.Fault("texture %u, \"%s\", cannot be loaded", unsigned(i), name);
        // The screen module's own code goes back to the caller, not the general failure code that
        // Fault answers.
        return r;
      }
      // Raised only after a texture is registered. MapUnload releases this many, so a failure at
      // texture 3 leaves the count at 3 and releases 0, 1 and 2.
      map->textureCount = std::int32_t(i + 1);
    }
  }

  // 14. The shared effect texts and their index.
  {
    const ChunkView& v = rd.chunk[kMapChunkSubs];
    const std::uint32_t bytes = v.size - 8;
    if (bytes >= kSubsLimit) return rd.Fault("the shared effect texts take %u bytes, 64 KiB or more", unsigned(bytes));
    const auto* text = v.base + 8;
    std::uint32_t start = 0;
    // Notes where each zero-ended text begins. For the five bytes "ab", 0, "c", 0 the starts are 0
    // and 3, and start ends at 5, equal to the length; any other end value means the last text has
    // no zero.
    for (std::uint32_t i = 0; i < bytes; ++i) {
      if (text[i] != 0) continue;
      s.subsIndex.push_back(std::uint16_t(start));
      start = i + 1;
    }
    if (start != bytes) return rd.Fault("the last shared effect text has no end");
    s.subsIndex.push_back(0);  // room for the reader's look-ahead
    s.subsIndex.push_back(0);
    g_mapSubsStart = reinterpret_cast<const char*>(text);
    // The two extra entries pushed above are not texts and are left out of the count.
    g_mapSubsCount = std::int32_t(s.subsIndex.size() - 2);
    g_mapSubsIndex = s.subsIndex.data();
  }

  // 15. Tiles, tile entries, cells.
  {
    const std::uint32_t n = rd.chunk[kMapChunkTile].Count(kTileBytes);
    const std::uint32_t vertexCount = rd.chunk[kMapChunkVert].Count(12);
    s.vertices.resize(vertexCount);
    {
      ByteReader r = rd.At(kMapChunkVert, 8);
      for (TileVertex& v : s.vertices) {
        v.x = r.F32();
        v.y = r.F32();
        v.z = r.F32();
      }
    }
    s.tiles.assign(n, TileShape{});
    for (std::uint32_t i = 0; i < n; ++i) {
      TileShape& t = s.tiles[i];
      ByteReader r = rd.At(kMapChunkTile, 8 + i * kTileBytes);
      const std::uint32_t nameOffset = r.U32();
      const std::uint32_t textureOffset = r.U32();
      t.kind = r.U8();
      t.attribute = r.U8();
      r.Skip(2);
      t.vertexCount = r.U8();
      t.reducedVertexCount = r.U8();
      t.triangleCount = r.U8();
      t.diagonal = r.U8();
      // The meaning of these words depends on the vertex count. Without vertices, the first is the
      // texture coordinates and the second the surface tree. With vertices, they are the surface
      // tree, the two triangle lists and the first vertex.
      const std::uint32_t w16 = r.U32(), w20 = r.U32(), w24 = r.U32(), w28 = r.U32();
      t.name = rd.Text(kMapChunkText, nameOffset);
      if (!t.name) return rd.Fault("tile %u has no name in the text chunk", unsigned(i));
      if (textureOffset) {
        std::uint32_t texture;
        if (!rd.Index(kMapChunkTxid, textureOffset, 4, &texture))
          return rd.Fault("tile \"%s\" names the texture entry at offset %u, not one of the map's", t.name, unsigned(textureOffset));
        t.texture = s.textures[texture];
      }
      // Offset 0 succeeds and leaves the pointer null, as the fresh tile record has it. Anything
      // else must be the exact start of a record that ReadTrees noted, not just a place inside the
      // chunk.
      auto tree = [&](std::uint32_t offset, const TerrainRegionNode** out) {
        if (offset == 0) return true;
        auto it = nodeAt.find(offset);
        if (it == nodeAt.end()) return false;
        *out = &s.nodes[it->second];
        return true;
      };
      if (t.vertexCount == 0) {
        if (w16) {
          std::uint32_t first;
          // Six coordinates in a row must exist from here: in a table of 10, offset 40 gives index
          // 4 and just fits, offset 48 gives 5 and is refused.
          if (!rd.Index(kMapChunkTcrd, w16, 8, &first) || first + 6 > s.texCoords.size())
            return rd.Fault("tile \"%s\" has texture coordinates outside their chunk", t.name);
          t.texCoords = &s.texCoords[first];
        }
        if (!tree(w20, &t.regions)) return rd.Fault("tile \"%s\" has a surface tree outside its chunk", t.name);
      } else {
        if (t.vertexCount < 4) return rd.Fault("tile \"%s\" has %d vertices, fewer than its 4 corners", t.name,
                                                int(t.vertexCount));
        if (!tree(w16, &t.regions)) return rd.Fault("tile \"%s\" has a surface tree outside its chunk", t.name);
        // For a tile with vertices the byte read into diagonal is the length of the second
        // triangle list.
        const int counts[2] = {t.triangleCount, t.diagonal};
        const std::uint32_t lists[2] = {w20, w24};
        for (int l = 0; l < 2; ++l) {
          if (lists[l] == 0) continue;
          const ChunkView& v = rd.chunk[kMapChunkRtri];
          // The start is compared with the chunk size before the subtraction, which would
          // otherwise wrap around and let a bad list through.
          if (lists[l] < 8 || lists[l] > v.size || std::uint64_t(counts[l]) * 12 > v.size - lists[l])
            return rd.Fault("tile \"%s\" has a triangle list outside its chunk", t.name);
          const std::uint8_t* tri = v.base + lists[l];
          for (int k = 0; k < counts[l] * 3; ++k) {
            // A triangle is three corners of 4 bytes, with the vertex number in byte 1 and the
            // texture coordinate in bytes 2 and 3. Corner k = 3, the first of the second triangle,
            // has its vertex at byte 13.
            const std::uint8_t vertex = tri[4 * k + 1];
            const std::uint16_t coord = LoadU16(tri + 4 * k + 2);
            if (vertex >= t.vertexCount || coord >= s.texCoords.size())
              return rd.Fault("tile \"%s\" has a triangle with vertex %d or coordinate %d out of range", t.name,
                              int(vertex), int(coord));
          }
          // Points at the file's own bytes, which are not converted. Range checks are done above,
          // once, for the whole list.
          t.triangles[l] = tri;
        }
        std::uint32_t first;
        // There is no "none" here: a tile with vertices must name them, and offset 0 is refused by
        // Index.
        if (!rd.Index(kMapChunkVert, w28, 12, &first) || first + t.vertexCount > s.vertices.size())
          return rd.Fault("tile \"%s\" has vertices outside their chunk", t.name);
        t.vertices = &s.vertices[first];
      }
    }
    map->tiles = s.tiles.empty() ? nullptr : s.tiles.data();
    map->tileCount = std::int32_t(n);

    const std::uint32_t lightCount = rd.chunk[kMapChunkLght].Count(1);
    s.light.assign(rd.chunk[kMapChunkLght].base + 8, rd.chunk[kMapChunkLght].base + 8 + lightCount);
    const std::uint32_t entries = rd.chunk[kMapChunkTiin].Count(kTileEntryBytes);
    s.entries.assign(entries, TileEntry{});
    for (std::uint32_t i = 0; i < entries; ++i) {
      ByteReader r = rd.At(kMapChunkTiin, 8 + i * kTileEntryBytes);
      const std::uint32_t tileOffset = r.U32(), heightOffset = r.U32(), lightOffset = r.U32();
      std::uint32_t tile;
      if (!rd.Index(kMapChunkTile, tileOffset, kTileBytes, &tile))
        return rd.Fault("tile entry %u names the tile at offset %u, not one of the map's", unsigned(i), unsigned(tileOffset));
      TileEntry& e = s.entries[i];
      e.shape = &s.tiles[tile];
      // Vertices beyond the four corners need a height and a light value from the entry when it
      // names such lists. A tile of 9 vertices needs 5 of each; one with 0 or 4 needs none, though
      // an offset that is given must still be valid.
      const std::uint32_t extra = e.shape->vertexCount > 4 ? e.shape->vertexCount - 4u : 0u;
      if (heightOffset) {
        std::uint32_t first;
        if (!rd.Index(kMapChunkYinf, heightOffset, 2, &first) || first + extra > s.heights.size())
          return rd.Fault("tile entry %u has heights outside their chunk", unsigned(i));
        e.heights = &s.heights[first];
      }
      if (lightOffset) {
        std::uint32_t first;
        if (!rd.Index(kMapChunkLght, lightOffset, 1, &first) || first + extra > s.light.size())
          return rd.Fault("tile entry %u has light outside its chunk", unsigned(i));
        e.light = &s.light[first];
      }
    }
    map->tileEntries = s.entries.empty() ? nullptr : s.entries.data();
    map->tileEntryCount = std::int32_t(entries);

    // The cells: a row and a column more than the map (as far as the grid holds them).
    const std::uint32_t cells = std::min<std::uint32_t>(rd.chunk[kMapChunkMcel].Count(4), kMapGridCells);
    // Rows are always kMapGridSize cells apart, whatever the map's width, and the last one needed
    // is the extra row. A map 100 wide and 50 high needs 50 * 256 + 100 + 1 = 12901 cells. At full
    // width there is no extra column, hence the 255.
    const std::uint32_t needed =
        std::min<std::uint32_t>(std::uint32_t(height) * kMapGridSize + std::uint32_t(std::min(width, 255)) + 1,
                                kMapGridCells);
    if (cells < needed)
      return rd.Fault("the cell chunk holds %u cells, a %d x %d map needs %u", unsigned(cells), width, height,
                      unsigned(needed));
    s.cells.resize(cells);
    ByteReader r = rd.At(kMapChunkMcel, 8);
    for (std::uint32_t i = 0; i < cells; ++i) {
      MapCell& c = s.cells[i];
      c.tileEntry = r.U16();
      c.level = r.U8();
      c.light = r.U8();
      // Checked for each cell read, also those beyond the map's width, so a cell's entry number
      // can index the entry table directly.
      if (c.tileEntry >= entries)
        return rd.Fault("cell (%u, %u) names tile entry %d of %u", unsigned(i % kMapGridSize),
                        unsigned(i / kMapGridSize), int(c.tileEntry), unsigned(entries));
    }
    map->cells = s.cells.data();
    map->cellCount = std::int32_t(cells);
  }

  // 16. Building infos, each model registered with the screen module.
  {
    const std::uint32_t n = rd.chunk[kMapChunkBinf].Count(kBuildingInfoBytes);
    s.buildingInfos.assign(n, BuildingInfo{});
    map->buildingInfos = s.buildingInfos.empty() ? nullptr : s.buildingInfos.data();
    for (std::uint32_t i = 0; i < n; ++i) {
      BuildingInfo& b = s.buildingInfos[i];
      ByteReader r = rd.At(kMapChunkBinf, 8 + i * kBuildingInfoBytes);
      const std::uint32_t nameOffset = r.U32();
      b.unused4 = r.U32();
      std::uint32_t effects[5];
      for (std::uint32_t& e : effects) e = r.U32();
      b.hitPoints = r.U8();
      b.damagedHitPoints = r.U8();
      b.unused30 = r.U8();
      b.firstDestruction = r.U8();
      const char* name = rd.Text(kMapChunkText, nameOffset);
      if (!name) return rd.Fault("building info %u has no model name in the text chunk", unsigned(i));
      for (int k = 0; k < 5; ++k) {
        // Offset 0 means the building has no such effect and leaves the pointer null. The others
        // stay pointers into the file block.
        if (effects[k] == 0) continue;
        b.effects[k] = rd.Effect(effects[k]);
        if (!b.effects[k])
          return rd.Fault("building \"%s\" has effect string %d outside its chunk or without its end", name, k);
      }
      int model = 0;
      // A missing model does not fail the load. It is reported, and the model "BldErr" is tried in
      // its place; when that is missing too, the building info has model 0.
      if (!g_screenApi.RModelAdd || g_screenApi.RModelAdd(name, &model) != kResultOk) {
        ConsolePrintf(" Can't find: \"%s\"", name);
        model = 0;
        if (!g_screenApi.RModelAdd || g_screenApi.RModelAdd("BldErr", &model) != kResultOk) model = 0;
      }
      if (model) s.models.push_back(model);
      b.model = std::uint32_t(model);
      map->buildingInfoCount = std::int32_t(i + 1);
    }
  }

  // 17. Complex infos.
  {
    const std::uint32_t n = rd.chunk[kMapChunkCinf].Count(kComplexInfoBytes);
    const std::uint32_t partCount = rd.chunk[kMapChunkEnnd].Count(kPartBytes);
    s.parts.assign(partCount, ModelPart{});
    {
      ByteReader r = rd.At(kMapChunkEnnd, 8);
      for (ModelPart& p : s.parts) {
        p.model = r.U32();
        for (float& f : p.rot) f = r.F32();
        for (float& f : p.pos) f = r.F32();
      }
    }
    s.complexInfos.assign(n, ComplexInfo{});
    for (std::uint32_t i = 0; i < n; ++i) {
      ComplexInfo& c = s.complexInfos[i];
      ByteReader r = rd.At(kMapChunkCinf, 8 + i * kComplexInfoBytes);
      const std::uint32_t nameOffset = r.U32();
      c.height = r.F32();
      c.radius = r.F32();
      c.buildingCount = r.U8();
      for (std::uint8_t& u : c.unused13) u = r.U8();
      const std::uint32_t infoOffset = r.U32(), layoutOffset = r.U32(), partsOffset = r.U32();
      c.name = rd.Text(kMapChunkText, nameOffset);
      if (!c.name) return rd.Fault("complex info %u has no name in the text chunk", unsigned(i));
      if (!std::isfinite(c.height) || !std::isfinite(c.radius) || c.radius < 0.0f)
        return rd.Fault("complex \"%s\" has a height or radius that is not a number", c.name);
      std::uint32_t first = 0;
      if (c.buildingCount) {
        if (!rd.Index(kMapChunkBinf, infoOffset, kBuildingInfoBytes, &first) ||
            first + c.buildingCount > s.buildingInfos.size())
          return rd.Fault("complex \"%s\" names building infos outside their chunk", c.name);
        c.buildingInfos = &s.buildingInfos[first];
      } else if (infoOffset) {
        // With no buildings the pointer is not needed, but an offset that is given must still name
        // a record.
        if (!rd.Index(kMapChunkBinf, infoOffset, kBuildingInfoBytes, &first))
          return rd.Fault("complex \"%s\" names building infos outside their chunk", c.name);
        c.buildingInfos = &s.buildingInfos[first];
      }
      if (layoutOffset) {
        c.layout = rd.Text(kMapChunkText, layoutOffset);
        if (!c.layout) return rd.Fault("complex \"%s\" has its layout outside the text chunk", c.name);
      }
      // Without a layout there are 0 parts, and by the last test of this loop such a complex can
      // have no buildings either.
      const int walked = c.layout ? LinkedPartCount(c.layout) : 0;
      if (walked < 0) return rd.Fault("complex \"%s\" has a layout \"%s\" that does not take its parts", c.name, c.layout);
      if (partsOffset) {
        std::uint32_t part;
        // The parts are consecutive records from the named one: a layout of 3 parts starting at
        // part 10 needs a table of at least 13.
        if (!rd.Index(kMapChunkEnnd, partsOffset, kPartBytes, &part) || part + std::uint32_t(walked) > s.parts.size())
          return rd.Fault("complex \"%s\" has parts outside their chunk", c.name);
        c.parts = &s.parts[part];
      } else if (walked > 0) {
        return rd.Fault("complex \"%s\" has a layout of %d parts and none", c.name, walked);
      }
      // Building k stands on part k of the link: the men sent out of it and the effect
      // bursts on it take that part.
      if (c.buildingCount > walked)
        return rd.Fault("complex \"%s\" has %d buildings and a layout of %d parts", c.name, int(c.buildingCount),
                        walked);
    }
    map->complexInfos = s.complexInfos.empty() ? nullptr : s.complexInfos.data();
    map->complexInfoCount = std::int32_t(n);
  }

  // 18. Buildings (an empty table when the map has none).
  if (rd.chunk[kMapChunkBldg].present()) {
    const std::uint32_t n = rd.chunk[kMapChunkBldg].Count(8);
    s.buildings.assign(n, Building{});
    ByteReader r = rd.At(kMapChunkBldg, 8);
    for (std::uint32_t i = 0; i < n; ++i) {
      Building& b = s.buildings[i];
      // The first six bytes of the record are read past. Model, state and hit points are set from
      // the building info once all indexes have been checked.
      r.U32();
      r.U8();
      r.U8();
      b.infoIndex = r.U16();
      if (b.infoIndex >= s.buildingInfos.size())
        return rd.Fault("building %u names building info %d of %zu", unsigned(i), int(b.infoIndex),
                        s.buildingInfos.size());
    }
  } else {
    // Bit 0 records that the map had no building chunk, bit 1 below that it had no complex chunk.
    // Missing buoys leave no mark.
    map->madeUpChunks |= 1u;
  }
  for (Building& b : s.buildings) {
    const BuildingInfo& info = s.buildingInfos[b.infoIndex];
    b.model = info.model;
    b.state = 0;
    b.hitPoints = info.hitPoints;
  }
  map->buildings = s.buildings.empty() ? nullptr : s.buildings.data();
  map->buildingCount = std::int32_t(s.buildings.size());

  // 19. Complexes (none when the map has none), created in file order.
  if (rd.chunk[kMapChunkCpex].present()) {
    const std::uint32_t n = rd.chunk[kMapChunkCpex].Count(kComplexBytes);
    s.complexes.assign(n, Complex{});
    for (std::uint32_t i = 0; i < n; ++i) {
      Complex& c = s.complexes[i];
      // Reading starts at byte 12 of the 84-byte record; fields not read here keep the zero values
      // of a fresh Complex.
      ByteReader r = rd.At(kMapChunkCpex, 8 + i * kComplexBytes + 12);
      c.object.colour = r.U8();
      r.U8();
      c.object.flags = r.U8();
      r.U8();
      c.object.position.x = r.I16();
      c.object.position.z = r.I16();
      c.object.position.word = r.U32();
      c.object.modelIndex = r.U16();
      c.object.info = r.U16();
      c.object.team = 16;
      std::uint32_t info;
      // The info field is a byte offset into the complex info chunk and stays one after loading;
      // it is only checked here. Offset 64 means record (64 - 8) / 28 = 2.
      if (!rd.Index(kMapChunkCinf, c.object.info, kComplexInfoBytes, &info))
        return rd.Fault("complex %u names the complex info at offset %d, not one of the map's", unsigned(i), int(c.object.info));
      const ComplexInfo* cinfo = &s.complexInfos[info];
      const char* name = cinfo->name;
      if (c.object.colour > 16) return rd.Fault("complex %u (\"%s\") has colour %d", unsigned(i), name, int(c.object.colour));
      // The complex takes consecutive buildings from modelIndex on: 5 with 3 buildings uses 5, 6
      // and 7 and needs a table of at least 8.
      if (std::uint32_t(c.object.modelIndex) + cinfo->buildingCount > s.buildings.size())
        return rd.Fault("complex %u (\"%s\") names buildings %d..%d of %zu", unsigned(i), name,
                        int(c.object.modelIndex), int(c.object.modelIndex) + cinfo->buildingCount - 1,
                        s.buildings.size());
      const float extentX = float(width) * cellSize, extentZ = float(height) * cellSize;
      // The far edge is already outside: with 100 cells of 8 units, 799 is in the last cell and
      // 800 would fall into cell 100.
      if (c.object.position.x < 0 || c.object.position.z < 0 || float(c.object.position.x) >= extentX ||
          float(c.object.position.z) >= extentZ)
        return rd.Fault("complex %u (\"%s\") at (%d, %d) lies off the map", unsigned(i), name,
                        int(c.object.position.x), int(c.object.position.z));
    }
  } else {
    map->madeUpChunks |= 2u;
  }
  map->complexes = s.complexes.empty() ? nullptr : s.complexes.data();
  map->complexCount = std::int32_t(s.complexes.size());
  // Comes after the cell size and the complex table are published, since the grid is set up from
  // them, and before the first ComplexCreate. By now all complex records have been checked, so
  // none is created from a file with a bad one.
  ComplexGridInit(map);
  for (Complex& c : s.complexes)
    if (const Result r = ComplexCreate(map, &c); r != kResultOk) return r;

  // 20. Cells whose tile rises above all four corners.
  for (int z = 0; z < height; ++z)
    for (int x = 0; x < width; ++x)
      if (TerrainCellFlag(map, x, z)) map->cellFlags[z * kMapGridSize + x] |= kCellRaised;

  // 21. Buoys.
  if (rd.chunk[kMapChunkBouy].present()) {
    const std::uint32_t n = rd.chunk[kMapChunkBouy].Count(8);
    s.buoys.assign(n, Buoy{});
    ByteReader r = rd.At(kMapChunkBouy, 8);
    for (std::uint32_t i = 0; i < n; ++i) {
      Buoy& b = s.buoys[i];
      b.x = r.I16();
      b.z = r.I16();
      b.flags = r.U8();
      b.next = r.U8();
      b.owner = r.U8();
      b.unused7 = r.U8();
      if (b.x < 0 || b.z < 0 || float(b.x) >= float(width) * cellSize || float(b.z) >= float(height) * cellSize)
        return rd.Fault("buoy %u at (%d, %d) lies off the map", unsigned(i), int(b.x), int(b.z));
      // 255 is let through as a special value, for next as well as for owner. Otherwise next must
      // be a buoy of this map: with 3 buoys, 0 to 2.
      if (b.next != 255 && b.next >= n) return rd.Fault("buoy %u heads for buoy %d of %u", unsigned(i), int(b.next), unsigned(n));
      if (b.owner != 255 && b.owner > 15) return rd.Fault("buoy %u has owner colour %d", unsigned(i), int(b.owner));
    }
    map->buoys = s.buoys.empty() ? nullptr : s.buoys.data();
    map->buoyCount = std::int32_t(n);
  }

  // 22. The screen module opens the map.
  if (!g_screenApi.RenderMapOpen) return kResultNotImplemented;
  // Placed after the tables are built, because the screen module gets the whole map here.
  if (const Result r = g_screenApi.RenderMapOpen(map); r != kResultOk) return r;

  // 23. The bridge bases take their built-in effect strings.
  int rows = 0;
  // The call also sets rows, which limits how many buildings of each bridge base are patched.
  const BuildingEffectRow* table = BridgeBaseEffects(&rows);
  for (const char* name : {"brbasA1", "brbasA2", "brbasA3"}) PatchBuildingEffects(map, name, table, rows);
  return kResultOk;
}

// Step 1 of a load: nothing of an earlier map stays.
void Begin(MapData* map) {
  // Has to come first: it resets the complex kinds that are registered at the end of this
  // function, and it leaves the cell flags for the memset below to clear.
  MapUnload(map);
  TerrainSetMap(map);
  std::memset(map->cellFlags, 0, sizeof map->cellFlags);
  ComplexKindsRegister();
}

}  // namespace

Result MapLoadFromMemory(MapData* map, const char* name, char letter, std::uint8_t* data, std::uint32_t size,
                         void (*release)(void* data)) {
  if (!map) {
    // The data belongs to this function from the call on, so it is released even when there is no
    // map to load into.
    if (release && data) release(data);
    return kResultBadArgument;
  }
  Begin(map);
  auto store = std::make_unique<MapStore>();
  store->file = data;
  store->release = release;
  MapStore& s = *store;
  // Filed before Load runs, so that the unload after a failure finds the store and releases the
  // file. The reference s stays good, because the move passes on the pointer and not the object.
  Stores()[map] = std::move(store);
  map->letter = letter;
  std::snprintf(map->name, sizeof map->name, "%s", name ? name : "");
  if (!data) return ApplyResult(map, kResultFail);
  return ApplyResult(map, Load(map, s, data, size));
}

Result MapLoad(MapData* map, const char* name, char letter) {
  if (!map) return kResultBadArgument;
  // 1. A fresh start.
  Begin(map);

  // 2. The file name, with the letter in the extension.
  if (!name) return kResultBadArgument;
  std::string path = std::string("Maps\\") + name + ".map";
  if (path.size() >= std::size_t(kFilePathMax)) {
    ConsolePrintf("ERROR: Map \"%.15s\": the name is too long", name);
    return kResultFail;
  }
  // The letter replaces the last character of the extension: name "abc" with 'q' gives
  // Maps\abc.maq, while 'p' keeps Maps\abc.map.
  if (letter != 'p') path.back() = letter;
  map->letter = letter;

  // 3. The file, read into memory.
  if (!g_fileService) return kResultFail;
  void* data = nullptr;
  std::uint32_t size = 0;
  const Result r = g_fileService->FileServiceLoad(path.c_str(), kFileRead, &data, &size);
  if (r != kResultOk) {
    MapUnload(map);
    return r;
  }
  // Ownership of the block passes on here, failures included. The release function looks up
  // g_fileService when it runs, so the file service has to be there until the map is unloaded.
  // Begin runs a second time inside, on a map that is already empty.
  return MapLoadFromMemory(map, name, letter, static_cast<std::uint8_t*>(data), size,
                           [](void* block) { g_fileService->FileServiceFree(block); });
}

// Accepts a loaded, half-loaded or empty map. Whatever uses the map goes first, then the models
// and textures, then the fields, and last the file and the store that the fields pointed into.
void MapUnload(MapData* map) {
  if (!map) return;
  GameSessionDelete();
  // Effect runs point into this map's complexes; runs started outside a game (which
  // the session's end would have ended) go before the complexes do.
  EffectRunsFreeAll();
  ComplexGridClear();
  ComplexKindsReset();
  // Width stays 0 until step 11 of a load, so a map that did not get that far, or is already
  // unloaded, sends no close.
  if (map->width && g_screenApi.RenderMapClose) g_screenApi.RenderMapClose();
  MapStore* s = StoreOf(map);
  if (s) {
    // Models and textures are released in the reverse of the order in which they were registered.
    for (auto it = s->models.rbegin(); it != s->models.rend(); ++it)
      if (g_screenApi.RModelRelease) g_screenApi.RModelRelease(*it);
  }
  TerrainSetHeightTable(nullptr);
  if (s) {
    for (int i = map->textureCount - 1; i >= 0; --i)
      if (g_screenApi.TextureRelease && s->textures[std::size_t(i)])
        g_screenApi.TextureRelease(s->textures[std::size_t(i)], 0);
  }
  // The globals may by now describe another MapData, so these and the shared texts are cleared
  // only when they point into this map.
  if (g_mapParams && map->header && g_mapParams == map->header + 0x34) g_mapParams = nullptr;
  if (s && s->subsIndex.data() == g_mapSubsIndex) {
    g_mapSubsStart = nullptr;
    g_mapSubsCount = 0;
    g_mapSubsIndex = nullptr;
  }
  // Every pointer, count and flag; the cell flags wait for the next load.
  const std::size_t keep = offsetof(MapData, cellFlags);
  // Clears by position: only what is declared before cellFlags is reset, so a new MapData field
  // that must not outlive its map belongs in front of it.
  std::memset(static_cast<void*>(map), 0, keep);
  if (s) {
    if (s->release && s->file) s->release(s->file);
    // Frees all native tables of the map; s must not be used after this.
    Stores().erase(map);
  }
  TriggerZonesClear();
}

void MapUnload() { MapUnload(&g_map); }

// Overwrites the effects in the building infos of the first complex info with this name, so all
// complexes that use those infos are affected. The effect pointers are taken over as they are,
// which means the table's strings must live as long as the map.
void PatchBuildingEffects(MapData* map, const char* complexName, const BuildingEffectRow* table, int rows) {
  if (!map || !complexName || !map->complexInfos) return;
  for (int i = 0; i < map->complexInfoCount; ++i) {
    ComplexInfo& c = map->complexInfos[i];
    if (!c.name || !EqualsIgnoringCase(c.name, complexName)) continue;
    // Stops at the shorter of the two lists: with 4 buildings and 3 rows, the fourth keeps what
    // the map gave it.
    for (int b = 0; b < c.buildingCount && b < rows && table && c.buildingInfos; ++b) {
      BuildingInfo& info = c.buildingInfos[b];
      // Only the first letter of the word counts, in either case. A null or empty word gives 0, as
      // does a letter not listed.
      const char letter = table[b].firstDestruction ? table[b].firstDestruction[0] : 0;
      info.firstDestruction = (letter == 'C' || letter == 'c')   ? 1
                              : (letter == 'D' || letter == 'd') ? 2
                              : (letter == 'R' || letter == 'r') ? 5
                                                                 : 0;
      // All five are replaced, so a null in the row takes away an effect the map had.
      for (int k = 0; k < 5; ++k) info.effects[k] = table[b].effects[k];
    }
    return;
  }
}
