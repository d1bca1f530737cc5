// Gun mounts: two-part aimable weapons embedded in another object (the carrier's
// cannons and SAM launchers, the PT boat's launcher). The base part turns about the
// owner's vertical axis, the gun part hanging from it pitches; both stay within the
// mount's aim limits. The owner calls the six operations on its own timers: choose a
// target (retarget timer), track it (each frame), try to fire (each tick), release it
// (leaving play). Cannon mounts fire missile kind 0, launcher mounts kind 3 and count
// themselves in their target's samLocks.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/game_object.h"
#include "interface/model.h"
#include "interface/world_settings.h"

class Vehicle;

// A mount's limits, radians, relative to the owner. A maximum yaw above pi means the
// arc crosses the owner's rear: relative yaws are then taken in 0..2pi.
struct AimLimits {
  float restYaw;
  float minYaw;
  float maxYaw;
  float restPitch;
  float minPitch;
  float maxPitch;
};
static_assert(sizeof(AimLimits) == 24);

// The settings blocks: the carrier's cannon block, and the SAM block that the carrier
// ("sam_carrier") and the PT boat ("sam_ptboat") give in the same layout.
using CannonSettings = WorldFields_gun_carrier;
using LauncherSettings = WorldFields_sam_carrier;
// The PT boat's SAM block, as a launcher block.
const LauncherSettings* PtBoatLauncherSettings();

// One degree: a mount within it of its aim on both axes may fire.
inline constexpr float kMountReadyAngle = 0.017453292f;

class GunMount {
 public:
  // 0: forget the target (a launcher gives its lock back; the handle stays).
  virtual void MountRelease() = 0;
  // 1: picks the target (forced, when given, else the nearest in reach) and writes its
  // handle (0: none) to *out.
  virtual void MountChooseTarget(ObjectHandle* out, Vehicle* forced) = 0;
  // 2: one frame step toward the target; sets onTarget when the mount may fire.
  virtual void MountTrack() = 0;
  // 3: one tick step of the countdown; fires when ready: the barrel that fired or 0.
  virtual int MountTryFire();
  // 4: one missile from the barrel (1 or 2): the barrel, or 0 when none was free.
  virtual int MountFire(int barrelNumber);
  // 5: stores both angles and rebuilds both part rotations.
  virtual void MountSetAim(float newPitch, float newYaw);

  GameObject* owner = nullptr;
  float yaw = 0.0f;    // of the base part relative to the owner
  float pitch = 0.0f;  // of the gun part relative to the base; negative raises it
  ObjectHandle target = 0;
  std::uint32_t unused = 0;
  std::uint16_t fireCountdown = 0;
  std::uint8_t barrel = 1;  // 1 fires from the muzzle offset's negated x, 2 from its x
  std::uint8_t onTarget = 0;
  const CannonSettings* settings = nullptr;  // cannon mounts; null in launcher mounts
  const AimLimits* limits = nullptr;
  ModelPart* parts = nullptr;  // the base part, then the gun part hanging from it

  // The set-up both Init functions share, after they stored the settings.
  void InitParts(GameObject* mountOwner, ModelPart* mountParts, ModelHandle baseModel, const float baseOffset[3],
                 ModelHandle gunModel, const float gunOffset[3], const AimLimits* aimLimits);

 protected:
  GunMount() = default;
  ~GunMount() = default;
  // The muzzle offset, speeds and missile kind of the class.
  virtual const float* MuzzleOffset() const = 0;
  virtual std::uint16_t FireRate() const = 0;
  virtual std::uint8_t MissileKind() const = 0;
  // The turn toward the aim of one frame; true when both remaining differences lie
  // within a degree.
  bool StepToward(float aimPitch, float aimYaw, float pitchSpeed, float yawSpeed);
};

class CannonMount : public GunMount {
 public:
  void MountRelease() override {}
  void MountChooseTarget(ObjectHandle* out, Vehicle* forced) override;
  void MountTrack() override;

 protected:
  const float* MuzzleOffset() const override { return settings->loc; }
  std::uint16_t FireRate() const override { return settings->fire_rate; }
  std::uint8_t MissileKind() const override { return 0; }
};

class LauncherMount : public GunMount {
 public:
  void MountRelease() override;
  void MountChooseTarget(ObjectHandle* out, Vehicle* forced) override;
  void MountTrack() override;

  const LauncherSettings* launcherSettings = nullptr;

 protected:
  const float* MuzzleOffset() const override { return launcherSettings->loc; }
  std::uint16_t FireRate() const override { return launcherSettings->fire_rate; }
  std::uint8_t MissileKind() const override { return 3; }
};

// Set-up by the owner's constructor or activation: owner and parts, the models and
// offsets of the base and gun parts, the settings and limits; no target, countdown 0,
// barrel 1, and the rest angles of the limits.
void CannonMountInit(CannonMount* mount, GameObject* owner, ModelPart* parts, ModelHandle baseModel,
                     const float baseOffset[3], ModelHandle gunModel, const float gunOffset[3],
                     const CannonSettings* settings, const AimLimits* limits);
void GunMountInit(LauncherMount* mount, GameObject* owner, ModelPart* parts, ModelHandle baseModel,
                  const float baseOffset[3], ModelHandle gunModel, const float gunOffset[3],
                  const LauncherSettings* settings, const AimLimits* limits);

// The shared aiming: the pitch and yaw (relative to the owner, within the limits) that
// point the mount at its target, and the pivot (the base part's offset in the world).
// The target when it can be reached within the limits; null otherwise (a stale
// target is forgotten and the rest angles are answered).
Vehicle* MountAim(GunMount* mount, float* outPitch, float* outYaw, Vec3* outPivot);
