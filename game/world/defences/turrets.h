// Turrets (object type 3): the gun that rises out of a turret emplacement when an
// enemy vehicle comes near, turns and pitches toward the point where a rocket would
// meet it, and fires standard rockets from its left and right barrels in turn. Any
// number of turrets share a per-colour pause: a vehicle of one colour is shot at by
// one turret at a time.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/result.h"
#include "game/world/defences/emplacement.h"

// Turret state bits (the object's state byte).
inline constexpr std::uint8_t kTurretGunModelMask = 0x03;  // 0 off, 1 left, 2 right, 3 on
inline constexpr std::uint8_t kTurretAimed = 0x08;
inline constexpr std::uint8_t kTurretRightBarrel = 0x10;   // the next shot leaves from the right

class Turret : public Emplacement {
 public:
  explicit Turret(int index);
  void RemoveFromPlay() override;
  void TickUpdate() override;

  // Binds the turret to the complex with the target (null: none), base lowered, gun
  // folded back with the off model, and puts it at the end of the active list.
  void Activate(Complex* complex, Vehicle* vehicle);

  std::uint8_t unread = 0;
  std::int16_t fireCountdown = 0;

 private:
  // Raises or lowers the base, turns the post and pitches the gun toward the target's
  // lead point (or folds back) over dt seconds. In the tick (`tick`) it also sets the
  // gun model bits and the aimed flag and plays the rising sound; between ticks it
  // only moves the parts.
  void Aim(float dt, bool tick) override;
  // One rocket from the barrel offset at the target of that colour.
  void Fire(const float offset[3], std::uint8_t colour, Vehicle* vehicle);
};

class TurretManager : public ObjectManager {
 public:
  TurretManager() { type = 3; }
  // The base pass, then the turrets that fired go to the end of the active list: the
  // one that fired last first among them.
  void TickAll() override;

  std::uint16_t teamAllowance[17] = {};
  ListHead firedList;
  float rangeSquared = 0.0f;
  // Game time from which a vehicle of the colour may be fired at again; entry 16 for
  // a vehicle of no colour.
  std::int32_t nextShotTime[17] = {};
  EmplacementRadii radii;
};

extern TurretManager g_turretManager;
