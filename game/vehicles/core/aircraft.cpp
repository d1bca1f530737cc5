#include "game/vehicles/core/aircraft.h"

#include "game/core/data/db_schema.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/player_roster.h"
#include "game/vehicles/core/vehicle_base.h"
#include "interface/player.h"

namespace {

void ReleaseWarning(Sound** voice) {
  if (!*voice) return;
  if (SoundManager* sm = SoundManager::Current()) sm->SoundVoiceRelease(*voice);
  *voice = nullptr;
}

}  // namespace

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
  Sound* const sounds[3] = {g_worldSettings.sfx.lockon_missile, g_worldSettings.sfx.lockon_jet,
                            g_worldSettings.sfx.lockon_sam};
  Sound* sound = level < kWarningNone ? sounds[level] : nullptr;
  if (warningVoice && warningVoice->SoundIsPlaying() && level != warningLevel) ReleaseWarning(&warningVoice);
  warningLevel = level;
  const Player* controller = participant ? participant->player : nullptr;
  if (sound && controller && controller->IsHuman() && !warningVoice)
    if (SoundManager* sm = SoundManager::Current()) {
      Sound* voice = nullptr;
      if (Succeeded(sm->SoundVoiceCreate(&voice, sound, 1))) warningVoice = voice;
    }
}

Vehicle* Aircraft::Activate() {
  const ModelInstance* instance = GetInstance();
  RosterClearFlags(instance ? instance->colour : VehicleColour(this), kRosterFlagsClearedByAircraft);
  return Vehicle::Activate();
}

float Aircraft::GaugeValue(int kind) {
  if (kind != 17) return Vehicle::GaugeValue(kind);
  switch (AircraftThreatLevel(*this)) {
    case kWarningMissileLock: return 0.3f;
    case kWarningJetLock: return 0.2f;
    case kWarningSamLock: return 0.1f;
    default: return 0.0f;
  }
}
