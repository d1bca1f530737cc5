// The pools of the map's defences (turrets, SAM sites, gun-tower bursts) as the game
// session builds them at game start: 0, or the failure that stops the start.
#pragma once

#include "common/result.h"

class ObjectManager;

Result BuildTurretPool(ObjectManager* manager);
Result BuildSamSitePool(ObjectManager* manager);
Result BuildGuntowerPool(ObjectManager* manager);
