// The ASV's two weapons: the launcher that rises from the deck, pitches to aim, fires
// three homing missiles from its three tubes and folds down again; and the mine layer
// that drops a mine under the hull while its button is held.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/math/math3d.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/session/game_session.h"
#include "game/players/session/session.h"
#include "game/players/players.h"
#include "game/vehicles/asv/asv.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/game_object.h"
#include "game/world/munitions/mines.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"

namespace {

using namespace asv_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }


// The participant test comes before the comparison, so a vehicle without a participant never
// counts as the computer player's.
bool IsComputerPlayers(const Vehicle& v) {
  return g_computerPlayer && v.participant && g_computerPlayer->participant == v.participant;
}

// The fire-button bits of weapon w: held (bit 2w) and changed (bit 2w + 1).
constexpr std::uint32_t kHeld0 = 0x1, kChanged0 = 0x2, kHeld1 = 0x4, kChanged1 = 0x8;

}  // namespace

// Builds a turn about the launcher's x axis. Row 2, the firing direction, becomes (0, -sin p, cos
// p), so a positive pitch lowers its y.
void Asv::SetLauncherPitch(float p) {
  const float c = std::cos(p), s = std::sin(p);
  float* r = instance.head.parts[kAsvLauncher].rot;
  r[0] = 1.0f, r[1] = 0.0f, r[2] = 0.0f;
  r[3] = 0.0f, r[4] = c, r[5] = s;
  r[6] = 0.0f, r[7] = -s, r[8] = c;
}

// Undoes SetLauncherPitch from the matrix itself. The square root is never negative, so the result
// stays within a quarter turn either way and a steeper pitch would not read back as it was set.
float Asv::LauncherPitch() const {
  const float* r = instance.head.parts[kAsvLauncher].rot;
  return -std::atan2(r[7], std::sqrt(r[8] * r[8] + r[6] * r[6]));
}

void Asv::WeaponsStep() {
  const std::int32_t now = Now();
  const ParticipantInput input = participant ? participant->input : ParticipantInput{};
  const std::uint32_t bits = input.fireBits;
  // The request latches: a tap sets it through the changed bit even if the button is already up,
  // and it then waits while the launcher rises.
  if (bits & (kHeld0 | kChanged0)) fireRequest = 1;
  if (!fireRequest && nextFireTime + K().gun_wait_before_lower <= now) launcherState = kLauncherLowering;

  const float pmin = K().gun_pitch_min, pmax = K().gun_pitch_max, speed = K().gun_pitch_speed;
  if (launcherState != kLauncherDown) {
    const float y = input.y;
    if (IsComputerPlayers(*this)) {
      // The computer player's stick is an absolute aim: 1 gives pmax, -1 gives pmin and -0.5 gives
      // half of pmin.
      targetGunPitch = y >= 0.0f ? y * pmax : -(y * pmin);
    } else {
      // A change per tick; a stick near the centre holds the launcher where it is.
      if (y < -0.1f)
        targetGunPitch -= y * y * speed;
      else if (y > 0.1f)
        targetGunPitch += y * y * speed;
      else
        targetGunPitch = gunPitch;
      // The stick branch adds up from tick to tick (a stick at 0.5 adds 0.25 x speed), so it has
      // to be held to the limits here.
      if (targetGunPitch >= pmax)
        targetGunPitch = pmax;
      else if (targetGunPitch <= pmin)
        targetGunPitch = pmin;
    }
  }

  const float lowered = K().loc_turret[1];
  // These equality tests need ApproachValue to end exactly on the settings AnimateLauncher hands
  // it. A request made while the launcher is lowering does not turn it round: it goes down fully,
  // then this line starts the rise.
  if (LauncherHeight() == lowered) {
    launcherState = fireRequest ? kLauncherRaising : kLauncherDown;
    SetLauncherPitch(0.0f);
  } else if (launcherState == kLauncherRaising && LauncherHeight() == K().turret_up_y) {
    launcherState = kLauncherPoint1;
  }

  // A missile leaves when the button is let go.
  if (fireRequest && launcherState <= kLauncherPoint3 && nextFireTime <= now && !(bits & kHeld0)) {
    // An empty launcher keeps the request, so this branch comes round again once the new
    // nextFireTime has passed.
    if (rockets == 0) {
      nextFireTime = VehicleAmmoClick(this);
    } else {
      Mat34 aim;
      // The product is the launcher's frame in the world, so the target search looks where the
      // tubes point and not where the hull does. The cast needs the part's rot and pos to lie
      // together as a Mat34.
      MatrixMultiply(&aim, *reinterpret_cast<const Mat34*>(instance.head.parts[kAsvLauncher].rot), *bodyMatrix);
      const float cone = K().lockon_angle;
      Vehicle* found = FindVehicleInCone(nullptr, instance.head.team, 0, aim, cone, cone,
                                         g_worldSettings.obj_missile.asv_range, nullptr);
      // The launch may come a tick later, so the target is kept as a handle; 0 launches without
      // one.
      targetHandle = found ? found->handle : 0;
      fireRequest = 0;
      // Only marks the launch; CarryOutPendingLaunch fires it. With the request cleared, each
      // press gives one missile.
      pendingBits |= kAsvLaunchPending;
    }
  }

  // Holding the button lays a mine every mine_speed, and the changed bit catches a tap. The
  // launcher's state plays no part.
  if (nextMineTime <= now && (bits & (kHeld1 | kChanged1))) {
    if (mines == 0) {
      nextMineTime = VehicleAmmoClick(this);
    } else {
      // The count drops whether or not the pool had a mine to lay; no switch spares it.
      LayMine(nullptr, this, BodyPointToWorld(*bodyMatrix, V(K().loc_mine)));
      nextMineTime = now + K().mine_speed;
      if (Joystick* device = VehicleInputDevice(this)) JoystickJolt(device, 0.0f, 3500);
      mines = std::uint8_t(mines - 1);
    }
  }
}

int AsvLaunchSoundPosition(float* position, void* context) {
  // The context is the handle's number, not a pointer, so a sound that outlasts its ASV finds no
  // object here and gets 0.
  const auto handle = ObjectHandle(reinterpret_cast<std::uintptr_t>(context));
  GameObject* object = ObjectByHandle(handle);
  if (!object || !position) return 0;
  const Vec3 p = BodyPointToWorld(*object->GetMatrix(), V(g_worldSettings.obj_asv.loc_m_pt1));
  position[0] = p.x, position[1] = p.y, position[2] = p.z;
  return 1;
}

void Asv::LaunchFrom(int point, ObjectHandle target) {
  const int i = std::clamp(point, 0, 2);
  const Vec3 tubes[3] = {V(K().loc_m_pt1), V(K().loc_m_pt2), V(K().loc_m_pt3)};
  const Mat34& launcher = *reinterpret_cast<const Mat34*>(instance.head.parts[kAsvLauncher].rot);
  const Mat34& m = *bodyMatrix;
  // The pivot takes the launcher's present height in place of the y of loc_turret, which is the
  // lowered height. The tube point is turned by the launcher's pitch, moved to the pivot and only
  // then carried into the world.
  const Vec3 pivot{K().loc_turret[0], LauncherHeight(), K().loc_turret[2]};
  const Vec3 onBody = BodyDirectionToWorld(launcher, tubes[i]) + pivot;
  const Vec3 at = BodyPointToWorld(m, onBody);
  const Vec3 direction = BodyDirectionToWorld(m, launcher.Row(2));
  LaunchMissile(nullptr, target, at, direction, this, kMissileAsv, &velocity);
  nextFireTime = Now() + K().fire_speed;
  // Steps to the next tube. After the third, i + 1 is 3, which is kLauncherLowering, so the
  // launcher folds by itself once all three have fired.
  launcherState = std::uint8_t(i + 1);
  SpawnShockPyro(at, 0.5f, 800, this);
  if (Sound* sound = g_worldSettings.sfx.rocket_asv_fire)
    if (SoundManager* sm = SoundManager::Current())
      sm->PlaySoundTracked(sound, AsvLaunchSoundPosition, reinterpret_cast<void*>(std::uintptr_t(handle)));
  if (Joystick* device = VehicleInputDevice(this)) JoystickJolt(device, 0.0f, 4000);
  // This method does not require a loaded rocket, so the test for 0 keeps the byte from wrapping
  // to 255.
  if (rockets != 0 && !(g_currentGame && g_currentGame->unlimitedAmmo)) rockets = std::uint8_t(rockets - 1);
}

void Asv::CarryOutPendingLaunch() {
  if (!(pendingBits & kAsvLaunchPending)) return;
  pendingBits &= std::uint8_t(~(kAsvLaunchPending | kAsvLaunchClearedWith));
  // A state above 2, such as 4 while raising, is taken as launch point 3, which leaves the
  // launcher lowering.
  LaunchFrom(std::min<int>(launcherState, kLauncherPoint3), targetHandle);
}

// Height and pitch are read from the drawn part, moved one step and written back. WeaponsStep
// picks the state and the target pitch; this only moves toward them.
void Asv::AnimateLauncher(float dt) {
  const float lowered = K().loc_turret[1], speed = K().gun_pitch_speed;
  if (launcherState != kLauncherDown) {
    float y = LauncherHeight();
    ApproachValue(&y, launcherState == kLauncherLowering ? lowered : K().turret_up_y, K().raise_speed, dt);
    SetLauncherHeight(y);
  }
  float p = LauncherPitch();
  switch (launcherState) {
    case kLauncherLowering: {
      const float before = p;
      // Only the drawn pitch returns to 0 here; gunPitch keeps the last aim.
      ApproachValue(&p, 0.0f, speed, dt);
      if (p != before) SetLauncherPitch(p);
      break;
    }
    case kLauncherDown:
      // The kept aim is dropped only when no request is waiting and gun_wait_before_center has
      // passed since nextFireTime.
      if (!fireRequest && nextFireTime + K().gun_wait_before_center <= Now()) gunPitch = targetGunPitch = 0.0f;
      break;
    default:
      gunPitch = p;
      // The pitch moves four times as fast during the rise, to be nearer its aim when the launcher
      // is up.
      ApproachValue(&gunPitch, targetGunPitch, launcherState == kLauncherRaising ? 4.0f * speed : speed, dt);
      if (gunPitch != p) SetLauncherPitch(gunPitch);
      break;
  }
}
