// For screen modules: the declarations of the 62 exports with C linkage and default
// visibility. A module defines each of them once; including this header makes the
// compiler check every definition against the types the game binds.
#pragma once

#include "interface/screen_api.h"

#define TARVEX_EXPORT_DECLARATION(ret, name, params) \
  extern "C" __attribute__((visibility("default"))) ret name params;
TARVEX_SCREEN_EXPORTS(TARVEX_EXPORT_DECLARATION)
#undef TARVEX_EXPORT_DECLARATION
