#include "game/world/ground/model_boxes.h"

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
