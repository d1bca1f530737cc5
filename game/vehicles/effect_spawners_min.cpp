// Until the water effects exist a blast on water leaves no splash.
#include "game/vehicles/effect_spawners.h"

void SpawnBlastPyro(const Vec3&, float, int) {}
