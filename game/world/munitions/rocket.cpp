// Rockets: unguided, flying straight at a constant speed for a flight time fixed at
// launch (the kind's range over its speed); each frame a segment cast moves them, and
// they end against the ground or the water, on a hit, or when the time runs out.
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/projectiles.h"
#include "game/world/objects/object_table.h"

namespace {

constexpr int kRocketPoolSize = 128;

// The flight time of a kind in ms: its range over its speed. A speed that is not
// positive, or a time beyond a minute's thousands, would not make a flight: such a
// rocket ends at its first tick, or flies for the longest time the clock can hold.
std::int32_t FlightTime(const RocketBlock& block) {
  if (!(block.speed > 0.0f) || !(block.range > 0.0f)) return 0;
  const double ms = double(block.range) / double(block.speed) * 1000.0;
  return ms < 1.0e9 ? std::int32_t(ms) : 1000000000;
}

// Whether a turret's rocket (kind 0) damages the complex: default, nature and rock
// complexes always, bridges never, any other only of another colour and, for a
// rocket of a player colour, of another team than that colour's.
bool TurretRocketDamages(const Complex* complex, std::uint8_t colour) {
  const int id = complex->kind ? complex->kind->KindId() : kKindDefault;
  if (id == kKindDefault || id == kKindNature || id == kKindRocks) return true;
  if (id == kKindBridge) return false;
  if (complex->object.colour == colour) return false;
  return colour >= 16 || MunitionColourTeam(colour) != complex->object.team;
}

}  // namespace

Result BuildRocketPool(ObjectManager* manager) {
  return ObjectPoolBuild(manager ? manager : g_rocketManager, kRocketPoolSize,
                         [](int index, void*) -> GameObject* { return new (std::nothrow) Rocket(index); }, nullptr);
}

Rocket* LaunchRocket(ObjectManager* manager, const Vec3& position, const Vec3& direction, GameObject* launcher,
                     std::uint8_t kind, const Vec3& inheritedVelocity, int local, std::uint8_t team) {
  auto* r = static_cast<Rocket*>(ManagerIdleObject(manager ? manager : g_rocketManager));
  if (!r) return nullptr;
  r->pendingBits = local ? 1 : 0;
  if (kind == kRocketHeli) kind = kRocketHeliAi;
  r->kind = kind;
  const RocketBlock block = RocketBlockOf(kind);
  r->lifeLeft = FlightTime(block);
  r->launchTime = r->nextTrailTime = MunitionNow();
  r->record.radius = ModelRadiusOf(block.model);
  r->record.parts[0].model = std::uint32_t(block.model);
  Mat34& M = r->Matrix();
  MatrixFromDirection(&M, Vec3NormalizeOr(direction, {0.0f, 0.0f, 1.0f}));
  M.SetTranslation(position);
  r->launcher = launcher ? launcher->handle : 0;
  r->record.colour = launcher ? launcher->GetInstance()->colour : kNoColour;
  r->record.team = team;
  const Vec3 v = inheritedVelocity + M.Row(2) * block.speed;
  r->speed = Vec3Length(v);
  r->direction = r->speed > 0.0f ? v / r->speed : v;
  ObjectEnterPlay(r);

  const Vec3 P = Vec3Transform(RocketFlamePoint(kind), M);
  r->flameLength = 0.0f;
  if (kind == kRocketStd || kind == kRocketHeliAi) {
    r->flameLength = 1.0f;
    SpawnRocketFlamePyro(P, 0.15f, r);
  }
  if (kind == kRocketStd)
    SpawnLaunchSmokePyro(P, 0.25f, 1.0f, 500, -r->direction.x, -r->direction.y, -r->direction.z, 20.0f, nullptr);
  return r;
}

void Rocket::TickUpdate() {
  lifeLeft -= MunitionStepMs();
  if (lifeLeft >= 0) return;
  switch (kind) {
    case kRocketShell: SpawnSmokePyro(Position(), 1.0f, 8000, 0, 0, 5.0f, nullptr); break;
    case kRocketPtBoat:
      LaunchMortarShell(g_mortarShellManager, Position(), direction * speed, ObjectByHandle(launcher), kMortarPtBoat,
                        IsLocal());
      break;
    default: SpawnSmall1Pyro(Position(), 1.0f, 500, nullptr); break;
  }
  NotifyObject(launcher, kNotifyRocketTimeOver);
  RemoveFromPlay();
}

void Rocket::Blast() {
  const Vec3 p = Position();
  if (kind == kRocketHeliAi) {
    const auto& s = g_worldSettings.obj_rocket;
    ApplyBlast(p, 0.0f, s.heli_ai_radius, s.heli_ai_strength, s.heli_ai_strength, record.colour);
  } else if (kind == kRocketPtBoat) {
    const auto& s = g_worldSettings.obj_mortar;
    ApplyBlast(p, 0.0f, float(s.ptboat_damage_radius), s.ptboat_damage, s.ptboat_damage, record.colour);
  }
}

void Rocket::FrameUpdate() {
  const std::int32_t now = MunitionNow();
  Mat34& M = Matrix();
  const float L = MunitionStepSeconds() * speed;
  SegmentQuery q;
  const int hit = SegmentCast(&q, ObjectByHandle(launcher), M.Translation(), direction, L);
  const Vec3 old = M.Translation();
  const float travelled = hit ? q.length : L;
  M.SetTranslation(old + direction * travelled);

  if (now >= nextTrailTime && M[10] > 0.0f) {
    const Vec3 T = Vec3Transform(RocketFlamePoint(kind), M);
    if (kind != kRocketShell) {
      SpawnSmokeJetPyro(T, 0.25f, 0.5f, 1000, -direction.x, -direction.y, -direction.z, 10.0f);
      nextTrailTime = now + 100;
    } else if (now - launchTime < 200) {
      // The tank's shell smokes only as it leaves the barrel.
      SpawnSmokeJetPyro(T, 0.25f, 0.5f, 500, -direction.x, -direction.y, -direction.z, 0.0f);
      nextTrailTime = now + 50;
    }
  }

  const Vec3 p = M.Translation();
  if (MunitionStruckGround(old, direction, travelled, p, RocketSplashScale(kind))) {
    if (IsLocal()) Blast();
    NotifyObject(launcher, kNotifyRocketGround);
    RemoveFromPlay();
    return;
  }
  if (!hit) return;
  const std::int16_t strength = RocketBlockOf(kind).strength;
  if (q.complex) {
    M.SetTranslation(p + q.normal);
    if (IsLocal() && (kind != kRocketStd || TurretRocketDamages(q.complex, record.colour)))
      ComplexBuildingDamage(q.complex, MunitionHitBuilding(q), strength & 0xFF, record.colour);
    SpawnSmall2Pyro(Position(), 1.0f, 500, nullptr);
    MunitionPlayAt(g_worldSettings.sfx.explosion_small, Position());
    if (IsLocal()) Blast();
    NotifyObject(launcher, kNotifyRocketBuilding);
  } else {
    // A turret's rocket is local everywhere: it damages only vehicles, each on the
    // machine that simulates it.
    GameObject* o = q.object;
    if (IsLocal() && (kind != kRocketStd || (IsVehicleType(o->type) && o->IsLocal())))
      o->TakeDamage(strength, q.hitPartNumber, this);
    SpawnSmall1Pyro(Position(), 1.0f, 500, o);
    MunitionPlayAt(g_worldSettings.sfx.explosion_small, Position());
    if (IsLocal()) Blast();
    NotifyObject(launcher, kNotifyRocketObject);
  }
  RemoveFromPlay();
}
