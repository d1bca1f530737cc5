// Until the local player's controls are built: nothing to bind again.
#include "game/players/players.h"

void LocalPlayerRebindControls(LocalPlayer*) {}
