// The OpenGL module's form of the screen-module core's drawing device (Device() of
// screen/core/device.h is defined by gl_device.cpp).
#pragma once

// Back to the board's state at opening: iterated colour and alpha, white constant.
void ResetGlDeviceState();
