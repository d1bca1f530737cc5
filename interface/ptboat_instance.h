// The PT boat's drawable record as both the game and the screen modules see it: the
// model instance (hull, deck gun, SAM base and rack, two torpedoes), the pointer to the
// marker part that every boat shares (the layout's '>'), then the deck gun's pitch
// that the module's reticle reads. GetInstance of a PT boat (object type 15) answers
// the start of this record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/model.h"

struct PtBoatInstanceRecord {
  ModelInstanceOf<6> head{};
  ModelPart* marker = nullptr;
  // The deck gun's pitch as drawn, radians (obj_ptboat.gun_pitch_min .. gun_pitch_max).
  float gunPitch = 0.0f;
};
static_assert(offsetof(PtBoatInstanceRecord, head) == 0, "the instance starts the record");
static_assert(offsetof(PtBoatInstanceRecord, marker) ==
                  (offsetof(ModelInstance, parts) + 6 * sizeof(ModelPart) + alignof(void*) - 1) / alignof(void*) *
                      alignof(void*),
              "the marker pointer follows the parts at the next pointer-aligned address");

// The record of a PT boat's instance (as GetInstance answers it), or null.
inline PtBoatInstanceRecord* PtBoatRecordOf(ModelInstance* instance) {
  return reinterpret_cast<PtBoatInstanceRecord*>(instance);
}
