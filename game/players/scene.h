// Scenes: LightWave scene texts kept in memory for playback (bunker lifts,
// torpedo tubes, effects). The caller owns the Scene object; SceneCreate fills it
// from the scene text, SceneDestroy frees what it holds.
#pragma once

#include <cstdint>

struct Scene {
  std::int32_t status = 0;  // 1 valid, 0 failed
};

// Parses a zero-terminated scene text into the scene; the text may be freed after.
void SceneCreate(Scene* scene, const char* text);
// 0 when the parse failed.
int SceneIsValid(const Scene* scene);
void SceneDestroy(Scene* scene);
