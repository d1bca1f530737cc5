// Linked with every object of game/core's areas, common/ and the platform, and
// nothing of the game above them: the build fails here when a core area calls up into
// the game. The menus' settings record that the core still reads is the one thing of
// the game this program brings itself, until the record moves below the game.
#include <cstdio>

#include "game/frontend/ui_data.h"

UiData* g_pUiData = nullptr;

int main() {
  std::puts("game/core links without the game above it");
  return 0;
}
