// Mortar shells: bombs, the blasts of dying jeeps and wrecks, and the impact blasts
// that missiles and rockets leave where they end. A shell flies on an exact parabola,
// strikes what its path meets, and then applies blast rings of growing radius, tick by
// tick, the row's step time apart.
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/map/complex.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/munitions/munitions.h"
#include "game/world/munitions/projectiles.h"
#include "game/world/objects/object_table.h"

namespace {

constexpr int kShellPoolSize = 64;
// A shell that has gone into the ground backs out in steps of this length.
constexpr float kBackOff = 2.0f;

}  // namespace

Result BuildMortarShellPool(ObjectManager* manager) {
  return ObjectPoolBuild(manager ? manager : g_mortarShellManager, kShellPoolSize,
                         [](int index, void*) -> GameObject* { return new (std::nothrow) MortarShell(index); },
                         nullptr);
}

// A shell has two phases, told apart by struck: FrameUpdate flies it until it meets something,
// then TickUpdate applies the rings. Both use timer, so a reused shell must start with timer,
// ringCount and struck at 0. Returns null when no shell is idle.
MortarShell* LaunchMortarShell(ObjectManager* manager, const Vec3& start, const Vec3& velocity, GameObject* owner,
                               std::uint8_t kind, int local) {
  auto* s = static_cast<MortarShell*>(ManagerIdleObject(manager ? manager : g_mortarShellManager));
  if (!s) return nullptr;
  s->kind = kind;
  s->pendingBits = local ? 1 : 0;
  s->ringCount = 0;
  s->timer = 0;
  s->struck = 0;
  const MortarRow row = MortarRowOf(kind);
  s->record.radius = ModelRadiusOf(row.model);
  s->record.colour = owner ? owner->GetInstance()->colour : kNoColour;
  s->record.team = owner ? owner->GetInstance()->team : 16;
  s->record.flags = 0;
  s->record.parts[0].model = std::uint32_t(row.model);
  Mat34& M = s->Matrix();
  MatrixFromDirection(&M, Vec3NormalizeOr(velocity, {0.0f, 0.0f, 1.0f}));
  M.SetTranslation(start);
  s->launchVelocity = velocity;
  s->launchHeight = start.y;
  s->owner = owner ? owner->handle : 0;
  ObjectEnterPlay(s);
  s->voice = nullptr;
  if (kind == kMortarBomb && owner && g_worldSettings.sfx.bomb_whistle)
    g_soundManager.SoundVoiceCreateAt(&s->voice, g_worldSettings.sfx.bomb_whistle, s->record.parts[0].pos, 0);
  return s;
}

// Clearing the pointer lets RemoveFromPlay and the destructor both call this without releasing the
// voice twice.
void MortarShell::ReleaseVoice() {
  if (voice) g_soundManager.SoundVoiceRelease(voice);
  voice = nullptr;
}

MortarShell::~MortarShell() { ReleaseVoice(); }

void MortarShell::RemoveFromPlay() {
  ReleaseVoice();
  GameObject::RemoveFromPlay();
}

void MortarShell::FrameUpdate() {
  // Advanced before the struck test because it serves both phases: flight time until the impact,
  // then time toward the next ring.
  timer += std::uint32_t(MunitionStepMs());
  if (struck) return;
  Mat34& M = Matrix();
  const float t = float(timer) * 0.001f;
  const float dt = MunitionStepSeconds();
  const float gravity = g_worldSettings.prefs.gravity;
  // The vertical step is the height due at time t less the present height, so rounding doesn't
  // build up over the frames. From 100 with 20 upward and gravity -10, the height after 1 s is 100
  // + 20 - 5 = 115; a shell at 114 steps up 1.
  const Vec3 step = {launchVelocity.x * dt, launchHeight + launchVelocity.y * t + gravity * t * t * 0.5f - M[10],
                     launchVelocity.z * dt};
  const float L = Vec3Length(step);
  if (!(L > 0.0f)) return;
  const Vec3 d = step / L;
  Vec3 p = M.Translation();
  MatrixFromDirection(&M, d);

  SegmentQuery q;
  const int hit = SegmentCast(&q, ObjectByHandle(owner), p, d, L);
  float f = hit ? q.length : L;
  p += d * f;

  // Into the ground: back out along the path, 2 units at a time.
  const MapData* map = TerrainBoundMap();
  bool ground = false;
  // With f = 5 and the whole path under the ground, the point goes back 2, 2 and 1 to where the
  // frame began and stops there untested, so the loop always ends.
  while (f > 0.0f) {
    if (TerrainHeight(map, p.x, p.z) < p.y) break;
    ground = true;
    if (f > kBackOff) {
      p -= d * kBackOff;
      f -= kBackOff;
    } else {
      p -= d * f;
      break;
    }
  }
  if (hit) p += q.normal;
  M.SetTranslation(p);
  if (!hit && !ground) {
    if (kind == kMortarAsv || kind == kMortarPtBoat) SpawnSmokePyro(p, 0.5f, 300, 0, 0, 5.0f, nullptr);
    return;
  }

  // The impact.
  const MortarRow row = MortarRowOf(kind);
  // A ground strike drops an object met on the same path but keeps a building.
  Complex* building = hit ? q.complex : nullptr;
  GameObject* object = hit && !ground ? q.object : nullptr;
  // A radius of 0 marks a row without rings, so the thing struck takes the row's damage here; rows
  // with a radius leave that to TickUpdate.
  if (row.damageRadius == 0 && !ground && IsLocal()) {
    if (building) {
      ComplexBuildingDamage(building, MunitionHitBuilding(q), std::uint8_t(row.damage), record.colour);
      NotifyObject(owner, kNotifyShellBuilding);
    } else if (object) {
      object->TakeDamage(row.damage, q.hitPartNumber, this);
      NotifyObject(owner, kNotifyShellObject);
    }
  }
  // From here timer counts toward the first ring, which therefore comes one step time after the
  // impact.
  timer = 0;
  record.parts[0].model = 0;
  struck = 1;

  std::uint8_t surface = 0;
  const float h = TerrainHeight(map, p.x, p.z, &surface);
  const bool water = ground && h <= 0.0f && (surface == 3 || surface == 4);
  if (water) {
    // The stored position is raised to sea level too, because the rings take their centre from it
    // later.
    p.y = 0.0f;
    M.SetTranslation(p);
  }
  const auto splash = [&] {
    if (row.splashScale != 0.0f) SpawnBlastPyro(p, row.splashScale, 1500);
  };
  switch (kind) {
    case kMortarStd:
    case kMortarGernade:
      if (water)
        splash();
      else
        SpawnSmall2Pyro(p, 2.0f, 500, object);
      MunitionPlayAt(g_worldSettings.sfx.explosion_small, p);
      break;
    case kMortarBomb:
      if (water) splash();
      SpawnDelayedBlastPyro(p, 40.0f, 1000, nullptr);
      MunitionPlayAt(g_worldSettings.sfx.explosion_large, p);
      break;
    case kMortarAsv:
    case kMortarPtBoat: {
      if (water)
        splash();
      else
        SpawnSmall2Pyro(p, 2.0f, 1000, object);
      MunitionPlayAt(g_worldSettings.sfx.explosion_small, p);
      if (!IsLocal()) break;
      // The direct hit of the munition that left this shell.
      const int strength = kind == kMortarAsv ? g_worldSettings.obj_missile.asv_strength
                                              : g_worldSettings.obj_rocket.ptboat_strength;
      if (building)
        ComplexBuildingDamage(building, MunitionHitBuilding(q), std::uint8_t(strength), record.colour);
      else if (object)
        object->TakeDamage(strength, q.hitPartNumber, this);
      break;
    }
    default: break;  // the superbomb and unknown kinds strike unseen and unheard
  }
  NotifyObject(owner, ground ? kNotifyShellGround : building ? kNotifyShellBuilding : kNotifyShellObject);
  if (row.damageRadius == 0) RemoveFromPlay();
}

void MortarShell::TickUpdate() {
  if (!struck) return;
  const MortarRow row = MortarRowOf(kind);
  // A row of no steps blasts once.
  const int steps = row.steps > 0 ? row.steps : 1;
  // One tick can apply several rings: with a step time of 50 and timer at 120, two go off and 20
  // ms are carried over.
  while (std::int64_t(timer) >= std::int64_t(row.stepTime)) {
    int damage = row.damage;
    if (kind == kMortarBomb) {
      // The bomb's damage halves with each ring and is held to at least 1: 80, 40, 20 and so on.
      // From a ringCount of 16 the shift is skipped and the 1 applies.
      damage = ringCount < 16 ? damage >> ringCount : 0;
      if (damage < 1) damage = 1;
    }
    timer = std::uint32_t(std::int64_t(timer) - row.stepTime);
    ++ringCount;
    // A damage radius of 30 in 3 steps gives blasts of radius 10, 20 and 30.
    const float radius = float(row.damageRadius) / float(steps) * float(ringCount);
    // The exemption is global state, so it is cleared right after this blast; left set, it would
    // still be there for the next blast of some other munition.
    if (kind == kMortarGernade) g_blastExemptObject = ObjectByHandle(owner);
    if (IsLocal()) ApplyBlast(Position(), 0.0f, radius, damage, damage, record.colour);
    g_blastExemptObject = nullptr;
    if (ringCount >= steps) {
      RemoveFromPlay();
      break;
    }
  }
}
