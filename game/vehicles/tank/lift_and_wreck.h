// What the tank asks of its bunker's lift and of the wreck manager.
#pragma once

#include "common/math_types.h"
#include "interface/game_object.h"
#include "interface/vehicle.h"

class Hulk;

int BunkerLiftRaise(GameObject* bunker, Vehicle* vehicle);
Vec3* BunkerLiftPosition(GameObject* bunker, float offset, Vec3* out, float* heading);
float BunkerLiftHeight(GameObject* bunker, float offset);
Hulk* SpawnHulk(ObjectManager* manager, const ModelInstance& head, const ModelPart& part, int strength, int mode,
                const Vec3& velocity, const Vec3& rates);
