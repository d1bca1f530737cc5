// Videos of the menus: ".smk" files of a scene (tools/mkdata/smk/video_scene.h)
// written by our own encoder.
#include "tools/mkdata/generators.h"
#include "tools/mkdata/smk/smk_writer.h"
#include "tools/mkdata/smk/video_scene.h"

namespace mkdata {

bool GenerateSmk(Params& params, std::vector<std::uint8_t>& out) {
  VideoScene scene;
  std::string error;
  if (!SceneFromValues([&](const std::string& key, const std::string& fallback) { return params.Text(key, fallback); },
                       &scene, &error) ||
      !WriteSmk(SceneMovie(scene), &out, &error)) {
    params.error = error;
    return false;
  }
  return params.error.empty();
}

}  // namespace mkdata
