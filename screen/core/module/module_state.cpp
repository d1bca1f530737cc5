// The module's state record, in a file of its own so that drawers tested without the
// lifecycle can be linked alone.
#include "screen/core/module/module_state.h"

ScreenModuleState g_screen;
