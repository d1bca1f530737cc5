// A real bunker on a complex record of its own, for tests that need a participant's
// bunker without a map: four parts (two doors at z +-2, the platform at x +-2.5, all
// at door level 0) behind the complex's link, placed at a point with heading 0. The
// bunker is built into the bunkers' manager, asleep as at game start, and taken out of
// the object table again when the site goes.
#pragma once

#include <cstdint>

#include "common/terrain.h"
#include "game/world/bases/bunker.h"
#include "game/world/map/complex.h"
#include "game/world/objects/object_table.h"

namespace testsupport {

class BunkerSite {
 public:
  explicit BunkerSite(std::uint8_t colour, const Vec3& at = {0.0f, 0.0f, 0.0f}) {
    const float place[4][2] = {{0.0f, 2.0f}, {0.0f, -2.0f}, {-2.5f, 0.0f}, {2.5f, 0.0f}};
    for (int i = 0; i < 4; ++i) {
      parts[i].rot[0] = parts[i].rot[4] = parts[i].rot[8] = 1.0f;
      parts[i].pos[0] = place[i][0];
      parts[i].pos[2] = place[i][1];
    }
    complex.object.layout = "*c$c>ctttt";
    complex.object.colour = colour;
    MapObjectSetPosition(&complex.object, at);
    MapObjectSetHeading(&complex.object, 0.0f);
    MapObjectSetLink(&complex.object, parts);
    complex.box = {{at.x - 5.0f, at.y - 1.0f, at.z - 5.0f}, {at.x + 5.0f, at.y + 1.0f, at.z + 5.0f}};
    if (g_bunkers.count == 0) g_bunkers.firstSlot = g_objectTable.nextSlot;
    bunker = new Bunker(&complex, g_bunkers.count);
    g_bunkers.AddObject(bunker);
    ObjectSleep(bunker);
  }
  ~BunkerSite() {
    if (g_objectTable.slots[bunker->handle & kObjectHandleSlotMask] == bunker)
      g_objectTable.slots[bunker->handle & kObjectHandleSlotMask] = nullptr;
    --g_bunkers.count;
    delete bunker;
  }
  BunkerSite(const BunkerSite&) = delete;
  BunkerSite& operator=(const BunkerSite&) = delete;

  Complex complex{};
  ModelPart parts[4] = {};
  Bunker* bunker = nullptr;
};

}  // namespace testsupport
