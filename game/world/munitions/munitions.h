// The munition pools (mines, rockets, missiles, mortar shells, torpedoes) as the game
// session builds them at game start: 0, or the failure that stops the start.
#pragma once

#include "common/result.h"

class ObjectManager;

Result BuildMinePool(ObjectManager* manager);
Result BuildRocketPool(ObjectManager* manager);
Result BuildMissilePool(ObjectManager* manager);
Result BuildMortarShellPool(ObjectManager* manager);
Result BuildTorpedoPool(ObjectManager* manager);
