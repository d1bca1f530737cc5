// The pools of the battlefield's units (carriers, the submarine) as the game session
// builds them, and the session's calls into them. The bunkers and the flags
// (game/world/bases/) and the wrecks (game/world/objects/hulk.h) have their own.
#pragma once

#include "common/result.h"
#include "game/world/bases/bunker.h"
#include "game/world/bases/flag.h"
#include "game/world/bases/flag_tower.h"
#include "game/world/objects/hulk.h"

class GameObject;
class ObjectManager;

// Each builds its pool at game start: 0, or the failure that stops the start.
Result BuildCarriers(ObjectManager* manager);
Result BuildSubmarine(ObjectManager* manager);

// Whether the carrier's lift is idle (state 0): the computer player thinks only then.
bool CarrierIsIdle(GameObject* carrier);

// Sends away every carrier whose colour no player holds (when joining closes).
void CarriersRetireUnowned(ObjectManager* manager);
