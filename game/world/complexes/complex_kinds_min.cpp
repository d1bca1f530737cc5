// Until the complex kinds are built: no kind starts, ticks or gives radar cover, and
// there are no gate movers.
#include "game/world/complexes/complex_kinds.h"

Result ComplexKindsStart() { return kResultOk; }
void ComplexKindsReset() {}
void ComplexKindsTick() {}
void RadarDishesUpdate() {}
float RadarCoverRadius() { return 0.0f; }
Result BuildGateMoverPool() { return kResultOk; }

void ComplexKindsRegister() {}
