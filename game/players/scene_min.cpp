// Until the scene player exists, a scene is valid when its text is a LightWave
// scene ("LWSC" first); nothing else is read.
#include <cstring>

#include "game/players/scene.h"

void SceneCreate(Scene* scene, const char* text) {
  if (!scene) return;
  scene->status = (text && std::strncmp(text, "LWSC", 4) == 0) ? 1 : 0;
}

int SceneIsValid(const Scene* scene) { return scene && scene->status == 1; }

void SceneDestroy(Scene* scene) {
  if (scene) scene->status = 0;
}
