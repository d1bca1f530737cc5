// The OpenGL module's form of the screen-module core's drawing device
// (screen/core/module/device.h), which the module's back-end table hands the core.
#pragma once

struct ScreenDevice;

const ScreenDevice& OpenGlDevice();

// Back to the board's state at opening: iterated colour and alpha, white constant.
void ResetGlDeviceState();
