// The sample map Sun loaded for a benchmark, without a screen module: the module's
// part of the load finds every texture and model, the model boxes come from the
// benchmark, and the console is quiet. The map's complex kinds are started; the
// benchmark builds whatever pools it needs.
#pragma once

#include <string>

#include "game/core/console/console_output.h"
#include "game/core/data/file_service.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/screen/screen_binding.h"
#include "game/frontend/ui_data.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/map/map_load.h"
#include "game/world/objects/object_table.h"

namespace benchsun {

inline int s_texture;
inline Result TextureAdd(const char*, Texture** out, std::uint16_t) {
  if (out) *out = reinterpret_cast<Texture*>(&s_texture);
  return kResultOk;
}
inline int TextureRelease(Texture*, int) { return 0; }
inline Result ModelAdd(const char*, int* index) {
  if (index) *index = 1;
  return kResultOk;
}
inline void ModelRelease(int) {}
inline Result Open(MapData*) { return kResultOk; }
inline void Close() {}
inline void Quiet(const char*, void*) {}

// Loads Sun (or the sample map `name`) from the build folder's sample data with the
// given box services (kept: they must outlive the map) and a pyro list of 300; `ok`
// says whether it loaded.
struct SunMap {
  bool ok = false;
  explicit SunMap(const ModelBoxServices* boxes, const char* name = "Sun") {
    SetConsoleOutputHook(Quiet, nullptr);
    g_fileService = CreateFileService();
    const std::string data = std::string(TARVEX_BENCH_BUILD_DIR) + "/game/Data";
    g_fileService->FileServiceAddFolder(data.c_str(), nullptr, kFolderMustExist, nullptr);
    g_screenApi.TextureAdd = TextureAdd;
    g_screenApi.TextureRelease = TextureRelease;
    g_screenApi.RModelAdd = ModelAdd;
    g_screenApi.RModelRelease = ModelRelease;
    g_screenApi.RenderMapOpen = Open;
    g_screenApi.RenderMapClose = Close;
    SetModelBoxServices(boxes);
    ok = MapLoad(&g_map, name, 'p') == kResultOk && ComplexKindsStart() == kResultOk;
    g_pUiData->pyroDetail = 100;
    PyroListCreate(300);
  }
  ~SunMap() {
    PyroListFree();
    FreeAllObjects();
    ActiveObjectListReset();
    MapUnload(&g_map);
    SetModelBoxServices(nullptr);
    if (g_fileService) g_fileService->Release();
    g_fileService = nullptr;
    SetConsoleOutputHook(nullptr, nullptr);
  }
  SunMap(const SunMap&) = delete;
  SunMap& operator=(const SunMap&) = delete;
};

}  // namespace benchsun
