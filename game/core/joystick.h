// The joysticks as the shell drives them: the list of joystick objects, one per local
// player slot, started and stopped around every run of the menus and polled each frame.
#pragma once

#include "common/result.h"

struct Joystick;

inline constexpr int kJoystickSlots = 4;

// Four slots and a terminating null.
extern Joystick* g_joysticks[kJoystickSlots + 1];

// Makes the four joystick objects (with or without a device behind each). 0 or the
// failure.
Result JoystickInit();
// Frees them; safe when they were never made.
void JoystickShutdown();
// Once per frame: reads every joystick and runs its bindings.
void PollAllJoysticks();
