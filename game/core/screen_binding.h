// The game's side of the screen-module binding: the table of bound exports through
// which every part of the game calls the module, and the version texts.
#pragma once

#include "interface/screen_api.h"

// The bound exports; every pointer is null while no module is bound.
extern ScreenApi g_screenApi;

// The program's version label ("QM10.1.2").
const char* VersionLabel();

// The loaded screen module's version text (the program's label when the module does
// not tell its own), in a static buffer that the next call overwrites.
const char* ScreenModuleVersionText();
