// Least version of the render models: the table holds only the error model "err" at
// index 1, and every other model counts as a file that cannot be loaded (index 1,
// kResultFail). The model loader replaces this file.
#include <cstring>
#include <strings.h>

#include "common/math_types.h"
#include "interface/screen_exports.h"
#include "screen/core/models_min.h"

namespace {

constexpr int kModelSlots = 1024;
const char* s_names[kModelSlots] = {};
int s_count = 1;  // the next free index
ModelBox s_zeroBox{};
ModelBox s_worldBox{};

}  // namespace

Result CreateErrorModel() {
  FreeAllModels();
  s_names[1] = "ERR";
  s_count = 2;
  return kResultOk;
}

void FreeAllModels() {
  for (auto& n : s_names) n = nullptr;
  s_count = 1;
}

Result RModelAdd(const char* name, int* index) {
  if (index) *index = 0;
  if (!name) return kResultFail;
  if (int found = RModelFind(name)) {
    if (index) *index = found;
    return kResultOk;
  }
  if (index) *index = s_count > 1 ? 1 : 0;
  return kResultFail;
}

void RModelRelease(int) {}

int RModelFind(const char* name) {
  if (!name) return 0;
  for (int i = 1; i < s_count; ++i)
    if (s_names[i] && strcasecmp(s_names[i], name) == 0) return i;
  return 0;
}

const char* RModelName(int index) {
  index &= 0xFFFF;
  return index < kModelSlots ? s_names[index] : nullptr;
}

int RModelGetFirst() { return 1; }
int RModelNext(int index) { return index + 1 < s_count ? index + 1 : 0; }
float RModelRadius(ModelHandle) { return 0.0f; }
float RModelRadiusSquared(ModelHandle) { return 0.0f; }
const ModelBox* RModelMVBOX(ModelHandle) { return &s_zeroBox; }

const ModelBox* RModelMultiMVBOX(ModelHandle, int* count) {
  if (count) *count = 0;
  return nullptr;
}

ModelBox* RModelWorldBox(ModelHandle, const float matrix[12], ModelBox* out) {
  ModelBox* box = out ? out : &s_worldBox;
  *box = ModelBox{};
  if (matrix) {
    box->min = Vec3{matrix[9], matrix[10], matrix[11]};
    box->max = box->min;
  }
  return box;
}

// No model has polygons yet, so no point can be placed.
int RModelPyroPointList(ModelHandle, int, int, float*, float*) { return 0; }
