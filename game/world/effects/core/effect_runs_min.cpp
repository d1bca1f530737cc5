// Until the building effect strings run: nothing is queued, and a building's damage
// applies its new state at once (the string's bursts, sounds and its end are left out).
#include "game/world/effects/core/effect_runs.h"

#include <cstdint>

#include "game/world/map/complex.h"

void EffectRunsUpdate() {}
void EffectRunsFreeAll() {}

void BuildingEffectStart(Complex* complex, int building, int damageNumber, int, BuildingEffectRun*) {
  Building* b = ComplexBuilding(complex, building);
  if (!b) return;
  static constexpr std::uint8_t kTarget[5] = {1, 2, 3, 3, 3};
  std::uint8_t state = damageNumber >= 0 && damageNumber <= 4 ? kTarget[damageNumber] : 3;
  const std::uint8_t shown = std::uint8_t(ModelPartOf(b->model));
  if (b->state == 3 || (b->state == 1 && shown == 2) || (b->state == 2 && shown == 1)) state = 3;
  b->state = state;
  b->model = (b->model & ~kModelPartMask) | (std::uint32_t(state) << 16);
  if (state == 3) {
    b->hitPoints = 0;
  } else if (b->hitPoints == 0) {
    const BuildingInfo* info = BuildingInfoOf(b);
    b->hitPoints = info ? info->damagedHitPoints : 0;
  }
}
