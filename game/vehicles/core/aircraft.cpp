/*
 * Reduces the locks on an aircraft to one threat level that drives both a warning voice and a
 * gauge, and carries aircraft motion through network records. TickUpdate creates and replaces the
 * single voice, while RemoveFromPlay and the destructor also release it. PackAircraftMotion is
 * undone in two stages: Unpack reads the raw fields, then KeepRecordMotion scales the rates. Both
 * ends must use the same rate ranges.
 */
#include "game/vehicles/core/aircraft.h"

#include "common/math/math3d.h"
#include "game/core/data/db_schema.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/transport/net_packers.h"
#include "game/net/player_roster.h"
#include "game/vehicles/core/vehicle_base.h"
#include "interface/player.h"

namespace {

// The pointer is cleared even without a sound manager, so a second call, as from the destructor
// after RemoveFromPlay, does nothing.
void ReleaseWarning(Sound** voice) {
  if (!*voice) return;
  if (SoundManager* sm = SoundManager::Current()) sm->SoundVoiceRelease(*voice);
  *voice = nullptr;
}

// A range field read back: min + (max - min) x field / steps.
float RangeValue(std::uint32_t field, float max, float steps) { return -max + 2.0f * max * float(field) / steps; }

}  // namespace

void PackAircraftMotion(NetMessageBuffer* buffer, const Mat34& body, float pitchRate, float turnRate, float rollRate,
                        const AircraftRateRanges& ranges, const Vec3& velocity) {
  // The fields carry no tags, so Unpack must read them in this same order and width.
  PackPosition(buffer, body.Translation());
  Quaternion q;
  QuaternionFromMatrix(&q, body);
  PackQuaternion(buffer, q);
  PackRange8(buffer, pitchRate, -ranges.pitch, ranges.pitch);
  PackRange8(buffer, turnRate, -ranges.turn, ranges.turn);
  PackRange16(buffer, rollRate, -ranges.roll, ranges.roll);
  PackVector(buffer, velocity);
}

void AircraftMotionRecord::Unpack(NetMessageBuffer* buffer) {
  UnpackPosition(buffer, &position);
  UnpackQuaternion(buffer, &attitude);
  pitchField = UnpackRange8(buffer);
  turnField = UnpackRange8(buffer);
  rollField = UnpackRange16(buffer);
  UnpackVector(buffer, &velocity);
}

// Stores the motion in the received fields without moving the body. A byte field of 0 gives -max
// and 255 gives max; 127 and 128 fall just either side of zero, so a zero rate has no exact field.
void Aircraft::KeepRecordMotion(const AircraftMotionRecord& record, const AircraftRateRanges& ranges, float* pitch,
                                float* turn, float* roll) {
  recvPosition = record.position;
  recvAttitude = record.attitude;
  *pitch = RangeValue(record.pitchField, ranges.pitch, 255.0f);
  *turn = RangeValue(record.turnField, ranges.turn, 255.0f);
  *roll = RangeValue(record.rollField, ranges.roll, 65535.0f);
  recvVelocity = record.velocity;
}

AircraftWarningLevel AircraftThreatLevel(const Vehicle& vehicle) {
  if (vehicle.missileLocks > 0) return kWarningMissileLock;
  if (vehicle.jetLocks > 0) return kWarningJetLock;
  if (vehicle.samLocks > 0) return kWarningSamLock;
  return kWarningNone;
}

Aircraft::~Aircraft() { ReleaseWarning(&warningVoice); }

void Aircraft::RemoveFromPlay() {
  ReleaseWarning(&warningVoice);
  Vehicle::RemoveFromPlay();
}

void Aircraft::TickUpdate() {
  const AircraftWarningLevel level = AircraftThreatLevel(*this);
  // Indexed by warning level, so the order must follow the enum; kWarningNone is 3, past the end,
  // hence the test below.
  Sound* const sounds[3] = {g_worldSettings.sfx.lockon_missile, g_worldSettings.sfx.lockon_jet,
                            g_worldSettings.sfx.lockon_sam};
  Sound* sound = level < kWarningNone ? sounds[level] : nullptr;
  if (warningVoice && warningVoice->SoundIsPlaying() && level != warningLevel) ReleaseWarning(&warningVoice);
  // Stored only after the comparison above, which needs the level of the previous tick.
  warningLevel = level;
  const Player* controller = participant ? participant->player : nullptr;
  if (sound && controller && controller->IsHuman() && !warningVoice)
    if (SoundManager* sm = SoundManager::Current()) {
      Sound* voice = nullptr;
      // A failed creation leaves warningVoice null, so the next tick tries again while the lock
      // lasts.
      if (Succeeded(sm->SoundVoiceCreate(&voice, sound, 1))) warningVoice = voice;
    }
}

Vehicle* Aircraft::Activate() {
  const ModelInstance* instance = GetInstance();
  // The flags are cleared before the base call and stay cleared whatever it returns.
  RosterClearFlags(instance ? instance->colour : VehicleColour(this), kRosterFlagsClearedByAircraft);
  return Vehicle::Activate();
}

float Aircraft::GaugeValue(int kind) {
  if (kind != 17) return Vehicle::GaugeValue(kind);
  // Worked out afresh from the locks, so the gauge does not wait for TickUpdate to store a level.
  switch (AircraftThreatLevel(*this)) {
    case kWarningMissileLock: return 0.3f;
    case kWarningJetLock: return 0.2f;
    case kWarningSamLock: return 0.1f;
    default: return 0.0f;
  }
}
