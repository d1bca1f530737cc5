// Until the computer player's area checks are built: no water cell is found and no
// turret counted.
#include "game/players/computer/checks/checks.h"

void NearestDeepWater(const Vec3&, int* cellX, int* cellZ) {
  if (cellX) *cellX = 0;
  if (cellZ) *cellZ = 0;
}

int CountTurretsInRange(const Vec3&, float, std::uint8_t) { return 0; }
