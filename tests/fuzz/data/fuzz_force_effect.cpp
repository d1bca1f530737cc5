// Force effect file reader over arbitrary bytes: an accepted file must give an effect
// within the documented ranges, and that effect must convert and play.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input/force_effect_file.h"
#include "platform/input/haptic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A private copy of exactly `size` bytes, so that any over-read is caught.
  std::vector<std::uint8_t> file(data, data + size);
  plat::ForceEffect e;
  if (plat::ParseForceEffectFile(file, &e) != kResultOk) return 0;
  if (e.gain > plat::kForceFull || e.magnitude > plat::kForceFull || e.phase >= 36000 ||
      e.triggerButton < 0 || e.triggerButton > 32 || e.axisCount < 1 || e.axisCount > 2 ||
      (plat::IsPeriodic(e.kind) && e.periodUs == 0))
    __builtin_trap();
  for (const plat::ForceCondition& c : e.axes)
    if (c.offset < -plat::kForceFull || c.offset > plat::kForceFull || c.deadBand > plat::kForceFull) __builtin_trap();
  plat::ForceFeedback forces(std::make_unique<plat::RecordingHapticDevice>());
  plat::ForceEffectId id = plat::kNoForceEffect;
  if (forces.CreateEffect(e, id) != kResultOk) __builtin_trap();
  forces.StartEffect(id, 1);
  return 0;
}
