// The base of the helicopter and the jet: the lock-on warning (a looping warning
// sound for a human pilot, the threat gauge of the HUD) and the roster flags an
// aircraft clears when it takes off.
#pragma once

#include <cstdint>

#include "game/vehicles/core/vehicle_base.h"
#include "interface/vehicle.h"

// Threat levels of the lock-on warning, most urgent first.
enum AircraftWarningLevel : std::uint8_t {
  kWarningMissileLock = 0,
  kWarningJetLock = 1,
  kWarningSamLock = 2,
  kWarningNone = 3,
};

class Aircraft : public Vehicle, public ReceivedMotion {
 public:
  // The class constructor sets the participant.
  Aircraft() = default;
  ~Aircraft() override;
  void RemoveFromPlay() override;
  // The lock-on warning step; the helicopter and jet ticks run it.
  void TickUpdate() override;
  Vehicle* Activate() override;
  // Kind 17: the threat gauge, 0.3 missile, 0.2 jet, 0.1 SAM lock, 0 none.
  float GaugeValue(int kind) override;

  Sound* warningVoice = nullptr;
  std::uint8_t warningLevel = kWarningNone;
};

// The most urgent kind of lock on the vehicle.
AircraftWarningLevel AircraftThreatLevel(const Vehicle& vehicle);
