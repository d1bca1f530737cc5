// Scene files: "Scenes\<name>.lws" read through the file service, and the two bunker
// scenes the bunker cameras play, loaded once at start-up.
#include "game/players/scene.h"

#include <cstdint>
#include <new>
#include <string>

#include "game/core/console/console_print.h"
#include "game/core/data/file_service.h"

namespace {

Scene* s_bunkerScenes[2] = {};

}  // namespace

Scene* LoadScene(const char* name) {
  if (!name) return nullptr;
  const std::string path = std::string("Scenes\\") + name + ".lws";
  void* data = nullptr;
  std::uint32_t size = 0;
  if (path.size() >= std::size_t(kFilePathMax) || !g_fileService ||
      Failed(g_fileService->FileServiceLoad(path.c_str(), kFileRead, &data, &size))) {
    ConsolePrintf("Err: Can't load scene \"%s\"\n", name);
    return nullptr;
  }
  // The loaded text has no end of its own: the scene reads a terminated copy.
  std::string text(static_cast<const char*>(data), size);
  g_fileService->FileServiceFree(data);
  auto* scene = new (std::nothrow) Scene;
  if (!scene) return nullptr;
  SceneCreate(scene, text.c_str());
  if (!SceneIsValid(scene)) {
    ConsolePrintf("Err: Parse error in scene \"%s\"\n", name);
    SceneDestroy(scene);
    delete scene;
    return nullptr;
  }
  return scene;
}

Result LoadBunkerScenes() {
  static const char* const kNames[2] = {"Bunker", "AccBunk"};
  for (int i = 0; i < 2; ++i) {
    if (!s_bunkerScenes[i]) s_bunkerScenes[i] = LoadScene(kNames[i]);
    if (!s_bunkerScenes[i]) return kResultFail;
  }
  return kResultOk;
}

void FreeBunkerScenes() {
  for (Scene*& scene : s_bunkerScenes) {
    if (!scene) continue;
    SceneDestroy(scene);
    delete scene;
    scene = nullptr;
  }
}

Scene* BunkerScene(int which) { return which == 0 || which == 1 ? s_bunkerScenes[which] : nullptr; }
