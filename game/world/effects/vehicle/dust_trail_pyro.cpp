#include "game/world/effects/vehicle/dust_trail_pyro.h"

#include <cmath>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"

namespace {

constexpr float kDustSpeed = 10.0f;      // slower owners raise no dust
constexpr float kDustMaxHeight = 0.5f;   // above the ground no dust

}  // namespace

PyroFollow::PyroFollow(const Vec3& point, float s, Vehicle* owner) : owner(owner), spacing(2.0f * s) {
  scale = s;
  Place(point, owner);
  lastPoint = point;
  flags |= kPyroKeep;
  Puff(lastPoint);
}

int PyroFollow::Update() {
  if (!ObjectByHandle(attachedHandle)) return 1;
  startTime = PyroNow();
  Vec3 p;
  if (!WorldPosition(&p)) return 1;
  const Vec3 d{lastPoint.x - p.x, lastPoint.y - p.y, lastPoint.z - p.z};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A spacing of 0 or below (a damaged database) would ask for endless puffs.
  if (!(spacing > 0.0f) || !(length >= spacing)) return 0;
  lastPoint = p;
  const float count = std::trunc(length / spacing);
  // An owner that jumped further than the list holds lays nothing for the jump.
  if (!(count > 0.0f) || count >= float(g_worldSettings.prefs.max_pyro)) return 0;
  const int n = int(count);
  const Vec3 step{d.x / count, d.y / count, d.z / count};
  for (int i = 0; i < n; ++i) Puff({p.x + step.x * float(i), p.y + step.y * float(i), p.z + step.z * float(i)});
  return 0;
}

void PyroFollow::Puff(const Vec3& q) {
  if (!owner || !(owner->Speed() >= kDustSpeed)) return;
  const MapData* map = TerrainBoundMap();
  if (!map || !g_surfaceDustTable) return;
  std::uint8_t surface = 0;
  const float ground = TerrainHeight(map, q.x, q.z, &surface);
  if (q.y - ground > kDustMaxHeight) return;
  if (surface >= kSurfaceDustRows) return;
  const SurfaceDust& row = g_surfaceDustTable[surface];
  if (!row.enabled) return;
  SpawnSmokePyro(q, row.size * scale, int(row.life * scale), row.shade, row.ramp, 0.0f, nullptr);
}
