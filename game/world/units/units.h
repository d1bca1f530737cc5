// The pools of the battlefield's units (bunkers, carriers, the submarine, wrecks,
// flags) as the game session builds them, and the session's calls into them.
#pragma once

#include "common/result.h"

class GameObject;
class ObjectManager;
class Flag;
class Vehicle;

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

// A vehicle of the bunker's owner stands wholly on the bunker: the bunker runs again
// (its signal blinks). Null does nothing.
void BunkerWake(GameObject* bunker);
// Asks the bunker's lift to take the vehicle down: 1 when accepted, 0 when busy.
int BunkerLiftLower(GameObject* bunker, Vehicle* vehicle);

// Until the bunkers are built, what the stand-in bunkers were asked, and whether their
// lift accepts (never, but in tests).
struct BunkerStandInCalls {
  int wakes = 0;
  int lowers = 0;
  bool liftAccepts = false;
};
extern BunkerStandInCalls g_bunkerStandInCalls;
