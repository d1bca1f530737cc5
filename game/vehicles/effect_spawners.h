// The spawners through which vehicles, munitions and effects set off pyro effects.
// Each constructs its effect only while the pyro list has room, and hands it to the
// list; a spawner keeps nothing.
#pragma once

#include <cstdint>

#include "common/math_types.h"

class GameObject;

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
// The water splash of a blast.
void SpawnBlastPyro(const Vec3& point, float scale, int lifetime);

// A small explosion, attached to the object when one is given.
void SpawnSmall1Pyro(const Vec3& point, float scale, int duration, GameObject* object);
// A dust cloud, attached to the object when one is given.
void SpawnDustPyro(const Vec3& point, float scale, int duration, GameObject* object);
// One drifting smoke puff of a jet trail, growing (or shrinking) from startSize to endSize.
void SpawnSmokeJetPyro(const Vec3& point, float startSize, float endSize, int duration, float dx, float dy, float dz,
                       float speed);
// The engine flame of a missile, attached to it.
void SpawnMissileFlamePyro(const Vec3& point, float scale, GameObject* owner);
// A gun's muzzle flash, attached to the firing object.
void SpawnMuzzleFlashPyro(const Vec3& point, float scale, int duration, GameObject* object);
// A small explosion that stays where it was made instead of following its owner.
void SpawnSmallBlastPyro(const Vec3& point, float scale, int duration, GameObject* owner);
// The flak puff where a machine-gun shot lands.
void SpawnFlakPyro(const Vec3& point, float scale, int duration, GameObject* object);
// The engine flame of a rocket, attached to it.
void SpawnRocketFlamePyro(const Vec3& point, float scale, GameObject* owner);
