// Until the munitions are built their pools stay empty.
#include "game/world/munitions/munitions.h"

Result BuildMinePool(ObjectManager*) { return kResultOk; }
Result BuildRocketPool(ObjectManager*) { return kResultOk; }
Result BuildMissilePool(ObjectManager*) { return kResultOk; }
Result BuildMortarShellPool(ObjectManager*) { return kResultOk; }
Result BuildTorpedoPool(ObjectManager*) { return kResultOk; }
