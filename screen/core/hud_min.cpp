// Least versions of the HUD and the crosshair: nothing is drawn over the world view
// yet. Their own files replace this one.
#include "screen/core/world_passes.h"

int DrawHud(LocalPlayer*, View*) { return 2; }
void DrawCrosshair(LocalPlayer*, View*) {}
