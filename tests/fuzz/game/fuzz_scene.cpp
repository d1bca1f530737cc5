// Scene texts: any text is read without a fault, and a scene read from it can be
// posed at any time and freed.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "common/math/math_types.h"
#include "common/math/view_camera.h"
#include "game/core/screen/screen_binding.h"
#include "game/players/scene.h"

namespace {

Result AnyModel(const char* name, int* index) {
  *index = int(name[0]) + 1;
  return name[0] == 'x' ? kResultFail : kResultOk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_screenApi.RModelAdd = AnyModel;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Scene scene;
  SceneCreate(&scene, text.c_str());
  if (SceneIsValid(&scene)) {
    ViewCamera vc;
    ViewCameraInit(&vc, 1.0f, 1.0f, 1000.0f, 0, 0, 640, 480);
    for (int t : {-1000, 0, 33, 500, 12000, 2147483647}) {
      SceneSetTime(&scene, t);
      SceneApplyCamera(&scene, &vc);
      Mat34 world;
      for (int i = 1; i <= scene.nodeCount; ++i) SceneNodeWorldMatrix(SceneNodeByIndex(&scene, i), &world);
    }
    SceneSetInstanceColours(&scene, 1, 2);
    SceneDrawChain(&scene, nullptr);
    (void)SceneLightDirection(&scene);
  }
  SceneDestroy(&scene);
  return 0;
}
