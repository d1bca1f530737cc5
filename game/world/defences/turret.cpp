// Turrets, their manager and pool, and the turret emplacements' kind.
#include "game/world/defences/turrets.h"

#include <cmath>
#include <new>

#include "common/ascii.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/players/players.h"
#include "game/players/session/session.h"
#include "game/players/strategy.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/defences/defence_kinds.h"
#include "game/world/defences/defences.h"
#include "game/world/map/complex.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"

// Swings gun turrets up out of their emplacements and fires rockets at the point where the target
// will be. The kind's timed check picks the target and hands it to the bound turret or to an idle
// one from the pool; the turret does no searching itself. Aim raises and turns the parts and sets
// the aimed flag, and TickUpdate fires when the flag, the turret's own countdown and a wait shared
// by turrets shooting at the same colour allow it. Because of that shared wait, TickAll moves
// turrets that fired to the back of the active list.
TurretManager g_turretManager;

namespace {

const WorldFields_obj_turret& S() { return g_worldSettings.obj_turret; }

ModelHandle GunModel(int bits) {
  switch (bits & kTurretGunModelMask) {
    case 1:
      return S().model_gun_left;
    case 2:
      return S().model_gun_right;
    case 3:
      return S().model_gun_on;
    default:
      return S().model_gun_off;
  }
}

}  // namespace

Turret::Turret(int index) {
  type = 3;
  poolIndex = std::uint8_t(index);
  // The gun rests folded over at minus pi, not at 0. Aim compares with this exact value before it
  // lowers the base.
  pitch = -kPi;
}

void Turret::Activate(Complex* c, Vehicle* vehicle) {
  unread = 0;
  const ModelHandle models[4] = {S().model_body, S().model_base, S().model_post, S().model_gun_off};
  const float* const offsets[3] = {S().loc_base, S().loc_post, S().loc_gun};
  Bind(c, g_turretManager.radii, models, offsets, S().loc_base[1], S().loc_base[1], -kPi);
  target = vehicle ? vehicle->handle : 0;
  fireCountdown = 0;
  state = 0;
  SavePose(MunitionNow());
  ListNodeUnlink(&managerLink);
  g_turretManager.active.AddTail(&managerLink);
  awake = 1;
}

void Turret::RemoveFromPlay() {
  Unbind();
  pitch = -kPi;
  GameObject::RemoveFromPlay();
}

void Turret::TickUpdate() {
  // The pose, the gun model and the aimed flag step from the last tick's pose.
  const std::int32_t now = MunitionNow();
  if (!StepPoseInTick(now)) return;
  if (fireCountdown > 0) {
    fireCountdown = std::int16_t(fireCountdown - MunitionStepMs());
    // With a fire_rate of 1000 the gun shows the model of its last shot for the first 500 ms, then
    // both bits come back and it shows model_gun_on again.
    if (fireCountdown <= std::int32_t(S().fire_rate / 2)) state |= kTurretGunModelMask;
  }
  Vehicle* vehicle = nullptr;
  if (g_currentGame && g_currentGame->turretsOn) {
    vehicle = ResolveVehicle(target);
  } else {
    // With turrets switched off the target is dropped, so Aim folds the gun and lowers it until it
    // can leave play.
    target = 0;
  }
  if (vehicle) {
    if (!(state & kTurretAimed) || fireCountdown > 0) return;
    const std::uint8_t colour = std::uint8_t(OwnerIndex(vehicle->GetInstance()->colour));
    if (now < g_turretManager.nextShotTime[colour]) return;
    if (!(state & kTurretRightBarrel)) {
      // The barrels take turns. A left shot takes the model bits from 3 to 1 and marks the right
      // barrel as next; a right shot takes them from 3 to 2, as 0xEE clears 0x01 and 0x10.
      state = std::uint8_t((state & ~0x02) | kTurretRightBarrel);
      Fire(S().loc_gunpt_left, colour, vehicle);
    } else {
      state &= 0xEE;
      Fire(S().loc_gunpt_right, colour, vehicle);
    }
    const int spread = int(S().max_wait) - int(S().min_wait);
    const int r = Random();
    // The wait belongs to the target's colour, so several turrets do not all fire at it at once.
    // With min_wait 200 and max_wait 500 it is 200 plus at most 299 ms; equal settings skip the
    // remainder, which would divide by zero.
    g_turretManager.nextShotTime[colour] = now + S().min_wait + (spread != 0 ? r % spread : 0);
    ListNodeUnlink(&managerLink);
    // Parked here until TickAll has finished the tick, then put behind the turrets that did not
    // fire, which so get the first chance at the next shot.
    g_turretManager.firedList.AddHead(&managerLink);
    return;
  }
  if (BaseHeight() == S().loc_base[1]) RemoveFromPlay();
}

void Turret::Aim(float dt, bool tick) {
  float yaw = Yaw();
  float aimYaw = yaw, aimPitch = pitch;
  bool ready = false;
  Vec3 pivot{}, lead{};
  if (Vehicle* vehicle = ResolveVehicle(target)) {
    if (RaiseBase(S().loc_base_up[1], S().raise_speed, dt)) {
      pivot = Pivot();
      // The lead is worked out for the speed of the standard rocket because Fire launches that
      // kind; the two must change together.
      vehicle->LeadPoint(pivot, g_worldSettings.obj_rocket.std_speed, &lead);
      const Vec3 d = FromPivot(pivot, lead);
      aimYaw = std::atan2(d.x, d.z);
      // The gun first swings from -180 degrees to -90, straight up, and only then takes the real
      // pitch: about -53 for a point 30 away and 40 up.
      aimPitch = pitch < -kHalfPi ? -kHalfPi : -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
      // Both bits are clear only before the gun is first up, since a shot leaves one set. The
      // sound therefore plays once per rise, and folding down clears them again.
      if (tick && (state & kTurretGunModelMask) == 0) {
        state |= kTurretGunModelMask;
        MunitionPlayAt(g_worldSettings.sfx.turret_up, GetMatrix()->Translation());
      }
      ready = true;
    }
  } else if (yaw == 0.0f && pitch == -kPi) {
    ApproachValue(&BaseHeight(), S().loc_base[1], S().raise_speed, dt);
    if (tick) state &= std::uint8_t(~kTurretGunModelMask);
  } else {
    aimYaw = 0.0f;
    aimPitch = -kPi;
  }
  parts[kGun].model = std::uint32_t(GunModel(state));
  const bool inArc =
      TurnTowardAim(yaw, aimYaw, aimPitch, S().turn_speed, S().pitch_speed, dt, S().fire_arc, S().fire_pitch);
  // Range is tested to the lead point, not to the vehicle. Until the base is up both points are
  // zero, so ready has to guard the test.
  const bool aimed = ready && inArc && Vec3LengthSq(pivot - lead) < g_turretManager.rangeSquared;
  if (!tick) return;
  if (aimed) {
    state |= kTurretAimed;
  } else {
    state &= std::uint8_t(~kTurretAimed);
  }
}

void Turret::Fire(const float offset[3], std::uint8_t colour, Vehicle* vehicle) {
  Vec3 direction;
  const Vec3 muzzle = MuzzlePoint(offset, &direction);
  LaunchRocket(nullptr, muzzle, direction, this, kRocketStd, {0.0f, 0.0f, 0.0f}, 1, colour);
  fireCountdown = std::int16_t(S().fire_rate);
  // Tells the strategy about this turret when the shot is meant for the computer player's own
  // vehicle, unless that is an aircraft.
  if (g_computerPlayer && g_computerPlayer->participant &&
      g_computerPlayer->participant->currentVehicle == vehicle && !IsAircraftType(vehicle->type))
    StrategyNoteTurret(this);
}

void TurretManager::TickAll() {
  ObjectManager::TickAll();
  while (!firedList.empty()) {
    ListNode* n = firedList.first();
    ListNodeUnlink(n);
    active.AddTail(n);
  }
}

Result BuildTurretPool(TurretManager* manager) {
  if (!manager) manager = &g_turretManager;
  const int size = S().max_active;
  const Result r = ObjectPoolBuild(
      manager, size, [](int index, void*) -> GameObject* { return new (std::nothrow) Turret(index); }, nullptr);
  if (r != kResultOk) return r;
  const int teams = g_currentGame ? g_currentGame->info.teamCount : 0;
  // A pool of 40 with 3 teams gives 10 each to teams 0 to 2 and to entry 16; the other entries
  // stay 0 and get no turret. Without a game entry 16 has the whole pool.
  const std::uint16_t share = std::uint16_t(size / (teams + 1));
  for (int t = 0; t < 17; ++t) manager->teamAllowance[t] = t < teams || t == 16 ? share : 0;
  return kResultOk;
}

// ---- The turret emplacements' kind ------------------------------------------------------

int TurretKind::ComplexScoreValue(const Complex*) const { return g_worldSettings.score.turret; }

void TurretKind::KindReset() {
  ComplexKind::KindReset();
  const float range = float(S().range);
  g_turretManager.rangeSquared = range * range;
  for (std::int32_t& t : g_turretManager.nextShotTime) t = 0;
}

Result TurretKind::KindAttach(Complex* complex) {
  const Result r = ComplexKind::KindAttach(complex);
  if (r == kResultOk && EqualsIgnoringCase(ComplexName(complex), "dewldA1")) {
    MoveToSecondList(complex);
    complex->flags |= kComplexNeverRaises;
  }
  return r;
}

Result TurretKind::KindStart() {
  StaggerFirstChecks(this, S().target_time);
  return ComplexKind::KindStart();
}

void TurretKind::KindTick() {
  int turn = 0;
  while (Complex* c = DueComplex(this, &turn)) {
    if (g_currentGame && g_currentGame->turretsOn) {
      Vec3 p;
      MapObjectPosition(&c->object, &p);
      const float point[3] = {p.x, p.y, p.z};
      Vehicle* found = g_currentGame->GameSessionNearestEnemy(c->object.team, point, S().floor, S().ceiling,
                                                              float(S().activate_range), 0, 0, nullptr);
      if (!c->boundObject) {
        if (found && g_turretManager.teamAllowance[OwnerIndex(c->object.team)] != 0)
          if (auto* t = static_cast<Turret*>(IdleEmplacementOrReport(&g_turretManager))) t->Activate(c, found);
      } else {
        // Finding nobody stores 0, which makes the turret fold away.
        static_cast<Turret*>(c->boundObject)->target = found ? found->handle : 0;
      }
    }
    RequeueHead(this, S().target_time);
  }
}

void TurretKind::ComplexDestroyed(Complex* complex, int code, int destroyerColour) {
  // The null test has to come first, as the complex's box is read next.
  if (!complex) return;
  WallsFallNear(complex->box);
  DefenceComplexDestroyed(this, complex, code, destroyerColour);
}
