// Until the mines and torpedoes are built their pools stay empty.
#include "game/world/munitions/munitions.h"

Result BuildMinePool(ObjectManager*) { return kResultOk; }
Result BuildTorpedoPool(ObjectManager*) { return kResultOk; }
