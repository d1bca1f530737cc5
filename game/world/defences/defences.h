// The pools of the map's defences (turrets, SAM sites, gun-tower bursts) as the game
// session builds them at game start: 0, or the failure that stops the start (an
// allocation failure empties the pool and answers 0x8007000E). A null manager is the
// program's own manager of that type.
#pragma once

#include "common/result.h"

class TurretManager;
class SamSiteManager;
class GuntowerManager;
class WorldHash;

// The turret pool of obj_turret.max_active turrets; every team's allowance (and that
// of no team) is the pool size divided by the number of teams plus one.
Result BuildTurretPool(TurretManager* manager);
// The SAM site pool of obj_sam.max_active sites (at most 255); every colour's
// allowance is the pool size / 16.
Result BuildSamSitePool(SamSiteManager* manager);
// The gun-tower burst pool of obj_guntower.max_active bursts.
Result BuildGuntowerPool(GuntowerManager* manager);

// The state of the turrets, SAM sites and bursts in play, the per-colour pauses and
// the defence complexes' check times, for the world hash of a scripted run's trace.
void DefencesStateHash(WorldHash& hash);
