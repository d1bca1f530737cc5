// Until the units are built: their pools are empty and the session's calls do nothing.
#include "game/world/units/units.h"

Result BuildCarriers(ObjectManager*) { return kResultOk; }
void CarriersRetireUnowned(ObjectManager*) {}
bool CarrierIsIdle(GameObject*) { return true; }
