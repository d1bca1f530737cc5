// The software module's drawing device (device_table.cpp), which its back-end table
// hands the core.
#pragma once

struct ScreenDevice;

const ScreenDevice& SoftDevice();
