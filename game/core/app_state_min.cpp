// Until the application shell exists: the start values.
#include "game/core/app_state.h"

std::int32_t g_quitFlag = 0;
std::int32_t g_frontEndFlag = 1;
plat::Window* g_mainWindow = nullptr;
float g_gameSpeed = 1.0f;
