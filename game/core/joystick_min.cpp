// Until the joysticks exist there are none: the list stays empty and nothing is read.
#include "game/core/joystick.h"

Joystick* g_joysticks[kJoystickSlots + 1] = {};

Result JoystickInit() { return kResultOk; }
void JoystickShutdown() {}
void PollAllJoysticks() {}
