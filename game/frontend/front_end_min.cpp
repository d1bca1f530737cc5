// Until the menus exist, entering them leaves at once as if the player had chosen to
// play on: the state says a game was chosen (23), which keeps the menus closed, and
// no game is launched, so the program runs its frames with the console over the
// backdrop until the player quits, with the menus' music playing.
#include "game/frontend/front_end.h"

#include "game/app/app.h"
#include "game/core/console/console_commands.h"
#include "game/frontend/menu_music.h"

const char* g_pMessageString = nullptr;

Result FrontEndStart(plat::Window*, SoundManager*, NetConnection*) { return kResultOk; }

Result EnterFrontEnd(int, int) {
  // The menus' first screens play the menu music (game track 3), which goes on while
  // the console runs.
  MenuMusicPlay(-1, 3);
  g_menusActive = 0;
  g_appState = kAppStateStartGame;
  return kResultOk;
}

int FrontEndTick() {
  g_menusActive = 0;
  return 1;
}

void LeaveFrontEnd() {}
void FrontEndStop() {}

void LaunchGameCommands() {}
