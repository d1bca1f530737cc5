/*
 * Storage and start values for program-wide state the engine's areas share.
 */
#include "game/core/screen/app_state.h"

std::int32_t g_quitFlag = 0;
std::int32_t g_frontEndFlag = 1;
plat::Window* g_mainWindow = nullptr;
std::int32_t g_controlsPending = 1;
char g_screenModuleName[260] = {};
