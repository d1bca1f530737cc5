// The pools of the battlefield's units (bunkers, carriers, the submarine, wrecks,
// flags) as the game session builds them, and the session's calls into them.
#pragma once

#include "common/result.h"

class ObjectManager;
class Flag;

// Each builds its pool at game start: 0, or the failure that stops the start.
Result BuildBunkers();
Result BuildCarriers(ObjectManager* manager);
Result BuildSubmarine(ObjectManager* manager);
Result BuildHulkPool(ObjectManager* manager);
Result BuildFlags(ObjectManager* manager);

// Sends away every carrier whose colour no player holds (when joining closes).
void CarriersRetireUnowned(ObjectManager* manager);
// Chooses the tower that hides the team's flag (when a participant joins the team).
void FlagChooseHidingTower(int team);
// Drops a carried flag where its carrier is.
void FlagDrop(Flag* flag);
