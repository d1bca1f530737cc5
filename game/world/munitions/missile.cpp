// Missiles: steered toward their target each tick with a limited turn rate while their
// speed approaches the kind's maximum, moved each frame by their velocity with a
// segment cast, and ended against the ground or the water, on a hit, or when their
// range is used up.
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/players/strategy.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/map/complex.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/projectiles.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"
#include "interface/vehicle.h"

namespace {

constexpr std::uint32_t kObjectSamSite = 4;
constexpr int kMissilePoolSize = 128;

// The computer player's vehicle, when it is an aircraft and the missile homes on it
// from anything but a SAM site, is warned.
void WarnComputerPlayer(GameObject* target, GameObject* launcher) {
  if (!g_computerPlayer || !g_computerPlayer->participant) return;
  if (target != g_computerPlayer->participant->currentVehicle || !IsAircraftType(target->type)) return;
  if (!launcher || launcher->type == kObjectSamSite) return;
  StrategyMissileIncoming();
}

}  // namespace

Result BuildMissilePool(ObjectManager* manager) {
  return ObjectPoolBuild(manager ? manager : g_missileManager, kMissilePoolSize,
                         [](int index, void*) -> GameObject* { return new (std::nothrow) Missile(index); }, nullptr);
}

// Takes an idle missile from the pool; when none is left it returns null and changes nothing. Pool
// objects are reused, so what an earlier flight left behind must be overwritten here before
// ObjectEnterPlay.
Missile* LaunchMissile(ObjectManager* manager, ObjectHandle target, const Vec3& position, const Vec3& direction,
                       GameObject* launcher, std::uint8_t kind, const Vec3* initialVelocity) {
  auto* m = static_cast<Missile*>(ManagerIdleObject(manager ? manager : g_missileManager));
  if (!m) return nullptr;
  const MissileBlock block = MissileBlockOf(kind);
  m->kind = kind;
  m->pendingBits = 0;
  m->rangeLeft = block.range;
  m->trailTimer = 0;
  m->record.colour = launcher ? launcher->GetInstance()->colour : kNoColour;
  m->record.team = launcher ? launcher->GetInstance()->team : 16;
  m->record.radius = ModelRadiusOf(block.model);
  m->record.parts[0].model = std::uint32_t(block.model);
  const Vec3 d = Vec3NormalizeOr(direction, {0.0f, 0.0f, 1.0f});
  Mat34& M = m->Matrix();
  MatrixFromDirection(&M, d);
  M.SetTranslation(position);
  m->launcher = launcher ? launcher->handle : 0;
  m->target = target;
  m->raisedLock = 0;
  if (GameObject* t = ObjectByHandle(target)) {
    // The machine that simulates the target gets the 1; only when the target handle resolves to
    // nothing does the launcher's machine get it.
    m->pendingBits = t->IsLocal() ? 1 : 0;
    if (IsVehicleType(t->type)) {
      auto* v = static_cast<Vehicle*>(t);
      // The count stops at 255, and raisedLock remembers whether this missile added to it. One
      // launched at a count of 255 keeps raisedLock 0, so its removal doesn't take away a lock it
      // never added.
      if (v->hitPoints > 0 && v->missileLocks < 255) {
        ++v->missileLocks;
        m->raisedLock = 1;
      }
    }
  } else {
    m->pendingBits = launcher && launcher->IsLocal() ? 1 : 0;
  }
  m->velocity = initialVelocity ? *initialVelocity : Vec3{};
  // Only the length of the initial velocity lasts: the next TickUpdate rebuilds velocity as nose
  // direction times speed. A launch at (30, 0, 40) starts with speed 50 whichever way the nose
  // points.
  m->speed = initialVelocity ? Vec3Length(*initialVelocity) : 0.0f;
  ObjectEnterPlay(m);

  // The engine flame and the launch smoke at the flame point.
  const Vec3 P = Vec3Transform(block.flame, M);
  const float stdThrust = g_worldSettings.obj_missile.std_thrust;
  // Scales the jet, ASV and carrier flames against the standard missile: a thrust of 30 against 60
  // gives 0.5. A standard thrust of 0 can't be divided by, so the ratio is then 1.
  const float thrustRatio = stdThrust != 0.0f ? block.thrust / stdThrust : 1.0f;
  float smokeEnd = 0.0f;
  switch (kind) {
    case kMissileSub: m->flameLength = 0.0f; break;
    case kMissileJet: m->flameLength = thrustRatio; break;
    case kMissileAsv:
    case kMissileCarrier:
      m->flameLength = thrustRatio;
      smokeEnd = 1.5f;
      break;
    default:
      m->flameLength = 1.0f;
      smokeEnd = 3.0f;
      break;
  }
  if (kind != kMissileSub) SpawnMissileFlamePyro(P, 0.15f, m);
  if (smokeEnd > 0.0f) SpawnLaunchSmokePyro(P, 0.25f, smokeEnd, 1000, -d.x, -d.y, -d.z, 10.0f, nullptr);
  return m;
}

// The lock is given back before target is cleared, since the handle is the way to the vehicle.
// With raisedLock cleared as well, a repeated call can't lower the count twice.
void Missile::RemoveFromPlay() {
  if (GameObject* t = ObjectByHandle(target); t && raisedLock && IsVehicleType(t->type)) {
    auto* v = static_cast<Vehicle*>(t);
    if (v->missileLocks != 0) --v->missileLocks;
  }
  raisedLock = 0;
  target = 0;
  GameObject::RemoveFromPlay();
}

void Missile::TickUpdate() {
  const float dt = MunitionStepSeconds();
  const MissileBlock block = MissileBlockOf(kind);
  Mat34& M = Matrix();
  // Tested before this tick's step is taken off, so a missile whose range drops below zero still
  // flies its frames until the next tick and ends there.
  if (rangeLeft < 0.0f) {
    if (kind == kMissileAsv)
      LaunchMortarShell(g_mortarShellManager, Position(), velocity, ObjectByHandle(launcher), kMortarAsv, IsLocal());
    else
      SpawnSmall1Pyro(Position(), 1.0f, 500, nullptr);
    NotifyObject(launcher, kNotifyMissileRange);
    RemoveFromPlay();
    return;
  }
  if (GameObject* t = ObjectByHandle(target)) {
    const Vec3 f = M.Row(2), p = M.Translation(), T = t->GetMatrix()->Translation();
    // Yaw 0 is +z, and pitch is negative with the nose up. A target 10 units along x and 10 along
    // z lies at yaw 0.785 radians; one 10 higher at a level distance of 10 needs pitch -0.785.
    float yaw = std::atan2(f.x, f.z);
    AngleApproach(&yaw, std::atan2(T.x - p.x, T.z - p.z), block.turnRate, dt);
    float pitch = -std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z));
    const float dx = T.x - p.x, dz = T.z - p.z;
    AngleApproach(&pitch, -std::atan2(T.y - p.y, std::sqrt(dx * dx + dz * dz)), block.turnRate, dt);
    MatrixFromAngles(&M, pitch, yaw, 0.0f);
    WarnComputerPlayer(t, ObjectByHandle(launcher));
  }
  ApproachValue(&speed, block.maxSpeed, block.thrust, dt);
  velocity = M.Row(2) * speed;
  rangeLeft -= dt * speed;
}

// Applies a single blast at full radius, without the shell's growing rings. The ASV missile takes
// its numbers from the mortar settings; kinds other than these two have no blast. IsLocal is left
// to the callers to test.
void Missile::Blast() {
  const Vec3 p = Position();
  if (kind == kMissileAsv) {
    const auto& mortar = g_worldSettings.obj_mortar;
    ApplyBlast(p, 0.0f, float(mortar.asv_damage_radius), mortar.asv_damage, mortar.asv_damage, record.colour);
  } else if (kind == kMissileJet) {
    const auto& s = g_worldSettings.obj_missile;
    ApplyBlast(p, 0.0f, s.jet_damage_radius, s.jet_damage, s.jet_damage, record.colour);
  }
}

void Missile::FrameUpdate() {
  const float dt = MunitionStepSeconds();
  const MissileBlock block = MissileBlockOf(kind);
  Mat34& M = Matrix();
  const float vlen = Vec3Length(velocity);
  // A missile at rest has no direction of flight, so the nose stands in and the division by zero
  // is avoided.
  const Vec3 d = vlen > 0.0f ? velocity / vlen : M.Row(2);
  const float L = dt * vlen;
  SegmentQuery q;
  const int hit = SegmentCast(&q, ObjectByHandle(launcher), M.Translation(), d, L);
  const Vec3 old = M.Translation();
  M.SetTranslation(old + d * (hit ? q.length : L));

  // A smoke puff at most every 100 ms, above the water.
  const int timer = int(trailTimer) - MunitionStepMs();
  trailTimer = std::int16_t(timer < -30000 ? -30000 : timer);
  if (trailTimer <= 0 && M[10] > 0.0f) {
    trailTimer = 100;
    const bool thin = kind == kMissileJet || kind == kMissileSub;
    const Vec3 flame = thin ? MissileBlockOf(kMissileJet).flame : block.flame;
    const Vec3 T = Vec3Transform(flame, M);
    SpawnSmokeJetPyro(T, thin ? 0.75f : 0.25f, thin ? 0.25f : 0.5f, 1000, -velocity.x, -velocity.y, -velocity.z,
                      10.0f);
  }

  const Vec3 p = M.Translation();
  // Comes before the hit is looked at: a missile whose frame ends under the ground or the water
  // counts as a ground strike, and a building or object met on the same path takes no direct hit.
  if (MunitionStruckGround(old, d, L, p, block.splashScale)) {
    if (IsLocal()) Blast();
    NotifyObject(launcher, kNotifyMissileGround);
    RemoveFromPlay();
    return;
  }
  if (!hit) return;
  if (q.complex) {
    M.SetTranslation(p + q.normal);
    if (IsLocal())
      ComplexBuildingDamage(q.complex, MunitionHitBuilding(q), block.strength & 0xFF, record.colour);
    SpawnFireExplosionPyro(Position(), 2.0f, 1300, nullptr);
    MunitionPlayAt(g_worldSettings.sfx.explosion_small, Position());
    NotifyObject(launcher, kNotifyMissileBuilding);
  } else {
    // Damage is dealt only where the missile is local; the effect, sound and notice below don't
    // depend on that.
    if (IsLocal()) q.object->TakeDamage(block.strength, q.hitPartNumber, this);
    SpawnSmall1Pyro(Position(), 1.0f, 500, q.object);
    MunitionPlayAt(g_worldSettings.sfx.explosion_small, Position());
    NotifyObject(launcher, kNotifyMissileObject);
  }
  if (IsLocal()) Blast();
  RemoveFromPlay();
}
