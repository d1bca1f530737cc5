/*
 * Aims and fires two-part weapons that ride on another object. MountChooseTarget stores a target
 * handle, MountTrack turns that handle into angles through MountAim, steps the parts with
 * StepToward and sets onTarget, and MountTryFire fires only while onTarget is set. Cannon and
 * launcher mounts share the aiming and firing and differ in how they search for targets; launchers
 * also keep the samLocks count of the vehicle they hold. An Init function must run first, since
 * the operations read the owner, parts, limits and settings without checking them.
 */
#include "game/world/defences/gun_mount.h"

#include <cmath>
#include <cstddef>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/defences/emplacement.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/munitions/munitions.h"
#include "interface/vehicle.h"

namespace {

// The PT boat's block is read through the carrier's layout: the two must agree field
// by field.
using Carrier = WorldFields_sam_carrier;
using PtBoat = WorldFields_sam_ptboat;
static_assert(sizeof(Carrier) == sizeof(PtBoat));
static_assert(offsetof(Carrier, range) == offsetof(PtBoat, range) &&
              offsetof(Carrier, target_range) == offsetof(PtBoat, target_range) &&
              offsetof(Carrier, target_height) == offsetof(PtBoat, target_height) &&
              offsetof(Carrier, floor) == offsetof(PtBoat, floor) &&
              offsetof(Carrier, under_clouds) == offsetof(PtBoat, under_clouds) &&
              offsetof(Carrier, pitch_speed) == offsetof(PtBoat, pitch_speed) &&
              offsetof(Carrier, yaw_speed) == offsetof(PtBoat, yaw_speed) &&
              offsetof(Carrier, loc) == offsetof(PtBoat, loc) &&
              offsetof(Carrier, fire_rate) == offsetof(PtBoat, fire_rate) &&
              offsetof(Carrier, max_ammo) == offsetof(PtBoat, max_ammo));

// The launcher's band ceiling: under the clouds.
float UnderClouds(const LauncherSettings* s) { return g_worldSettings.world.cloud_height - s->under_clouds; }

Vec3 Offset(const ModelPart& part) { return {part.pos[0], part.pos[1], part.pos[2]}; }

}  // namespace

const LauncherSettings* PtBoatLauncherSettings() {
  return reinterpret_cast<const LauncherSettings*>(
      static_cast<const WorldFields_sam_ptboat*>(&g_worldSettings.sam_ptboat));
}

// ---- Set-up and the shared operations --------------------------------------------------

void GunMount::InitParts(GameObject* mountOwner, ModelPart* mountParts, ModelHandle baseModel,
                         const float baseOffset[3], ModelHandle gunModel, const float gunOffset[3],
                         const AimLimits* aimLimits) {
  owner = mountOwner;
  parts = mountParts;
  parts[0].model = std::uint32_t(baseModel);
  parts[1].model = std::uint32_t(gunModel);
  for (int k = 0; k < 3; ++k) {
    parts[0].pos[k] = baseOffset[k];
    parts[1].pos[k] = gunOffset[k];
  }
  // Has to be stored before MountSetAim below, whose rest angles are read through it.
  limits = aimLimits;
  target = 0;
  unused = 0;
  fireCountdown = 0;
  onTarget = 0;
  barrel = 1;
  MountSetAim(limits->restPitch, limits->restYaw);
}

void CannonMountInit(CannonMount* mount, GameObject* owner, ModelPart* parts, ModelHandle baseModel,
                     const float baseOffset[3], ModelHandle gunModel, const float gunOffset[3],
                     const CannonSettings* settings, const AimLimits* limits) {
  mount->settings = settings;
  mount->InitParts(owner, parts, baseModel, baseOffset, gunModel, gunOffset, limits);
}

void GunMountInit(LauncherMount* mount, GameObject* owner, ModelPart* parts, ModelHandle baseModel,
                  const float baseOffset[3], ModelHandle gunModel, const float gunOffset[3],
                  const LauncherSettings* settings, const AimLimits* limits) {
  // The base class's settings stay null here; the launcher overrides read launcherSettings
  // instead.
  mount->settings = nullptr;
  mount->launcherSettings = settings;
  mount->InitParts(owner, parts, baseModel, baseOffset, gunModel, gunOffset, limits);
}

void GunMount::MountSetAim(float newPitch, float newYaw) {
  pitch = newPitch;
  yaw = newYaw;
  PartSetYaw(&parts[0], yaw);
  PartSetPitch(&parts[1], pitch);
}

// Writes angles even when it answers null, so that the mount keeps moving: to rest without a
// target, or to the nearest limit when the target lies outside the arc. The elevation is taken in
// world axes, and of the owner's rotation only its heading enters the yaw.
Vehicle* MountAim(GunMount* m, float* outPitch, float* outYaw, Vec3* outPivot) {
  const Mat34 M = *m->owner->GetMatrix();
  const Vec3 pivot = Vec3Transform(Offset(m->parts[0]), M);
  if (outPivot) *outPivot = pivot;
  const AimLimits& L = *m->limits;
  Vehicle* v = ResolveVehicle(m->target);
  if (!v) {
    m->target = 0;
    *outPitch = L.restPitch;
    *outYaw = L.restYaw;
    return nullptr;
  }
  const Vec3 d = v->GetMatrix()->Translation() - pivot;
  // Negated because a negative pitch raises the gun: a target 10 above and 10 away gives -45
  // degrees.
  float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
  bool reachable = true;
  // The clamped pitch is still answered and the yaw still worked out, so the gun follows as far as
  // it can, but the target counts as out of reach.
  if (pitch > L.maxPitch) {
    pitch = L.maxPitch;
    reachable = false;
  } else if (pitch < L.minPitch) {
    pitch = L.minPitch;
    reachable = false;
  }
  *outPitch = pitch;
  float yaw = AngleDelta(std::atan2(d.x, d.z), std::atan2(M[6], M[8]));
  // Moves the yaw into 0..2pi for an arc across the rear: with limits of 90 and 270 degrees, a
  // target at -100 becomes 260 and is inside.
  if (yaw < 0.0f && L.maxYaw > kPi) yaw += kTwoPi;
  // Outside the arc the limit fewer degrees away is chosen. With limits of -90 and 90, a yaw of
  // 170 is 80 past the maximum and 100 from the minimum the other way round, so the mount waits at
  // 90.
  if (yaw > L.maxYaw) {
    *outYaw = (yaw - L.maxYaw) <= (L.minYaw - (yaw - kTwoPi)) ? L.maxYaw : L.minYaw;
    return nullptr;
  }
  // The same comparison from below: with limits of -45 and 90, a yaw of -150 is 105 from the
  // minimum and 120 from the maximum, so -45 is taken.
  if (yaw < L.minYaw) {
    *outYaw = (L.minYaw - yaw) <= (yaw + kTwoPi - L.maxYaw) ? L.minYaw : L.maxYaw;
    return nullptr;
  }
  *outYaw = yaw;
  return reachable ? v : nullptr;
}

// The yaw is approached as a plain number, not the shorter way round, so a mount moving between
// two angles inside its limits sweeps through its arc and not across the blocked sector.
bool GunMount::StepToward(float aimPitch, float aimYaw, float pitchSpeed, float yawSpeed) {
  const float dt = MunitionStepSeconds();
  if (aimYaw != yaw) {
    ApproachValue(&yaw, aimYaw, yawSpeed, dt);
    PartSetYaw(&parts[0], yaw);
  }
  if (aimPitch != pitch) {
    ApproachValue(&pitch, aimPitch, pitchSpeed, dt);
    PartSetPitch(&parts[1], pitch);
  }
  // Measured after the step, so a mount that arrives in this step is ready at once.
  const float dy = aimYaw - yaw, dp = aimPitch - pitch;
  return -kMountReadyAngle < dy && dy < kMountReadyAngle && -kMountReadyAngle < dp && dp < kMountReadyAngle;
}

// The countdown runs only while the mount is on target. With 100 left and steps of 40 it goes to
// 60, then 20, and the third call fires; the 20 ms of overshoot are dropped.
int GunMount::MountTryFire() {
  if (!onTarget) return 0;
  const std::int32_t step = MunitionStepMs();
  if (step < std::int32_t(fireCountdown)) {
    fireCountdown = std::uint16_t(fireCountdown - step);
    return 0;
  }
  fireCountdown = 0;
  const int fired = MountFire(barrel);
  // A launch that fails leaves the barrel unchanged and the countdown at 0, so the same barrel is
  // tried again on the next call.
  if (fired) barrel = barrel == 1 ? 2 : 1;
  return fired;
}

int GunMount::MountFire(int barrelNumber) {
  const float* loc = MuzzleOffset();
  // The two muzzles mirror each other in x: an offset of 2 puts barrel 1 at -2 and barrel 2 at 2.
  const Vec3 offset = {barrelNumber == 1 ? -loc[0] : loc[0], loc[1], loc[2]};
  Mat34 m;
  MatrixMultiply(&m, *ModelPartMatrix(&parts[1]), *ModelPartMatrix(&parts[0]));
  MatrixMultiply(&m, m, *owner->GetMatrix());
  const Vec3 muzzle = Vec3Transform(offset, m);
  if (!LaunchMissile(nullptr, target, muzzle, m.Row(2), owner, MissileKind(), nullptr)) return 0;
  fireCountdown = FireRate();
  return barrelNumber;
}

// ---- Cannon mounts ---------------------------------------------------------------------

void CannonMount::MountChooseTarget(ObjectHandle* out, Vehicle* forced) {
  // A forced vehicle is taken as it is, without the range, floor and ceiling of the search.
  Vehicle* found = forced;
  if (!found) {
    const Vec3 pivot = Vec3Transform(Offset(parts[0]), *owner->GetMatrix());
    found = FindNearestEnemyVehicle(owner->GetInstance()->team, 0, pivot, settings->range, settings->floor,
                                    settings->ceiling, nullptr);
  }
  target = found ? found->handle : 0;
  if (out) *out = target;
}

void CannonMount::MountTrack() {
  float aimPitch, aimYaw;
  Vec3 pivot;
  Vehicle* v = MountAim(this, &aimPitch, &aimYaw, &pivot);
  const bool close = StepToward(aimPitch, aimYaw, settings->pitch_speed, settings->yaw_speed);
  // Being close is not enough: a mount resting at a limit has reached its aim angles while
  // MountAim answers null.
  onTarget = v && close ? 1 : 0;
}

// ---- Launcher mounts -------------------------------------------------------------------

void LauncherMount::MountRelease() {
  // The handle is kept, so release once per lock; a second call would take away a lock counted by
  // another launcher.
  if (Vehicle* v = ResolveVehicle(target); v && v->samLocks > 0) --v->samLocks;
}

void LauncherMount::MountChooseTarget(ObjectHandle* out, Vehicle* forced) {
  const LauncherSettings* s = launcherSettings;
  Vehicle* found = forced;
  if (!found) {
    const Vec3 pivot = Vec3Transform(Offset(parts[0]), *owner->GetMatrix());
    found = FindNearestEnemyScaledRange(owner->GetInstance()->team, 1, pivot, s->target_range, s->target_height,
                                        s->range, s->floor, UnderClouds(s), nullptr, nullptr);
  }
  Vehicle* current = ResolveVehicle(target);
  // The lock moves only when the target changes, so choosing the same vehicle again does not count
  // it twice. The old target is resolved before its handle is overwritten below.
  if (!found || found != current) {
    if (current && current->samLocks > 0) --current->samLocks;
    if (found && found->hitPoints > 0) ++found->samLocks;
  }
  target = found ? found->handle : 0;
  if (out) *out = target;
}

void LauncherMount::MountTrack() {
  const LauncherSettings* s = launcherSettings;
  float aimPitch, aimYaw;
  Vec3 pivot;
  Vehicle* v = MountAim(this, &aimPitch, &aimYaw, &pivot);
  const bool close = StepToward(aimPitch, aimYaw, s->pitch_speed, s->yaw_speed);
  // The range is tested again because the target may have moved since it was chosen; the limits
  // are those of the search. The test on v comes first, so a null vehicle is not passed on.
  onTarget = v && close ? std::uint8_t(VehicleInScaledRange(pivot, v, s->target_range, s->target_height, s->range,
                                                            s->floor, UnderClouds(s), nullptr, nullptr))
                        : 0;
}
