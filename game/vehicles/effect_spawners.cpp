/*
 * Turns a request for a visual effect into a heap object handed to the shared pyro list. Room on
 * the list is tested before construction, so a full list costs no allocation, and the non-throwing
 * new gives null instead of an exception. The two blast spawners build nothing themselves and pass
 * the request to another spawner. The flame spawners share one effect class, told apart by a kind
 * constant, and give it a pointer to the flame's length instead of a number, so the effect can
 * follow a changing value.
 */
#include "game/vehicles/effect_spawners.h"

#include <new>

#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/blasts/debris_pyro.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "game/world/effects/vehicle/dust_trail_pyro.h"
#include "game/world/effects/vehicle/engine_flame_pyro.h"
#include "game/world/effects/vehicle/wash_pyros.h"
#include "game/world/effects/water/splash_pyros.h"
#include "game/world/munitions/projectiles.h"
#include "interface/vehicle.h"

void SpawnFireExplosionPyro(const Vec3& point, float scale, int lifetime, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroFireExplosion(point, scale, lifetime, object));
}

void SpawnShockPyro(const Vec3& point, float scale, int lifetime, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroShock(point, scale, lifetime, object));
}

void SpawnSmokePyro(const Vec3& point, float scale, int lifetime, std::uint16_t shade, std::uint16_t ramp, float rise,
                    GameObject* object) {
  // The constructor takes two values where this function has one: shade fills both, so a caller
  // cannot set them apart.
  if (PyroListHasRoom())
    PyroListAdd(new (std::nothrow) PyroSmoke(point, scale, lifetime, shade, shade, ramp, rise, object));
}

void SpawnDelayedBlastPyro(const Vec3& point, float scale, int delay, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroDelayedBlast(point, scale, delay, object));
}

void SpawnSmall2Pyro(const Vec3& point, float scale, int lifetime, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroSmall2(point, scale, lifetime, object));
}

// The effect built is a PyroSmokeSource, so changes to that class show up here despite the
// different name.
void SpawnGlowPyro(const Vec3& point, float scale, int lifetime, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroSmokeSource(point, scale, lifetime, object));
}

void SpawnDebrisPyro(const Vec3& point, const Vec3& direction, float scale, float speed, int kind) {
  // Asked first, so that a kind with no models neither allocates nor takes a place on the list.
  if (DebrisModelCount(kind) == 0) return;
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroDebris(point, direction, scale, speed, kind));
}

void SpawnLaunchSmokePyro(const Vec3& point, float scale, float endScale, int lifetime, float dx, float dy,
                          float dz, float speed, GameObject* object) {
  if (PyroListHasRoom())
    PyroListAdd(new (std::nothrow) PyroSmokeJetSource(point, scale, endScale, lifetime, dx, dy, dz, speed, object));
}

// The room test is left to SpawnSplashPyro. effect_spawners_min.cpp defines this same function
// with an empty body, so a program can link only one of the two files.
void SpawnBlastPyro(const Vec3& point, float scale, int lifetime) { SpawnSplashPyro(point, scale, lifetime); }

void SpawnWashPyro(const Vec3& point, float startSize, float endSize, int kind, Vehicle* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroWash(point, startSize, endSize, kind, object));
}

void SpawnFollowPyro(const Vec3& point, float scale, Vehicle* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroFollow(point, scale, object));
}

// The kind is fixed here, while SpawnEngineFlamePyro takes it from the caller. flameLength has to
// stay valid while the effect reads it, so it should point into the owner, as Heli::Launch does
// with exhaustScale.
void SpawnExhaustPyro(const Vec3& point, float scale, Vehicle* owner, const float* flameLength) {
  if (PyroListHasRoom())
    PyroListAdd(new (std::nothrow) PyroEngineFlame(point, scale, kFlameHeliExhaust, owner, flameLength));
}

void SpawnEngineFlamePyro(const Vec3& point, float scale, int kind, Vehicle* owner, const float* flameLength) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroEngineFlame(point, scale, kind, owner, flameLength));
}

void SpawnSmall1Pyro(const Vec3& point, float scale, int duration, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroSmall1(point, scale, duration, object));
}

void SpawnDustPyro(const Vec3& point, float scale, int duration, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroDust(point, scale, duration, object));
}

void SpawnSmokeJetPyro(const Vec3& point, float startSize, float endSize, int duration, float dx, float dy, float dz,
                       float speed) {
  if (PyroListHasRoom())
    PyroListAdd(new (std::nothrow) PyroSmokeJet(point, startSize, endSize, duration, dx, dy, dz, speed));
}

void SpawnMissileFlamePyro(const Vec3& point, float scale, GameObject* owner) {
  // The flame is as long as the missile's flame length says (its kind's thrust).
  const float* length =
      owner && owner->type == kObjectMissile ? &static_cast<Missile*>(owner)->flameLength : nullptr;
  // length is null when there is no owner or the owner is not a missile. The type is tested before
  // the static_cast, which makes no check of its own and would otherwise yield a pointer into the
  // wrong class.
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroEngineFlame(point, scale, kFlameMissile, owner, length));
}

void SpawnMuzzleFlashPyro(const Vec3& point, float scale, int duration, GameObject* object) {
  if (!PyroListHasRoom()) return;
  // Built in a separate step because the smoke flag must be set before the list takes the object
  // over. The flag needs its own null test, since a failed allocation would otherwise be written
  // through.
  auto* flash = new (std::nothrow) PyroSmall1(point, scale, duration, object);
  if (flash) flash->smokeDone = 1;  // a flash leaves no smoke
  PyroListAdd(flash);
}

// The owner is not attached: the blast stays where it was made.
void SpawnSmallBlastPyro(const Vec3& point, float scale, int duration, GameObject* /*owner*/) {
  // Passing null instead of the owner is what leaves the blast in world coordinates.
  SpawnSmall1Pyro(point, scale, duration, nullptr);
}

void SpawnFlakPyro(const Vec3& point, float scale, int duration, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroFlak(point, scale, duration, object));
}

void SpawnRocketFlamePyro(const Vec3& point, float scale, GameObject* owner) {
  // The null test comes first, so owner->type is read only from a real object; another type of
  // owner gets a null length, as with the missile flame.
  const float* length = owner && owner->type == kObjectRocket ? &static_cast<Rocket*>(owner)->flameLength : nullptr;
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroEngineFlame(point, scale, kFlameRocket, owner, length));
}
