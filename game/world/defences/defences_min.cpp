// Until the defences are built their pools stay empty.
#include "game/world/defences/defences.h"

Result BuildTurretPool(ObjectManager*) { return kResultOk; }
Result BuildSamSitePool(ObjectManager*) { return kResultOk; }
Result BuildGuntowerPool(ObjectManager*) { return kResultOk; }
