// Until the menus exist, entering them leaves at once as if the player had chosen to
// play on: the state says a game was chosen (23), which keeps the menus closed, and
// no game is launched, so the program runs its frames with the console over the
// backdrop until the player quits.
#include "game/frontend/front_end.h"

#include "game/core/app.h"
#include "game/core/console_commands.h"

const char* g_pMessageString = nullptr;

Result FrontEndStart(plat::Window*, SoundManager*, NetConnection*) { return kResultOk; }

Result EnterFrontEnd(int, int) {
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
void SaveUiConfig() {}

void InitUiData() {
  if (g_controlsPending) {
    g_controlsPending = 0;
    ExecuteCommandLine("exec controls.cfg");
  }
}

void LaunchGameCommands() {}
