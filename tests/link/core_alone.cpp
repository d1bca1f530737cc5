// Linked with every object of game/core's areas, common/ and the platform, and
// nothing of the game above them: the build fails here when a core area calls up into
// the game.
#include <cstdio>

int main() {
  std::puts("game/core links without the game above it");
  return 0;
}
