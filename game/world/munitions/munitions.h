// The munitions: the pools the game session builds at game start (mines, rockets,
// missiles, mortar shells, torpedoes), the launch operations through which turrets,
// vehicles, the submarine and other munitions fire, and the machine-gun burst record
// that every gun carries.
//
// Missiles, rockets and mortar shells carry no network state: every machine flies its
// own copy, and only the copy that is local deals damage. Each launch takes the first
// idle object of its pool and answers null when the pool is empty.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "game/world/munitions/machine_gun_burst.h"
#include "interface/game_object.h"

class ObjectManager;
class Missile;
class Rocket;
class MortarShell;
class WorldHash;

// Each builds its pool at game start: 0, or the failure that stops the start. A null
// manager is the program's own manager of that type.
Result BuildMinePool(ObjectManager* manager);
Result BuildRocketPool(ObjectManager* manager);
Result BuildMissilePool(ObjectManager* manager);
Result BuildMortarShellPool(ObjectManager* manager);
Result BuildTorpedoPool(ObjectManager* manager);

// The program's managers of rockets (type 7), missiles (8) and mortar shells (9).
extern ObjectManager* const g_rocketManager;
extern ObjectManager* const g_missileManager;
extern ObjectManager* const g_mortarShellManager;

// Missile kinds (the parameter block of obj_missile each uses).
enum MissileKind : std::uint8_t {
  kMissileStd = 0,      // SAM sites and gun mounts
  kMissileJet = 1,
  kMissileAsv = 2,
  kMissileCarrier = 3,  // the carrier's gun mount
  kMissileSub = 4,
};

// Rocket kinds (the parameter block of obj_rocket). A helicopter fires kind 3, which
// flies as kind 4 with the heli block's flame, trail and splash.
enum RocketKind : std::uint8_t {
  kRocketStd = 0,  // turrets
  kRocketShell = 1,  // the tank's shell
  kRocketPtBoat = 2,
  kRocketHeli = 3,
  kRocketHeliAi = 4,
};

// Mortar shell kinds (the row of obj_mortar); a kind above 5 uses the std row.
enum MortarKind : std::uint8_t {
  kMortarStd = 0,
  kMortarGernade = 1,
  kMortarBomb = 2,
  kMortarSuperbomb = 3,
  kMortarAsv = 4,     // where a missile ends
  kMortarPtBoat = 5,  // where a PT boat rocket ends
};

// Notify codes the munitions send to their launchers.
enum MunitionNotify : int {
  kNotifyMissileGround = 5,
  kNotifyMissileBuilding = 6,
  kNotifyMissileObject = 7,
  kNotifyMissileRange = 8,
  kNotifyShellGround = 9,
  kNotifyShellBuilding = 10,
  kNotifyShellObject = 11,
  kNotifyRocketGround = 13,
  kNotifyRocketBuilding = 14,
  kNotifyRocketObject = 15,
  kNotifyRocketTimeOver = 16,
};

// A missile of the kind from `position` along `direction` (need not be unit length),
// homing on `target` (0: none) with the launcher's colours; `initialVelocity` (null:
// at rest) sets its first velocity and speed. Its locality is the target's IsLocal,
// else the launcher's (0 without one).
Missile* LaunchMissile(ObjectManager* manager, ObjectHandle target, const Vec3& position, const Vec3& direction,
                       GameObject* launcher, std::uint8_t kind, const Vec3* initialVelocity);

// A rocket of the kind from `position` along `direction` at the kind's speed plus the
// inherited velocity; `local` nonzero lets this copy deal damage; `team` is its
// instance team (turrets pass their target's colour, vehicles 16).
Rocket* LaunchRocket(ObjectManager* manager, const Vec3& position, const Vec3& direction, GameObject* launcher,
                     std::uint8_t kind, const Vec3& inheritedVelocity, int local, std::uint8_t team);

// A mortar shell of the kind from `start` with `velocity` on its parabola; `local`
// nonzero lets this copy deal damage. An owned bomb whistles as it falls.
MortarShell* LaunchMortarShell(ObjectManager* manager, const Vec3& start, const Vec3& velocity, GameObject* owner,
                               std::uint8_t kind, int local);

// The state of a rocket, missile, mortar shell, mine or torpedo in play for the world
// hash of a scripted run's trace; other objects add nothing.
void MunitionStateHash(WorldHash& hash, GameObject* object);
