// The machine gun of a jeep, helicopter, jet, PT boat or gun-tower burst: no
// projectile objects, but one record per gun, held by the object that carries it.
// Each tick the carrier aims the record (yaw and start point) and steps it with its
// trigger; a shot is resolved at once along a straight line, cut at the water and the
// terrain and cast against objects and buildings, and shown by a muzzle flash, a flak
// puff where it lands, tracer streaks along it, a looping firing sound at the gun and
// a looping impact sound where it lands.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/game_object.h"

struct Sound;

struct MachineGunBurst {
  GameObject* owner = nullptr;  // the gun's frame is its matrix
  Vec3 startPoint{};            // in the owner's frame turned by yaw
  float yaw = 0.0f;             // radians about the owner's up row
  std::int16_t speed = 0;       // ms between two shots
  std::int8_t damage = 0;       // of one hit
  float range = 0.0f;
  float flashDistance = 0.0f;   // ahead of the start point
  std::int32_t nextShotTime = 0;
  Sound* fireVoice = nullptr;   // sfx.gun_fire, following the start point
  Sound* hitVoice = nullptr;    // sfx.gun_hit, following impactPoint
  Vec3 impactPoint{};
  ObjectHandle ownerHandle = 0;  // told what each shot met
};

// What a shot met, as the owner is told.
enum BurstNotify : int {
  kBurstMetGround = 0,  // ground or water
  kBurstMetBuilding = 1,
  kBurstMetObject = 2,
  kBurstMetNothing = 3,
};

// No voices held; run when the carrier is made.
void MachineGunBurstInit(MachineGunBurst* burst);
// Both release the impact voice, then the firing voice: Free in the carrier's
// destructor, Stop when it leaves play.
void MachineGunBurstFree(MachineGunBurst* burst);
void MachineGunBurstStop(MachineGunBurst* burst);
// Sets the gun up (or re-arms it): the voices go, the owner, start point, range, shot
// interval and damage are taken, yaw and flash distance are 0, and the first step
// with the trigger held fires at once.
void MachineGunBurstStart(MachineGunBurst* burst, GameObject* owner, const Vec3& startPoint, float range,
                          std::int16_t speed, std::int8_t damage);
// One step of the gun with its trigger: 1 when a shot was fired. Releasing the trigger
// stops the sounds but keeps the interval running.
int MachineGunBurstStep(MachineGunBurst* burst, int firing);
// The world start point of the next shot (the firing voice's position source): 1.
int MachineGunBurstSoundPosition(float* out, void* burst);
