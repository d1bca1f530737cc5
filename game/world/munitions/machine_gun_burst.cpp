#include "game/world/munitions/machine_gun_burst.h"

#include <cmath>

#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/segment_cast.h"
#include "game/core/sound/sound_manager.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/vehicle/tracer_pyro.h"
#include "game/world/map/complex.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/objects/object_table.h"

namespace {

// The terrain is walked in steps of this length along a shot.
constexpr float kTerrainStep = 5.0f;
// An impact further than 5 units from the last one restarts the impact sound there.
constexpr float kImpactJumpSq = 25.0f;

// The firing frame of a shot: the owner's rows turned by yaw about its up row; D the
// direction, S the world start point.
void FiringFrame(const MachineGunBurst& b, Vec3* start, Vec3* direction) {
  const Mat34& m = *b.owner->GetMatrix();
  const Vec3 R = m.Row(0), U = m.Row(1), F = m.Row(2), T = m.Row(3);
  const float c = std::cos(b.yaw), s = std::sin(b.yaw);
  const Vec3 turnedRight = R * c - F * s;
  const Vec3 D = F * c + R * s;
  *direction = D;
  *start = turnedRight * b.startPoint.x + U * b.startPoint.y + D * b.startPoint.z + T;
}

void ReleaseVoice(Sound** voice) {
  if (*voice) g_soundManager.SoundVoiceRelease(*voice);
  *voice = nullptr;
}

// The ground under the probe: true with the height when the cell exists and the probe
// lies at or below its highest corner and under the ground there.
bool ProbeUnderGround(const MapData* map, const Vec3& p, float* ground) {
  const int cx = int(p.x * map->inverseCellSize), cz = int(p.z * map->inverseCellSize);
  const MapCell* cell = nullptr;
  const TileEntry* entry = nullptr;
  float top = 0.0f, corners[4] = {};
  // The cell query takes heights strictly below the top; one step below the probe
  // makes that "at or below", checked against the top it reports.
  if (!TerrainCellBelowTop(map, std::nextafter(p.y, -INFINITY), cx, cz, &cell, &entry, &top, corners)) return false;
  if (p.y > top) return false;
  const float fx = p.x * map->inverseCellSize - float(cx), fz = p.z * map->inverseCellSize - float(cz);
  const float h = TerrainCellHeight(map, entry, fx, fz, corners[0], corners[1], corners[2], corners[3], nullptr);
  if (!(h > p.y)) return false;
  *ground = h;
  return true;
}

}  // namespace

void MachineGunBurstInit(MachineGunBurst* burst) {
  burst->fireVoice = nullptr;
  burst->hitVoice = nullptr;
}

void MachineGunBurstStop(MachineGunBurst* burst) {
  ReleaseVoice(&burst->hitVoice);
  ReleaseVoice(&burst->fireVoice);
}

void MachineGunBurstFree(MachineGunBurst* burst) { MachineGunBurstStop(burst); }

void MachineGunBurstStart(MachineGunBurst* burst, GameObject* owner, const Vec3& startPoint, float range,
                          std::int16_t speed, std::int8_t damage) {
  MachineGunBurstStop(burst);
  burst->owner = owner;
  burst->ownerHandle = owner ? owner->handle : 0;
  burst->startPoint = startPoint;
  burst->yaw = 0.0f;
  burst->flashDistance = 0.0f;
  burst->nextShotTime = 0;
  burst->range = range;
  burst->speed = speed;
  burst->damage = damage;
}

int MachineGunBurstSoundPosition(float* out, void* context) {
  const auto* burst = static_cast<const MachineGunBurst*>(context);
  Vec3 s, d;
  FiringFrame(*burst, &s, &d);
  out[0] = s.x;
  out[1] = s.y;
  out[2] = s.z;
  return 1;
}

int MachineGunBurstStep(MachineGunBurst* b, int firing) {
  if (!firing) {
    MachineGunBurstStop(b);
    return 0;
  }
  const std::int32_t now = MunitionNow();
  // A gun is given its owner before its first shot; one without fires nothing.
  if (now < b->nextShotTime || !b->owner) return 0;
  if (!b->fireVoice && g_worldSettings.sfx.gun_fire)
    g_soundManager.SoundVoiceCreateTracked(&b->fireVoice, g_worldSettings.sfx.gun_fire, MachineGunBurstSoundPosition,
                                           b, 1);
  b->nextShotTime = now + b->speed;

  Vec3 S, D;
  FiringFrame(*b, &S, &D);

  // The water plane, then the terrain in 5-unit steps.
  float L = b->range;
  int met = kBurstMetNothing;
  Vec3 E{};
  if (!(S.y + D.y * b->range > 0.0f)) {
    // A shot that starts in the water (from a wading or sinking gun) stops where it
    // starts: the plane's crossing lies behind it, or, for one rising slowly from below,
    // far beyond its range (a shot of thousands of terrain steps and tracers). From above
    // the water the crossing lies within the range.
    L = S.y > 0.0f && D.y != 0.0f ? -S.y / D.y : 0.0f;
    E = S + D * L;
    E.y = 0.0f;
    met = kBurstMetGround;
  }
  if (const MapData* map = TerrainBoundMap(); map && L > 0.0f) {
    Vec3 P = S;
    float a = 0.0f;
    while (a < L) {
      float h;
      if (ProbeUnderGround(map, P, &h)) {
        E = {P.x, h, P.z};
        met = kBurstMetGround;
        break;
      }
      a += kTerrainStep;
      P += D * kTerrainStep;
    }
    L = std::fmin(a, L);
  }

  SpawnMuzzleFlashPyro(S + D * b->flashDistance, 0.3f, 600, b->owner);

  SegmentQuery q;
  if (SegmentCastAll(&q, b->owner, S, D, L)) {
    L = q.length;
    Vec3 P = S + D * L;
    if (q.complex) {
      P += q.normal * 0.3f;
      if (IsVehicleType(b->owner->type) && b->owner->IsLocal())
        ComplexBuildingDamage(q.complex, MunitionHitBuilding(q), b->damage, b->owner->GetInstance()->colour);
      met = kBurstMetBuilding;
    } else {
      if (b->owner->IsLocal()) q.object->TakeDamage(b->damage, q.hitPartNumber, b->owner);
      met = kBurstMetObject;
    }
    E = P;
  }

  if (met != kBurstMetNothing) {
    SpawnFlakPyro(E, 0.4f, 600, nullptr);
    NotifyObject(b->ownerHandle, met);
    if (b->hitVoice && Vec3LengthSq(E - b->impactPoint) > kImpactJumpSq) ReleaseVoice(&b->hitVoice);
    b->impactPoint = E;
    if (!b->hitVoice && g_worldSettings.sfx.gun_hit)
      g_soundManager.SoundVoiceCreateAt(&b->hitVoice, g_worldSettings.sfx.gun_hit, &b->impactPoint.x, 1);
  } else {
    ReleaseVoice(&b->hitVoice);
    NotifyObject(b->ownerHandle, kBurstMetNothing);
  }

  // Tracers along the shot, one every pyro_tracer.distance; the first always. A
  // spacing that is not positive gives the first only.
  const float spacing = g_worldSettings.pyro_tracer.distance;
  Vec3 Q = S;
  float r = L;
  do {
    SpawnTracerPyro(Q, D, r, 1.0f);
    Q += D * spacing;
    r -= spacing;
  } while (r > 0.0f && spacing > 0.0f);
  return 1;
}
