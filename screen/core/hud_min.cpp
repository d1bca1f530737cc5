// Least version of the HUD: nothing is drawn over the world view yet. The HUD's own
// files replace this one.
#include "screen/core/world_passes.h"

int DrawHud(LocalPlayer*, View*) { return 2; }
