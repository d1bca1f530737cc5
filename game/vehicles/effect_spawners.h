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
