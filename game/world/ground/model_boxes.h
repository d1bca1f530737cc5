// The render models' collision boxes and radii as the game's collision queries read
// them. The screen module owns the models; the module binding points these services
// at the module's exports, and tests at fakes. Unbound, every model is an empty box
// with radius 0 and no box list.
#pragma once

#include "common/math/math_types.h"
#include "interface/model.h"

struct ModelBoxServices {
  // The bounding box of the handle's model part (an all-zero box for a bad handle).
  const ModelBox* (*box)(ModelHandle handle);
  // The part's list of collision boxes: *count of them, or null with *count 0.
  const ModelBox* (*boxList)(ModelHandle handle, int* count);
  // The bounding radius of part 0 of the model.
  float (*radius)(ModelHandle handle);
};

// Binds the services (null unbinds); the table is copied.
void SetModelBoxServices(const ModelBoxServices* services);

const ModelBox& ModelBoxOf(ModelHandle handle);
// The box list, or null (with *count 0) when the part has none.
const ModelBox* ModelBoxListOf(ModelHandle handle, int* count);
float ModelRadiusOf(ModelHandle handle);
