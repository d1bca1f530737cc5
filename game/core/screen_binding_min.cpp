// Until the module binding exists: no module is bound, and the module's version text
// is the program's own label.
#include "common/version.h"
#include "game/core/screen_binding.h"

ScreenApi g_screenApi{};

const char* VersionLabel() { return kVersionLabel; }

const char* ScreenModuleVersionText() { return kVersionLabel; }
