// The effect-string cursor and language over random token bytes and a random table of
// shared strings: the first two bytes give the length of the shared block (split at
// its zero bytes as the map loader splits "SUBS", its last string closed), the rest are
// the token bytes. They are read by the cursor alone (bounded, unterminated), then run
// as a building's string on a two-building complex and as an object part's string,
// with the clock driven past every wait. Nothing may be read past a bound or a string.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/terrain.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/objects/object_table.h"
#include "interface/map_data.h"

namespace {

void Quiet(const char*, void*) {}

class Boat : public GameObject {
 public:
  Boat() {
    rec.layout = "*t";
    rec.parts[0].rot[0] = rec.parts[0].rot[4] = rec.parts[0].rot[8] = 1.0f;
    rec.parts[1] = rec.parts[0];
  }
  ModelInstance* GetInstance() override { return rec.instance(); }
  ModelInstanceOf<2> rec{};
};

struct World {
  MapData* map = new MapData{};
  BuildingInfo infos[2] = {};
  ComplexInfo complexInfo{};
  Building buildings[2] = {};
  ModelPart parts[2] = {};
  Complex complex{};
  Boat boat;

  World() {
    map->width = map->height = 4;
    map->cellSize = 16.0f;
    map->inverseCellSize = 1.0f / 16.0f;
    map->buildingInfoCount = 2;
    map->buildingInfos = infos;
    map->complexInfoCount = 1;
    map->complexInfos = &complexInfo;
    map->buildingCount = 2;
    map->buildings = buildings;
    map->complexCount = 1;
    map->complexes = &complex;
    complexInfo.name = "fuzz";
    complexInfo.buildingCount = 2;
    complexInfo.buildingInfos = infos;
    complexInfo.layout = "*c#c2>ctt";
    complexInfo.parts = parts;
    for (ModelPart& p : parts) p.rot[0] = p.rot[4] = p.rot[8] = 1.0f;
    complex.object.layout = complexInfo.layout;
    complex.object.info = 8;
    complex.object.colour = 1;
    complex.object.link = parts;
    TerrainBuildHeadingMatrices();
    boat.handle = kObjectHandleGenerationStep;
    g_objectTable.slots[0] = &boat;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World* world = [] {
    SetConsoleOutputHook(Quiet, nullptr);
    g_debugClassMask = kDebugEffectStrings;
    return new World;
  }();
  if (size < 2) return 0;
  std::size_t subsBytes = std::size_t(data[0]) | std::size_t(data[1]) << 8;
  if (subsBytes > size - 2) subsBytes = size - 2;
  // The shared strings as the loader keeps them: each string's offset, the last closed.
  std::vector<char> subs(data + 2, data + 2 + subsBytes);
  subs.push_back(0);
  std::vector<std::uint16_t> index;
  std::size_t start = 0;
  for (std::size_t i = 0; i < subs.size(); ++i)
    if (subs[i] == 0) {
      index.push_back(std::uint16_t(start));
      start = i + 1;
    }
  const std::uint8_t* tokens = data + 2 + subsBytes;
  const std::size_t tokenBytes = size - 2 - subsBytes;
  EffectSharedStrings shared;
  shared.start = subs.data();
  shared.count = std::int32_t(index.size());
  shared.index = index.data();
  shared.bytes = std::uint32_t(subs.size());

  // The cursor alone, bounded by the token bytes.
  EffectTextCursor cursor;
  EffectTextStart(&cursor, tokens, tokens + tokenBytes, shared);
  for (std::size_t n = 0; !EffectTextEnded(cursor) && n < 4 * (tokenBytes + subs.size()) + 16; ++n)
    EffectTextNext(&cursor);

  // As a map's string: closed by two zero bytes, as the loader's checks guarantee that
  // every reference ends inside the chunk.
  std::vector<std::uint8_t> text(tokens, tokens + tokenBytes);
  text.push_back(0);
  text.push_back(0);
  g_mapSubsStart = subs.data();
  g_mapSubsCount = shared.count;
  g_mapSubsIndex = index.data();
  TerrainSetMap(world->map);
  for (int k = 0; k < 2; ++k) {
    world->buildings[k] = Building{0, 0, 5, std::uint16_t(k)};
    world->infos[k].hitPoints = 5;
    world->infos[k].damagedHitPoints = 3;
    for (const std::uint8_t*& e : world->infos[k].effects) e = text.data();
  }
  g_worldSettings.gameTimeMs = 0;
  BuildingEffectStart(&world->complex, 0, data[0] % 6, 1, nullptr);
  ObjectEffectRunStart(&world->boat, &world->boat.rec.parts[1], text.data());
  for (int i = 0; i < 12 && !g_effectRunList.empty(); ++i) {
    g_worldSettings.gameTimeMs += 200000000u;
    EffectRunsUpdate();
  }
  EffectRunsFreeAll();
  TerrainSetMap(nullptr);
  g_mapSubsStart = nullptr;
  g_mapSubsCount = 0;
  g_mapSubsIndex = nullptr;
  return 0;
}
