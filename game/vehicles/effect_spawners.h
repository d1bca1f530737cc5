// The spawners through which vehicles, munitions and effects set off pyro effects.
// Each constructs its effect only while the pyro list has room, and hands it to the
// list; a spawner keeps nothing. A full list drops the effect without notice.
//
// Where a spawner takes an object the effect is attached to it and follows it (the
// point is kept in the object's frame); without one it stays where it was made.
// The water effect's spawner (SpawnWaterPyro) and the PT boat's wake
// (SpawnBoatWakePyro) are declared with their classes, included here.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/world/effects/vehicle/boat_wake_pyro.h"
#include "game/world/effects/water/water_pyros.h"

class GameObject;
class Vehicle;

void SpawnFireExplosionPyro(const Vec3& point, float scale, int lifetime, GameObject* object);
void SpawnShockPyro(const Vec3& point, float scale, int lifetime, GameObject* object);
void SpawnSmokePyro(const Vec3& point, float scale, int lifetime, std::uint16_t shade, std::uint16_t ramp, float rise,
                    GameObject* object);
void SpawnDelayedBlastPyro(const Vec3& point, float scale, int delay, GameObject* object);
void SpawnSmall2Pyro(const Vec3& point, float scale, int lifetime, GameObject* object);
// A smoke source (an emitter of drifting puffs) at a point of the object.
void SpawnGlowPyro(const Vec3& point, float scale, int lifetime, GameObject* object);
// A piece of debris of a kind 1..45; a kind without models makes none.
void SpawnDebrisPyro(const Vec3& point, const Vec3& direction, float scale, float speed, int kind);
// The launch smoke of missiles and rockets: three smoke jets at a time.
void SpawnLaunchSmokePyro(const Vec3& point, float scale, float endScale, int lifetime, float dx, float dy,
                          float dz, float speed, GameObject* object);
// The splash of a blast on the water: one effect (a ring and two columns), placed in
// the world.
void SpawnBlastPyro(const Vec3& point, float scale, int lifetime);
// The wash behind a vehicle in water (kind 0 PT boat, 1 and 2 ground vehicles).
void SpawnWashPyro(const Vec3& point, float startSize, float endSize, int kind, Vehicle* object);
// The dust trail of a ground vehicle at a point of it.
void SpawnFollowPyro(const Vec3& point, float scale, Vehicle* object);
// One exhaust flame of the helicopter, attached to it; `flameLength` is its field
// holding the current exhaust scale, read every frame while it is in play.
void SpawnExhaustPyro(const Vec3& point, float scale, Vehicle* owner, const float* flameLength);
// One engine flame of the jet (kind 0 the main flame, 1 a down flame), attached to it;
// `flameLength` is its field holding that flame's current scale.
void SpawnEngineFlamePyro(const Vec3& point, float scale, int kind, Vehicle* owner, const float* flameLength);

// A small explosion, attached to the object when one is given.
void SpawnSmall1Pyro(const Vec3& point, float scale, int duration, GameObject* object);
// A dust cloud, attached to the object when one is given.
void SpawnDustPyro(const Vec3& point, float scale, int duration, GameObject* object);
// One drifting smoke puff of a jet trail, growing (or shrinking) from startSize to endSize.
void SpawnSmokeJetPyro(const Vec3& point, float startSize, float endSize, int duration, float dx, float dy, float dz,
                       float speed);
// The engine flame of a missile, attached to it.
void SpawnMissileFlamePyro(const Vec3& point, float scale, GameObject* owner);
// A gun's muzzle flash: a small explosion attached to the firing object, without the
// smoke puff that small explosions leave.
void SpawnMuzzleFlashPyro(const Vec3& point, float scale, int duration, GameObject* object);
// A small explosion that stays where it was made instead of following its owner.
void SpawnSmallBlastPyro(const Vec3& point, float scale, int duration, GameObject* owner);
// The flak puff where a machine-gun shot lands.
void SpawnFlakPyro(const Vec3& point, float scale, int duration, GameObject* object);
// The engine flame of a rocket, attached to it.
void SpawnRocketFlamePyro(const Vec3& point, float scale, GameObject* owner);
