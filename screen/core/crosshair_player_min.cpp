// Least version of reading a local player for its reticle: the player, camera and
// ASV / PT boat records have no layout the module can read yet, so no player gives
// a reticle. The players' interface replaces this file.
#include "screen/core/crosshair.h"

bool ReadCrosshairSubject(LocalPlayer*, CrosshairSubject*) { return false; }
