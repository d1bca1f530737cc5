// Until the trigger zones exist there are none to clear.
#include "game/world/trigger_zones.h"

void TriggerZonesClear() {}
