// The pools of the battlefield's units (carriers, the submarine, flags) as the game
// session builds them, and the session's calls into them. The bunkers
// (game/world/bases/bunker.h) and the wrecks (game/world/objects/hulk.h) have their own.
#pragma once

#include "common/result.h"
#include "game/world/bases/bunker.h"
#include "game/world/objects/hulk.h"

class GameObject;
class ObjectManager;
class Flag;

// Each builds its pool at game start: 0, or the failure that stops the start.
Result BuildCarriers(ObjectManager* manager);
Result BuildSubmarine(ObjectManager* manager);
Result BuildFlags(ObjectManager* manager);

// Sends away every carrier whose colour no player holds (when joining closes).
void CarriersRetireUnowned(ObjectManager* manager);
// Chooses the tower that hides the team's flag (when a participant joins the team).
void FlagChooseHidingTower(int team);
// Drops a carried flag where its carrier is.
void FlagDrop(Flag* flag);
