// Least version of the map screen: a stage view in its map mode shows only its clear
// colour. The map screen's own file replaces this one.
#include "screen/core/world_passes.h"

void DrawStagePanel(View*) {}
void DrawStageMap(View*, int, float, float, float, float) {}
