// Trigger zones as the map loader reaches them.
#pragma once

// Removes every trigger zone (map unload).
void TriggerZonesClear();
