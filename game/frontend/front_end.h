// The menus as the shell runs them between games: their display, the entry and the
// modal loop's frames, the UI record and the console lines that start the chosen game.
#pragma once

#include "common/result.h"

namespace plat {
struct Window;
}
class SoundManager;
struct NetConnection;

// Creates the menus' display and first screen (the opening video, or the name screen
// with videos off). 0; the display's failure (the program then quits); 0x80004005
// with an "Init Failed" box without a sound manager.
Result FrontEndStart(plat::Window* window, SoundManager* sound, NetConnection* connection);
// Takes the window's procedure over and opens the menus on a navigation code: a
// negative one goes back to the screen -code of the history, 0 plays the title video;
// `nextCodeOverride` (nonzero) replaces the next code of the first video. Sets
// g_menusActive while the modal loop must run. 0.
Result EnterFrontEnd(int code, int nextCodeOverride);
// One menu frame; the current screen's ready word (0 without a screen).
int FrontEndTick();
// True while the current screen needs no frames of its own when nothing happens (every
// screen but a playing video): the menu loop may then wait for messages.
bool FrontEndIdle();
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
