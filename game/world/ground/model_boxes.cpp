/*
 * Answers box, box list and radius lookups for a model handle through a table of function
 * pointers, with an empty box, no list or radius 0 where a pointer is missing. A hook registered
 * during static initialisation fills that table with wrappers around the screen module's exports.
 * The wrappers read the export pointers on each call, so a cleared export falls back to the same
 * defaults.
 */
#include "game/world/ground/model_boxes.h"

#include "game/core/screen/screen_binding.h"

namespace {

const ModelBox kEmptyBox = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
ModelBoxServices g_services = {nullptr, nullptr, nullptr};

}  // namespace

void SetModelBoxServices(const ModelBoxServices* services) {
  g_services = services ? *services : ModelBoxServices{nullptr, nullptr, nullptr};
}

const ModelBox& ModelBoxOf(ModelHandle handle) {
  const ModelBox* box = g_services.box ? g_services.box(handle) : nullptr;
  return box ? *box : kEmptyBox;
}

const ModelBox* ModelBoxListOf(ModelHandle handle, int* count) {
  int n = 0;
  const ModelBox* list = g_services.boxList ? g_services.boxList(handle, &n) : nullptr;
  // A list with a count of zero or less is reported as no list, so a non-null result has at least
  // one box.
  if (!list || n <= 0) {
    *count = 0;
    return nullptr;
  }
  *count = n;
  return list;
}

float ModelRadiusOf(ModelHandle handle) {
  return g_services.radius ? g_services.radius(handle) : 0.0f;
}

namespace {

// Once a screen module is bound, the models' boxes and radii are the module's (none
// once it is gone).
const ModelBox* ModuleModelBox(ModelHandle handle) {
  return g_screenApi.RModelMVBOX ? g_screenApi.RModelMVBOX(handle) : nullptr;
}
const ModelBox* ModuleModelBoxList(ModelHandle handle, int* count) {
  if (g_screenApi.RModelMultiMVBOX) return g_screenApi.RModelMultiMVBOX(handle, count);
  *count = 0;
  return nullptr;
}
float ModuleModelRadius(ModelHandle handle) {
  return g_screenApi.RModelRadius ? g_screenApi.RModelRadius(handle) : 0.0f;
}

void UseModuleModelBoxes() {
  static const ModelBoxServices services = {ModuleModelBox, ModuleModelBoxList, ModuleModelRadius};
  SetModelBoxServices(&services);
}

// The comma expression exists only to run the registration at start-up; the bool itself carries no
// meaning.
[[maybe_unused]] const bool s_screenBoundHook = (SetScreenBoundHook(UseModuleModelBoxes), true);

}  // namespace
