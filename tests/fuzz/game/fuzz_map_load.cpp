// Damaged map files: MapLoad's steps after the file is read, on a block of exactly the
// input's size, with a screen module that accepts every texture and model. The input's
// checksum word is put right first (when the chunks lead to one), so that the
// fuzzer's changes reach the records instead of stopping at the checksum. A map that
// loads then plays one string on every building of every complex: a burst on the
// building and a man sent out of it, which take the building's part of the complex.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/bytes.h"
#include "game/core/data/crc.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/world/bases/men.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/objects/object_table.h"

namespace {

int s_texture;
Result TextureAdd(const char*, Texture** out, std::uint16_t) {
  *out = reinterpret_cast<Texture*>(&s_texture);
  return kResultOk;
}
int TextureRelease(Texture*, int) { return 0; }
Result ModelAdd(const char* name, int* index) {
  *index = 1 + int(std::strlen(name) % 7);
  return name[0] == 'X' ? kResultFail : kResultOk;
}
void ModelRelease(int) {}
float Radius(ModelHandle) { return 1.0f; }
ModelBox* WorldBox(ModelHandle, const float matrix[12], ModelBox* out) {
  out->min = {matrix[9] - 1.0f, matrix[10], matrix[11] - 1.0f};
  out->max = {matrix[9] + 1.0f, matrix[10] + 1.0f, matrix[11] + 1.0f};
  return out;
}
Result Open(MapData*) { return kResultOk; }
void Close() {}
// One burst point on every model, so that a burst places it by the building's part.
int PyroPoints(ModelHandle, int, int count, float* points, float* normals) {
  if (count < 1) return 0;
  points[0] = points[1] = points[2] = 0.0f;
  normals[0] = normals[2] = 0.0f;
  normals[1] = 1.0f;
  return 1;
}

// A free man of every colour (16: no owner), made once.
void MakeMen() {
  if (g_men.count) return;
  g_men.firstSlot = g_objectTable.nextSlot;
  for (int colour = 0; colour <= 16; ++colour) g_men.AddObject(new Man(colour, colour));
}

// A burst, then a man out of the building the string plays on.
const std::uint8_t kBurstAndMan[] = {1, 'E', ' ', 'M', 0};

void PlayEveryBuilding(MapData* map) {
  MakeMen();
  for (int i = 0; i < map->buildingInfoCount; ++i) map->buildingInfos[i].effects[0] = kBurstAndMan;
  g_worldSettings.gameTimeMs = 0;
  for (int i = 0; i < map->complexCount; ++i) {
    Complex* complex = &map->complexes[i];
    for (int k = 0; k < ComplexBuildingCount(complex); ++k) {
      BuildingEffectStart(complex, k, 0, complex->object.colour, nullptr);
      for (int n = 0; n < 4 && !g_effectRunList.empty(); ++n) {
        g_worldSettings.gameTimeMs += 1000;
        EffectRunsUpdate();
      }
      EffectRunsFreeAll();
      for (ListHead* list : {&g_men.active, &g_men.dormant})
        while (!list->empty()) list->first()->Owner<GameObject>()->RemoveFromPlay();
    }
  }
}

MapData* Map() {
  static MapData* map = static_cast<MapData*>(std::calloc(1, sizeof(MapData)));
  return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 22)) return 0;
  g_screenApi.TextureAdd = TextureAdd;
  g_screenApi.TextureRelease = TextureRelease;
  g_screenApi.RModelAdd = ModelAdd;
  g_screenApi.RModelRelease = ModelRelease;
  g_screenApi.RModelRadius = Radius;
  g_screenApi.RModelWorldBox = WorldBox;
  g_screenApi.RenderMapOpen = Open;
  g_screenApi.RenderMapClose = Close;
  g_screenApi.RModelPyroPointList = PyroPoints;
  auto* block = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
  if (!block) return 0;
  if (size) std::memcpy(block, data, size);
  std::size_t at = 0;
  while (InRange(size, at, 8) && LoadU32(block + at) != 0) {
    const std::uint32_t chunk = LoadU32(block + at + 4);
    if (chunk < 8 || !InRange(size, at, chunk)) break;
    at += chunk;
  }
  if (InRange(size, at, 8) && LoadU32(block + at) == 0) StoreU32(block + at + 4, Crc32(block, std::uint32_t(at + 4)));
  if (MapLoadFromMemory(Map(), "Fuzz", 'p', block, std::uint32_t(size), std::free) == kResultOk)
    PlayEveryBuilding(Map());
  MapUnload(Map());
  return 0;
}
