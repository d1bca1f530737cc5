// The reader of vehicle control binding lines ("P1 = JOY1", "TANK.FORWARD = KEY.UPARROW").
// The console offers it every line whose command name it does not know.
#pragma once

// 1 when the line (command name and argument text) is a binding line and was taken,
// 0 when it is not one.
int ParseControlBinding(const char* name, const char* args);
