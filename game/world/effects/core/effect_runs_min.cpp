// Until the building effect strings run: nothing is queued.
#include "game/world/effects/core/effect_runs.h"

void EffectRunsUpdate() {}
void EffectRunsFreeAll() {}
