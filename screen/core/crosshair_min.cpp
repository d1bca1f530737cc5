// Least version of the crosshair: no reticle yet. The crosshair's own file replaces
// this one.
#include "screen/core/world_passes.h"

void DrawCrosshair(LocalPlayer*, View*) {}
