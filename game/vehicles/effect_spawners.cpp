#include "game/vehicles/effect_spawners.h"

#include <new>

#include "game/world/effects/explosion_pyros.h"
#include "game/world/effects/pyro_list.h"
#include "game/world/effects/smoke_pyros.h"

void SpawnFireExplosionPyro(const Vec3& point, float scale, int lifetime, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroFireExplosion(point, scale, lifetime, object));
}

void SpawnShockPyro(const Vec3& point, float scale, int lifetime, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroShock(point, scale, lifetime, object));
}

void SpawnSmokePyro(const Vec3& point, float scale, int lifetime, std::uint16_t shade, std::uint16_t ramp, float rise,
                    GameObject* object) {
  if (PyroListHasRoom())
    PyroListAdd(new (std::nothrow) PyroSmoke(point, scale, lifetime, shade, shade, ramp, rise, object));
}

void SpawnDelayedBlastPyro(const Vec3& point, float scale, int delay, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroDelayedBlast(point, scale, delay, object));
}

void SpawnSmall2Pyro(const Vec3& point, float scale, int lifetime, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroSmall2(point, scale, lifetime, object));
}
