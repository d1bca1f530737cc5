// Torpedoes: the launch along the tube's node of the launch scene, the run with its
// homing, floating, wake and range, and the three ways a run ends against the world.
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/console/console_output.h"
#include "game/core/data/data_files.h"
#include "game/world/ground/model_boxes.h"
#include "game/players/scene.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/vehicle/wash_pyros.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/complex.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/munitions/torpedoes.h"
#include "game/world/objects/object_table.h"

// Takes torpedoes from a pool and carries each through two states: riding out of a boat's tube,
// then running level near the water's surface. LaunchTorpedo only sets up the record; the frame
// pass moves it, first by TorpedoTubeMatrix and the boat's matrix, then through Run, while the
// tick pass changes speed and ends a spent run. An ending here notifies the launcher before the
// torpedo leaves play, and those against ground, building or object go through Explode. The
// torpedoes of one manager share its launch scene, which BuildTorpedoPool loads.
TorpedoManager g_torpedoes;

namespace {

const auto& Settings() { return g_worldSettings.obj_torpedo; }

// Null stands for the program's own manager; a manager of another type gives null, which callers
// must test.
TorpedoManager* AsTorpedoManager(ObjectManager* manager) {
  return manager ? dynamic_cast<TorpedoManager*>(manager) : &g_torpedoes;
}

// The rotation level with the heading (from +z toward +x); the translation stays.
void SetLevelHeading(Mat34& m, float a) {
  const float c = std::cos(a), s = std::sin(a);
  const float rows[9] = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
  for (int i = 0; i < 9; ++i) m[i] = rows[i];
}

// Reads the forward row's x and z, the inverse of SetLevelHeading: a forward of (1, 0, 0) gives a
// quarter turn.
float Heading(const Mat34& m) { return std::atan2(m[6], m[8]); }

}  // namespace

TorpedoManager::~TorpedoManager() {
  if (launchScene) {
    SceneDestroy(launchScene);
    delete launchScene;
    launchScene = nullptr;
  }
}

Torpedo::Torpedo(int index) : Munition(kObjectTorpedo, index) {
  record.radius = ModelRadiusOf(Settings().model);
  record.parts[0].model = std::uint32_t(Settings().model);
}

Result BuildTorpedoPool(ObjectManager* manager) {
  TorpedoManager* m = AsTorpedoManager(manager);
  if (!m) return kResultFail;
  m->ClearAll();
  // The scene outlives a game, so a later build reuses it; after a failed load the pointer stays
  // null and the next build tries again.
  if (!m->launchScene) {
    m->launchScene = LoadScene("ptboat");
    if (!m->launchScene) {
      ConsolePrintf("ERROR: Can't load the torpedo launch scene \"Scenes\\ptboat.lws\"; no torpedoes.\n");
      return kResultFail;
    }
  }
  return ObjectPoolBuild(
      m, kTorpedoPoolSize, [](int index, void*) -> GameObject* { return new (std::nothrow) Torpedo(index); },
      nullptr);
}

// Answers null when the manager is of another type or has no idle torpedo. Objects are reused, so
// the state of the last run is reset here; the wake fields are set later, when the run begins, and
// the matrix by the first launch frame.
Torpedo* LaunchTorpedo(ObjectManager* manager, GameObject* launcher, std::uint8_t tube, GameObject* target) {
  TorpedoManager* m = AsTorpedoManager(manager);
  auto* t = m ? static_cast<Torpedo*>(ManagerIdleObject(m)) : nullptr;
  if (!t) return nullptr;
  t->target = target ? target->handle : 0;
  // Damage is dealt where the target is simulated; without one, where the launcher is.
  t->pendingBits = 0;
  if (target)
    t->pendingBits = target->IsLocal() ? 1 : 0;
  else if (launcher)
    t->pendingBits = launcher->IsLocal() ? 1 : 0;
  t->launcher = launcher ? launcher->handle : 0;
  t->record.colour = launcher ? launcher->GetInstance()->colour : kNoColour;
  t->record.team = launcher ? launcher->GetInstance()->team : 16;
  t->record.radius = ModelRadiusOf(Settings().model);
  t->record.parts[0].model = std::uint32_t(Settings().model);
  t->tube = tube;
  t->launchTimer = 0;
  t->state = kTorpedoLaunching;
  t->speed = 0.0f;
  t->rangeLeft = Settings().range;
  t->splashed = 0;
  ObjectEnterPlay(t);
  return t;
}

// Sets the shared scene to the given time before reading the node, so a matrix holds for that
// call's time only. Tube 1 uses the first node and any other number the second. Without a scene or
// node the result is identity, which puts the torpedo at the boat's own origin.
Mat34* TorpedoTubeMatrix(ObjectManager* manager, Mat34* out, int time, std::uint8_t tube) {
  TorpedoManager* m = AsTorpedoManager(manager);
  Scene* scene = m ? m->launchScene : nullptr;
  const SceneNode* node = nullptr;
  if (scene) {
    SceneSetTime(scene, time);
    node = SceneNodeByIndex(scene, tube == 1 ? kTorpedoTubeNode1 : kTorpedoTubeNode2);
  }
  if (!node) {
    *out = kMat34Identity;
    return out;
  }
  return SceneNodeWorldMatrix(node, out);
}

// One call lays one group of eddies and moves the wake point at most one spacing toward the
// torpedo. The next wake time advances only once the torpedo is reached, so the caller's loop
// fills the gap: with a spacing of 2 and a torpedo 5 away, groups fall at 2, 4 and 5.
void TorpedoWakeStep(Torpedo* t) {
  const Vec3 at = t->Position();
  Vec3 P = {at.x, 0.1f, at.z};
  const float spacing = g_worldSettings.pyro_prop_wash.space_between_eddies;
  const float dx = P.x - t->lastWakePoint.x, dz = P.z - t->lastWakePoint.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  // A spacing of no length could never catch up: every step then lays at the torpedo.
  const bool caughtUp = !(spacing > 0.0f && d > spacing);
  if (!caughtUp) P = {t->lastWakePoint.x + dx / d * spacing, 0.1f, t->lastWakePoint.z + dz / d * spacing};
  t->lastWakePoint = P;
  const float size = Settings().wake_size;
  // The wake is only drawn, and steps by the frames: its draws are the effects' own,
  // never the simulation's.
  for (int i = 0; i < 3; ++i) {
    const int lifetime = int(float(500 + PyroRandom() % 200) * 0.5f);
    SpawnEddyPyro(P, size, size, lifetime, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
  }
  if (caughtUp) t->nextWakeTime = MunitionNow() + 40 + PyroRandom() % 30;
}

// Run spends the range in the frame pass, so the end comes at the first tick after it is used up.
void Torpedo::TickUpdate() {
  if (rangeLeft > 0.0f) {
    ApproachValue(&speed, Settings().max_speed, Settings().accel, MunitionStepSeconds());
    return;
  }
  NotifyObject(launcher, kNotifyTorpedoRange);
  RemoveFromPlay();
}

void Torpedo::FrameUpdate() {
  const float dt = MunitionStepSeconds();
  const int ms = MunitionStepMs();
  Mat34& M = Matrix();
  if (state == kTorpedoRunning) {
    while (MunitionNow() > nextWakeTime) TorpedoWakeStep(this);
    Run(dt);
    return;
  }

  // In the tube: the tube's node of the launch scene, carried by the boat.
  launchTimer = std::uint16_t(launchTimer + ms);
  GameObject* boat = ObjectByHandle(launcher);
  // The launch also ends early when the boat no longer exists; the torpedo then runs from where it
  // was last placed.
  if (boat && int(launchTimer) < int(Settings().launch_time)) {
    const Vec3 p0 = M.Translation();
    Mat34 node;
    TorpedoTubeMatrix(manager, &node, launchTimer, tube);
    MatrixMultiply(&M, node, *boat->GetMatrix());
    // The first frame has no earlier place in the tube to measure from.
    if (launchTimer != std::uint16_t(ms) && dt > 0.0f) speed = Vec3Length(M.Translation() - p0) / dt;
    if (!splashed && M[10] <= 0.0f) {
      SpawnBlastPyro({M[9], 0.1f, M[11]}, 2.0f, 3000);
      splashed = 1;
    }
    return;
  }
  state = kTorpedoRunning;
  launchTimer = 0;
  // Pitch and roll from the tube are dropped, as Run steers by heading alone and moves along the
  // forward row.
  SetLevelHeading(M, Heading(M));
  nextWakeTime = MunitionNow();
  // Must be set before the first wake step, or the wake would be drawn from where this object's
  // previous run ended.
  lastWakePoint = M.Translation();
  Run(dt);
}

// One frame of the run: steer, spend range, cast along the path, float, then test the ground
// before any hit. A step that ends aground therefore deals no damage, even if the cast struck
// something.
void Torpedo::Run(float dt) {
  Mat34& M = Matrix();
  const auto& s = Settings();
  if (GameObject* t = ObjectByHandle(target)) {
    const float lowest = (*t->GetMatrix())[10] - t->BottomOffset();
    if (lowest > 1.0f) {
      target = 0;  // out of the water: dropped for good
    } else {
      const Vec3 p = M.Translation();
      Vec3 aim = t->GetMatrix()->Translation();
      // A moving aim point is tried only for vehicles and with some speed; when LeadPoint finds
      // none, the target's present position serves.
      if (IsVehicleType(t->type) && speed > 0.0f) {
        Vec3 lead;
        if (static_cast<Vehicle*>(t)->LeadPoint(p, speed, &lead)) aim = lead;
      }
      float heading = Heading(M);
      // The turn is limited by the turn rate and the step, so a target abeam is reached by a
      // curve, not a snap.
      AngleApproach(&heading, std::atan2(aim.x - p.x, aim.z - p.z), s.turn_rate, dt);
      SetLevelHeading(M, heading);
    }
  } else {
    target = 0;
  }
  rangeLeft -= dt * speed;

  const Vec3 F = M.Row(2);
  const float L = dt * speed;
  SegmentQuery q;
  const int hit = SegmentCast(&q, ObjectByHandle(launcher), M.Translation(), F, L);
  Vec3 p = M.Translation() + F * (hit ? q.length : L);
  // Depth eases toward 0, the water level, while the heading stays level; the cast above does not
  // include this rise.
  ApproachValue(&p.y, 0.0f, s.float_speed, dt);
  M.SetTranslation(p);

  // Land counts only once the torpedo is above -0.5: at -0.8 it passes under terrain without
  // ending, at -0.2 with terrain at -0.1 it is aground.
  if (TerrainHeight(TerrainBoundMap(), p.x, p.z) >= p.y && p.y > -0.5f) {
    Explode(false, hit ? q.object : nullptr, kNotifyTorpedoAground);
    return;
  }
  if (!hit) return;
  if (q.complex) {
    // Moved off the wall along its normal before Explode, which places its effects at the
    // torpedo's position.
    M.SetTranslation(p + q.normal);
    // Only the local copy deals damage; the effects, the notice and the removal happen on every
    // copy.
    if (IsLocal()) ComplexBuildingDamage(q.complex, MunitionHitBuilding(q), s.damage & 0xFF, record.colour);
    Explode(false, q.object, kNotifyTorpedoBuilding);
  } else if (q.object) {
    if (IsLocal()) q.object->TakeDamage(s.damage, q.hitPartNumber, this);
    Explode(true, q.object, kNotifyTorpedoObject);
  }
}

// The flag picks the explosion effect only; damage has been dealt by the caller. The position is
// copied first, and removal comes last because the steps before it still use the torpedo's state.
void Torpedo::Explode(bool objectHit, GameObject* attachTo, int code) {
  const Vec3 p = Position();
  if (objectHit)
    SpawnSmall1Pyro(p, 10.0f, 1500, attachTo);
  else
    SpawnSmall2Pyro(p, 10.0f, 1500, attachTo);
  SpawnBlastPyro(p, 10.0f, 3000);
  MunitionPlayAt(g_worldSettings.sfx.explosion_small, p);
  NotifyObject(launcher, code);
  RemoveFromPlay();
}
