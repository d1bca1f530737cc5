/*
 * Stands in for the screen module while the map loader runs, and builds the map files it loads.
 * InstallScreen puts fakes into g_screenApi that note each request in the one shared ScreenRecord,
 * and RestoreScreen puts the saved table back. A test describes a map as a MapFile, may add
 * complexes to it, then either loads it whole or writes it to bytes and patches a chunk. Each
 * patch ends by recomputing the checksum.
 */
#include "tests/world/map_test_support.h"

#include <cstdlib>

#include "game/world/map/map_load.h"

namespace maptest {
namespace {

ScreenApi s_saved;

Result FakeTextureAdd(const char* name, Texture** out, std::uint16_t) {
  ScreenRecord& s = Screen();
  const std::string n = name ? name : "";
  // A name in badTextures fails even if textureExists accepts it, and a failed name is never
  // recorded.
  if (s.badTextures.count(n) || (s.textureExists && !s.textureExists(n))) return kResultFail;
  s.textures.push_back(n);
  // The handle is only an address inside the record, picked after the push: the first texture gets
  // slot 1, the 64th slot 0, and the 65th shares slot 1 again.
  if (out) *out = reinterpret_cast<Texture*>(&s.texture[s.textures.size() % 64]);
  return kResultOk;
}
int FakeTextureRelease(Texture*, int) {
  ++Screen().textureReleases;
  return 0;
}
Result FakeModelAdd(const char* name, int* index) {
  ScreenRecord& s = Screen();
  const std::string n = name ? name : "";
  if (s.missingModels.count(n) || (s.modelExists && !s.modelExists(n))) return kResultFail;
  s.models.push_back(n);
  // Counted after the push, so the first model gets index 1.
  if (index) *index = int(s.models.size());
  return kResultOk;
}
void FakeModelRelease(int) { ++Screen().modelReleases; }
float FakeRadius(ModelHandle) { return 2.0f; }
ModelBox* FakeWorldBox(ModelHandle, const float matrix[12], ModelBox* out) {
  // Elements 9 to 11 of the matrix are its translation; the box stands on that point, 2 wide and 3
  // high.
  out->min = {matrix[9] - 1.0f, matrix[10], matrix[11] - 1.0f};
  out->max = {matrix[9] + 1.0f, matrix[10] + 3.0f, matrix[11] + 1.0f};
  return out;
}
Result FakeOpen(MapData*) {
  // Counted before the result is chosen, so a refused open counts too.
  ++Screen().opens;
  return Screen().openResult;
}
void FakeClose() { ++Screen().closes; }

}  // namespace

ScreenRecord& Screen() {
  static ScreenRecord record;
  return record;
}

void InstallScreen() {
  // Calls must pair with RestoreScreen: a second install in between would save the fakes as the
  // earlier table.
  s_saved = g_screenApi;
  // Clears the names, counts and failure settings of the previous test, so a test must set its own
  // after this call.
  Screen() = ScreenRecord{};
  g_screenApi.TextureAdd = FakeTextureAdd;
  g_screenApi.TextureRelease = FakeTextureRelease;
  g_screenApi.RModelAdd = FakeModelAdd;
  g_screenApi.RModelRelease = FakeModelRelease;
  g_screenApi.RModelRadius = FakeRadius;
  g_screenApi.RModelWorldBox = FakeWorldBox;
  g_screenApi.RenderMapOpen = FakeOpen;
  g_screenApi.RenderMapClose = FakeClose;
}

void RestoreScreen() { g_screenApi = s_saved; }

MapFile GrassMap(const char* title, MapCell cell) {
  MapFile f;
  f.title = title;
  f.width = f.height = 16;
  f.cellSize = 10.0f;
  f.textures = {"Ground"};
  MapFileTile t;
  t.name = "Grass";
  t.texture = 0;
  t.regions.resize(1);
  t.texCoords = {{0, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}};
  f.tiles.push_back(t);
  f.entries.push_back(MapFileTileEntry{});
  // Rows lie 256 cells apart whatever the width, and 16 cells have 17 corner rows.
  f.cells.assign(17 * 256, cell);
  return f;
}

MapFile SmallMap() {
  MapFile f;
  f.title = "Small Title";
  f.width = 4;
  f.height = 4;
  f.cellSize = 10.0f;
  for (int l = 0; l < 256; ++l) f.altitudes[l] = float(l) * 0.5f;
  f.playerCount = 2;
  f.textures = {"GroundA", "GroundB"};
  f.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
  MapFileTile plain;
  plain.name = "Road";
  plain.texture = 0;
  plain.regions.resize(1);
  plain.regions[0].kind = 1;
  plain.texCoords = {{0, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}};
  MapFileTile raised;
  raised.name = "Hump";
  raised.texture = 1;
  raised.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {5, 0, 5}};
  // The children are indices into the region list below: root splits into 1 and 2, high into 3 and
  // 4, low into 5 and 6.
  MapFileRegion root, high, low;
  root.leaf = high.leaf = low.leaf = false;
  root.slope = 1.0f;
  root.childA = 1;
  root.childB = 2;
  high.slope = low.slope = -1.0f;
  high.offset = low.offset = 1.0f;
  high.childA = 3;
  high.childB = 4;
  low.childA = 5;
  low.childB = 6;
  // Each leaf is the triangle between two corners and the centre, vertex 4.
  auto leaf = [](std::uint8_t a, std::uint8_t b) {
    MapFileRegion r;
    r.kind = 5;
    r.vertex[0] = a;
    r.vertex[1] = b;
    r.vertex[2] = 4;
    return r;
  };
  // The order must match the child indices: region 3, leaf(2, 3), is the side at z 10, and region
  // 6, leaf(0, 1), the side at z 0.
  raised.regions = {root, high, low, leaf(2, 3), leaf(3, 0), leaf(1, 2), leaf(0, 1)};
  MapFileTriangle t;
  t.vertex[0] = 0;
  t.vertex[1] = 4;
  t.vertex[2] = 1;
  t.coord[0] = 0;
  t.coord[1] = 4;
  t.coord[2] = 1;
  raised.triangles[0] = {t, t, t, t};
  raised.triangles[1] = {t};
  raised.reducedVertexCount = 4;
  f.tiles = {plain, raised};
  MapFileTileEntry e0, e1;
  e0.tile = 0;
  e1.tile = 1;
  e1.heights = {8 * 256};
  e1.light = {0};
  f.entries = {e0, e1};
  f.cells.assign(5 * 256, MapCell{0, 2, 0});
  // Row 2, column 2 is the one cell that uses the raised tile.
  f.cells[2 * 256 + 2].tileEntry = 1;
  f.substitutions = {"E1D0#2", "!4"};
  MapFileBuildingInfo b0, b1;
  b0.model = "HutA";
  b0.hitPoints = 9;
  b0.damagedHitPoints = 4;
  b0.effects[0] = {2, 0x80, 1};  // both reference forms
  b0.effects[2] = MapLiteralEffect("E3D0#2 T1");
  b1.model = "HutB";
  b1.hitPoints = 7;
  f.buildingInfos = {b0, b1};
  MapFileComplexInfo c;
  c.name = "huts";
  c.height = 1.0f;
  c.firstBuildingInfo = 0;
  c.buildingCount = 2;
  c.layout = "*c#c2>ctt";
  ModelPart p{};
  p.rot[0] = p.rot[4] = p.rot[8] = 1.0f;
  c.parts = {p, p};
  c.parts[1].pos[0] = 3.0f;
  f.complexInfos = {c};
  f.buildings = {0, 1};
  MapFileComplex placed;
  placed.colour = 1;
  placed.x = 15;
  placed.z = 25;
  placed.firstBuilding = 0;
  placed.info = 0;
  f.complexes = {placed};
  f.buoys = {Buoy{5, 35, 1, 255, 0, 0}};
  return f;
}

// A chunk starts with its id and a size that includes those 8 bytes, so adding the size reaches
// the next header.
std::size_t ChunkAt(const std::vector<std::uint8_t>& file, const char* tag) {
  const std::uint32_t id = ChunkId(tag);
  std::size_t at = 0;
  while (at + 8 <= file.size()) {
    const std::uint32_t chunk = LoadU32(file.data() + at), size = LoadU32(file.data() + at + 4);
    // A zero id ends the chunks; a size below 8 cannot be a whole chunk, and 0 would keep the walk
    // in place.
    if (chunk == 0 || size < 8) return 0;
    if (chunk == id) return at;
    at += size;
  }
  return 0;
}

void Reseal(std::vector<std::uint8_t>& file) {
  std::size_t at = 0;
  while (at + 8 <= file.size() && LoadU32(file.data() + at) != 0) at += LoadU32(file.data() + at + 4);
  // The checksum follows the zero id and covers everything before itself, that id included: with
  // the id at 100, it covers 104 bytes and is stored at 104.
  if (at + 8 <= file.size()) StoreU32(file.data() + at + 4, Crc32(file.data(), std::uint32_t(at + 4)));
}

void Patch32(std::vector<std::uint8_t>& file, const char* tag, std::size_t at, std::uint32_t value) {
  // The tag must be present, since a missing one gives offset 0 and the write would count from the
  // start of the file.
  StoreU32(file.data() + ChunkAt(file, tag) + at, value);
  Reseal(file);
}

void Patch16(std::vector<std::uint8_t>& file, const char* tag, std::size_t at, std::uint16_t value) {
  StoreU16(file.data() + ChunkAt(file, tag) + at, value);
  Reseal(file);
}

int AddComplexInfo(MapFile& f, const std::string& name, int n, const std::vector<Vec3>& offsets,
                   std::uint8_t firstDestruction) {
  // Copied by value because the pushes below may move the vector's storage; the map needs at least
  // one building info already.
  MapFileBuildingInfo b = f.buildingInfos[0];
  b.firstDestruction = firstDestruction;
  const int firstInfo = int(f.buildingInfos.size());
  for (int k = 0; k < n; ++k) f.buildingInfos.push_back(b);
  MapFileComplexInfo c;
  c.name = name;
  c.firstBuildingInfo = firstInfo;
  c.buildingCount = n;
  // One t for each part: two buildings give *c#c2>ctt, as in SmallMap.
  c.layout = "*c#c2>c" + std::string(std::size_t(n), 't');
  for (int k = 0; k < n; ++k) {
    ModelPart p{};
    p.rot[0] = p.rot[4] = p.rot[8] = 1.0f;
    if (k < int(offsets.size())) {
      p.pos[0] = offsets[std::size_t(k)].x;
      p.pos[1] = offsets[std::size_t(k)].y;
      p.pos[2] = offsets[std::size_t(k)].z;
    }
    c.parts.push_back(p);
  }
  f.complexInfos.push_back(c);
  return int(f.complexInfos.size()) - 1;
}

int PlaceComplex(MapFile& f, int info, int cx, int cz, int colour, int octant) {
  MapFileComplex c;
  c.colour = std::uint8_t(colour);
  // With 10-unit cells, cell 1 gives 1 * 10 + 5 = 15; a fraction is cut off.
  c.x = std::int16_t(float(cx) * f.cellSize + f.cellSize / 2.0f);
  c.z = std::int16_t(float(cz) * f.cellSize + f.cellSize / 2.0f);
  c.heading = std::uint8_t(octant);
  c.info = info;
  // Taken before the pushes, so it points at this complex's own run: placing info 0 again in
  // SmallMap gives 2, and the list becomes 0, 1, 0, 1.
  c.firstBuilding = int(f.buildings.size());
  for (int k = 0; k < f.complexInfos[std::size_t(info)].buildingCount; ++k)
    f.buildings.push_back(f.complexInfos[std::size_t(info)].firstBuildingInfo + k);
  f.complexes.push_back(c);
  return int(f.complexes.size()) - 1;
}

Result LoadMapFile(MapData* map, const MapFile& f, const char* name) {
  const std::vector<std::uint8_t> bytes = Write(f);
  // Allocated with malloc to match the std::free handed over with it; the vector's own bytes are
  // gone once this returns.
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(block, bytes.data(), bytes.size());
  return MapLoadFromMemory(map, name, 'p', block, std::uint32_t(bytes.size()), std::free);
}

}  // namespace maptest
