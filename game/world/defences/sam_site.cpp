// SAM sites, their manager and pool, and the SAM emplacements' kind.
#include "game/world/defences/sam_sites.h"

#include <cmath>
#include <new>

#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/defences/defence_kinds.h"
#include "game/world/defences/defences.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"

// Raises missile launchers out of SAM emplacements and has them shoot at enemy aircraft. The
// kind's timed check looks around each due complex and either activates an idle site from the pool
// or passes the result to the site already bound. From then on the site searches again in its own
// tick, while Aim raises and turns the parts and keeps the aimed flag that launching depends on.
// Sites share the samLocks count on the vehicles, so a new target goes through SetTarget and
// RemoveFromPlay gives the lock back.
SamSiteManager g_samSiteManager;

namespace {

const WorldFields_obj_sam& S() { return g_worldSettings.obj_sam; }

bool SamsOn() { return g_currentGame && g_currentGame->samSitesOn; }

// The nearest enemy aircraft in the site's band below `ceiling`.
Vehicle* NearestAircraft(const Complex* c, float ceiling, int* withinInner) {
  Vec3 p;
  MapObjectPosition(&c->object, &p);
  return FindNearestEnemyScaledRange(c->object.team, 1, p, S().target_range, S().target_height, S().range,
                                     S().floor, ceiling, withinInner, nullptr);
}

}  // namespace

int SamPoolSize() { return S().max_active > 255 ? 255 : S().max_active; }

SamSite::SamSite(int index) {
  type = 4;
  poolIndex = std::uint8_t(index);
}

// Returns false for the vehicle already held, so its lock is not counted twice. Null gives back
// the old lock and reports a change even when nothing was held.
bool SamSite::SetTarget(Vehicle* vehicle) {
  Vehicle* current = ResolveVehicle(target);
  if (current && current == vehicle) return false;
  if (current && current->samLocks > 0) --current->samLocks;
  if (vehicle) {
    target = vehicle->handle;
    if (vehicle->hitPoints > 0) ++vehicle->samLocks;
  } else {
    target = 0;
  }
  return true;
}

void SamSite::Activate(Complex* c, Vehicle* vehicle) {
  const ModelHandle models[4] = {S().model_body, S().model_base, S().model_post, S().model_gun};
  const float* const offsets[3] = {S().loc_base, S().loc_post, S().loc_gun};
  // Cleared first so that SetTarget sees a new vehicle: with a leftover handle equal to it,
  // SetTarget would return early and count no lock.
  target = 0;
  Bind(c, g_samSiteManager.radii, models, offsets, S().loc_base[1], S().loc_base_up[1], 0.0f);
  SetTarget(vehicle);
  fireCountdown = 0;
  state = 0;
  SavePose(MunitionNow());
  Vec3 p;
  MapObjectPosition(&c->object, &p);
  MunitionPlayAt(g_worldSettings.sfx.sam_motor, p);
  ListNodeUnlink(&managerLink);
  g_samSiteManager.active.AddTail(&managerLink);
  awake = 1;
}

void SamSite::RemoveFromPlay() {
  if (complex) {
    if (Vehicle* v = ResolveVehicle(target); v && v->samLocks > 0) --v->samLocks;
    target = 0;
  }
  Unbind();
  GameObject::RemoveFromPlay();
}

void SamSite::TickUpdate() {
  // The pose and the aimed flag step toward the target of the last tick.
  if (!StepPoseInTick(MunitionNow())) return;
  if (fireCountdown > 0) fireCountdown = std::int16_t(fireCountdown - MunitionStepMs());
  int withinInner = 0;
  Vehicle* found =
      SamsOn() ? NearestAircraft(complex, g_worldSettings.world.cloud_height + S().under_clouds, &withinInner)
               : nullptr;
  // kSamAimed was worked out against the previous target, so the tick that changes the target
  // holds fire.
  const bool changed = SetTarget(found);
  if (!found) {
    // Without a target the site stays in play until its base is at exactly the lowered height.
    if (BaseHeight() == S().loc_base[1]) RemoveFromPlay();
  } else if ((state & kSamAimed) && withinInner && !changed && fireCountdown <= 0) {
    Fire();
  }
}

void SamSite::Aim(float dt, bool tick) {
  float yaw = Yaw();
  float aimYaw = yaw, aimPitch = pitch;
  bool ready = false;
  if (Vehicle* vehicle = ResolveVehicle(target)) {
    if (RaiseBase(S().loc_base_up[1], S().raise_speed, dt)) {
      const Vec3 pivot = Pivot();
      const Vec3 d = FromPivot(pivot, vehicle->GetMatrix()->Translation());
      aimYaw = std::atan2(d.x, d.z);
      // Negative pitch points up. A target 30 away and 40 up gives about -0.93 radians; one below
      // the pivot gives a positive angle, which the next line holds at 0.
      aimPitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
      if (aimPitch > 0.0f) aimPitch = 0.0f;
      ready = true;
    }
  } else if (yaw == 0.0f && pitch == 0.0f) {
    // Lowering waits until both angles are exactly 0, so the launcher turns back to rest before it
    // sinks.
    ApproachValue(&BaseHeight(), S().loc_base[1], S().raise_speed, dt);
  } else {
    aimYaw = 0.0f;
    aimPitch = 0.0f;
  }
  const bool inArc =
      TurnTowardAim(yaw, aimYaw, aimPitch, S().turn_speed, S().pitch_speed, dt, S().fire_arc, S().fire_pitch);
  if (!tick) return;
  if (ready && inArc) {
    state |= kSamAimed;
  } else {
    state &= std::uint8_t(~kSamAimed);
  }
}

void SamSite::Fire() {
  Vec3 direction;
  const Vec3 muzzle = MuzzlePoint(S().loc_gunpt, &direction);
  LaunchMissile(nullptr, target, muzzle, direction, this, kMissileStd, nullptr);
  fireCountdown = std::int16_t(S().fire_rate);
}

Result BuildSamSitePool(SamSiteManager* manager) {
  if (!manager) manager = &g_samSiteManager;
  if (S().max_active > 255)
    ConsolePrintf("ERROR: obj_sam.max_active %d is more than 255 SAM sites: the pool holds 255\n",
                  int(S().max_active));
  const int size = SamPoolSize();
  const Result r = ObjectPoolBuild(
      manager, size, [](int index, void*) -> GameObject* { return new (std::nothrow) SamSite(index); }, nullptr);
  if (r != kResultOk) return r;
  // A pool of 40 gives 2 per colour and one of 255 gives 15. Below 16 the share is 0, and KindTick
  // then activates no site.
  const std::uint16_t share = std::uint16_t((size / 16) & 0xFF);
  for (std::uint16_t& a : manager->colourAllowance) a = share;
  return kResultOk;
}

// ---- The SAM emplacements' kind ---------------------------------------------------------

int SamKind::ComplexScoreValue(const Complex*) const { return g_worldSettings.score.sam; }

Result SamKind::KindStart() {
  StaggerFirstChecks(this, S().target_time);
  return ComplexKind::KindStart();
}

void SamKind::KindTick() {
  int turn = 0;
  while (Complex* c = DueComplex(this, &turn)) {
    if (SamsOn()) {
      // The margin is taken off here but added in the site's own tick. With clouds at 100 and a
      // margin of 10, an aircraft must be below 90 to raise a site, while a raised site can hold
      // it up to 110.
      Vehicle* found = NearestAircraft(c, g_worldSettings.world.cloud_height - S().under_clouds, nullptr);
      if (!c->boundObject) {
        if (found && g_samSiteManager.colourAllowance[OwnerIndex(c->object.colour)] != 0)
          if (auto* site = static_cast<SamSite*>(IdleEmplacementOrReport(&g_samSiteManager))) site->Activate(c, found);
      } else {
        static_cast<SamSite*>(c->boundObject)->SetTarget(found);
      }
    }
    // Requeued even with SAMs switched off, so the checks go on and find targets again once they
    // are switched on.
    RequeueHead(this, S().target_time);
  }
}

void SamKind::ComplexDestroyed(Complex* complex, int code, int destroyerColour) {
  DefenceComplexDestroyed(this, complex, code, destroyerColour);
}
