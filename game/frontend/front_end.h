// The menus as the shell runs them between games: their display, the entry and the
// modal loop's frames, the UI record and the console lines that start the chosen game.
#pragma once

#include "common/result.h"

namespace plat {
struct Window;
}
class SoundManager;
struct NetConnection;

// Creates the menus' display and first screen. 0; nonzero when the display cannot be
// set up (the program then quits).
Result FrontEndStart(plat::Window* window, SoundManager* sound, NetConnection* connection);
// Opens the menus on a screen (0: their default screen) with a return screen; sets
// g_menusActive while the modal loop must run. 0.
Result EnterFrontEnd(int screen, int returnScreen);
// One menu frame; the current screen's ready word.
int FrontEndTick();
// Gives the game window its own procedure back and deletes the current screen.
void LeaveFrontEnd();
// Deletes the current screen and the display; safe when the menus never started.
void FrontEndStop();
// The UI record's file (SaveUiConfig, InitUiData) is declared with the record.
#include "game/frontend/ui_data.h"
// Runs the console lines that start the chosen game.
void LaunchGameCommands();

// The text the message screen shows.
extern const char* g_pMessageString;
