// The ASV's drawable record as both the game and the screen modules see it: the model
// instance (body and launcher parts), the pointer to the marker part that every ASV
// shares (the layout's '>'), then the two launcher values the module's reticle reads.
// GetInstance of an ASV (object type 18) answers the start of this record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/model.h"

struct AsvInstanceRecord {
  ModelInstanceOf<2> head{};
  ModelPart* marker = nullptr;
  // The launcher's pitch as drawn, radians (obj_asv.gun_pitch_min .. gun_pitch_max).
  float gunPitch = 0.0f;
  // The launcher state, the reticle's mode byte: 0..2 raised, 3 lowering, 4 raising,
  // 5 down (no reticle).
  std::uint8_t launcherState = 5;
};
static_assert(offsetof(AsvInstanceRecord, head) == 0, "the instance starts the record");
static_assert(offsetof(AsvInstanceRecord, marker) ==
                  (offsetof(ModelInstance, parts) + 2 * sizeof(ModelPart) + alignof(void*) - 1) / alignof(void*) *
                      alignof(void*),
              "the marker pointer follows the parts at the next pointer-aligned address");

// The record of an ASV's instance (as GetInstance answers it), or null.
inline AsvInstanceRecord* AsvRecordOf(ModelInstance* instance) {
  return reinterpret_cast<AsvInstanceRecord*>(instance);
}
