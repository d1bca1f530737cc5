// The base of the helicopter and the jet: the lock-on warning (a looping warning
// sound for a human pilot, the threat gauge of the HUD) and the roster flags an
// aircraft clears when it takes off.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/vehicles/core/vehicle_base.h"
#include "interface/vehicle.h"

class NetMessageBuffer;

// Threat levels of the lock-on warning, most urgent first.
enum AircraftWarningLevel : std::uint8_t {
  kWarningMissileLock = 0,
  kWarningJetLock = 1,
  kWarningSamLock = 2,
  kWarningNone = 3,
};

// The ranges of an aircraft class's turn rates on the wire: -max..max each.
struct AircraftRateRanges {
  float pitch;
  float turn;
  float roll;
};

// The motion in an aircraft's state record: the position and attitude of its body, its
// pitch and turn rates (a byte each) and roll rate (two bytes) in the class's ranges,
// and its velocity.
void PackAircraftMotion(NetMessageBuffer* buffer, const Mat34& body, float pitchRate, float turnRate, float rollRate,
                        const AircraftRateRanges& ranges, const Vec3& velocity);
// The same read back, the rates as their fields (the reader checks the buffer first).
struct AircraftMotionRecord {
  void Unpack(NetMessageBuffer* buffer);
  Vec3 position;
  Quaternion attitude;
  std::uint32_t pitchField = 0, turnField = 0, rollField = 0;
  Vec3 velocity;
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
  // A read record's motion kept as received, its rates into *pitch, *turn and *roll.
  void KeepRecordMotion(const AircraftMotionRecord& record, const AircraftRateRanges& ranges, float* pitch,
                        float* turn, float* roll);

  Sound* warningVoice = nullptr;
  std::uint8_t warningLevel = kWarningNone;
};

// The most urgent kind of lock on the vehicle.
AircraftWarningLevel AircraftThreatLevel(const Vehicle& vehicle);
