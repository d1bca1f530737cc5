// game/core/screen: the screen area of the engine (the binding of the screen module,
// the loading panels, prompts and fade, the frame-rate meter). It calls the platform,
// common/ and the other core areas; what it still reads of the game is listed in
// tools/dev/layer_crossings.txt.
//
// The game's side of the screen-module binding: loading the module and binding its
// exports into the table through which every part of the game calls it, the host
// block handed to ScreenInit (its game fields through the game's hook), and the
// version texts.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "interface/screen_api.h"
#include "interface/screen_host.h"

namespace plat {
struct Module;
}

// The bound exports; every pointer is null while no module is bound.
extern ScreenApi g_screenApi;
// The loaded module; null while none is.
extern plat::Module* g_screenModule;
// The host block, filled by StartScreenModule and kept in place for the whole run.
extern ScreenHost g_screenHost;

// Loads the module (null: "Screen.dll") and looks up the 61 bound exports in order.
// 0 (also, changing nothing, when a module is already loaded); kResultFail when the
// library does not load; kResultNotImplemented, with the library freed, when any
// export is missing.
Result BindScreenModule(const char* path);

// Binds, fills the host block (the game's fields through its hook) and calls ScreenInit with it; on a failure
// the module is unloaded and the failure returned. Afterwards g_mainWindow is the
// window the module made.
Result StartScreenModule(const char* path);

// ScreenDestroy and unload, when a module is loaded.
void StopScreenModule();

// Frees the library when loaded, clears g_screenModule and every bound pointer.
void UnloadScreenModule();

// 1 while a module is loaded, else 0.
int IsScreenModuleLoaded();

// The program's version label ("QM10.1.2").
const char* VersionLabel();

// The loaded module's version text (the program's label when the module does not give
// a sound record), in a static buffer of 256 characters that the next call overwrites.
const char* ScreenModuleVersionText();

// What the game above the engine adds to the binding, set by the game at start-up:
// `bound` runs after every module bound (the collision queries take the module's
// model boxes); `fill` fills the host block's game fields (the draw list, the object,
// complex, player and participant queries, the score table, the current game) before
// ScreenInit.
void SetScreenBoundHook(void (*bound)());
void SetScreenHostGameFill(void (*fill)(ScreenHost* host));
