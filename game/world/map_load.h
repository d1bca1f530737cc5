// The one loaded map, as the shell sees it: unloaded at shutdown.
#pragma once

// Frees the loaded map and everything built from it; safe when none is loaded.
void MapUnload();
