// The drawable record of a vehicle whose layout ends in a reference to the marker part
// every vehicle of its class shares ("...^>t"): the instance with its N parts, then
// the pointer to that marker part, at the next pointer-aligned address after the
// parts, where the layout walker's '>' finds it.
#pragma once

#include <cstddef>

#include "interface/model.h"

template <int N>
struct MarkedInstance {
  ModelInstanceOf<N> head{};
  ModelPart* marker = nullptr;
};
static_assert(offsetof(MarkedInstance<3>, marker) ==
                  (offsetof(ModelInstance, parts) + 3 * sizeof(ModelPart) + alignof(void*) - 1) / alignof(void*) *
                      alignof(void*),
              "the marker pointer follows the parts at the next pointer-aligned address");
static_assert(offsetof(MarkedInstance<2>, marker) ==
                  (offsetof(ModelInstance, parts) + 2 * sizeof(ModelPart) + alignof(void*) - 1) / alignof(void*) *
                      alignof(void*),
              "the marker pointer follows the parts at the next pointer-aligned address");
