// The ASV's life from tick to tick and frame to frame: the order of its tick, the
// frame update that moves the body between ticks and animates the tracks and the
// launcher, and the dying sequence that burns the ASV out and leaves a wreck.
#include <cmath>
#include <cstdint>

#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/players/players.h"
#include "game/vehicles/asv/asv.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/physics/tracked_dying.h"
#include "game/world/bases/bunker.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "game/world/game_object.h"
#include "game/world/map/complex_grid.h"
#include "game/world/objects/object_table.h"
#include "game/world/objects/trigger_zones.h"
#include "interface/player.h"

namespace {

using namespace asv_settings;


// The tread offset's frame: its whole part, masked; 0 for an offset that is not a
// number. Offsets are kept small enough to truncate (see WrapOffset).
int TreadFrame(float offset, int mask) {
  if (!(offset == offset)) return 0;
  return int(offset) & mask;
}

// A tread offset kept below 2^16 in size by whole turns of 256 frames, which leave the
// low eight bits of its frame number as they were.
float WrapOffset(float offset) {
  if (!(std::fabs(offset) < 65536.0f)) return offset == offset ? std::fmod(offset, 256.0f) : 0.0f;
  return offset;
}

}  // namespace

void Asv::WreckLook() {
  SelectBodyPart(kAsvWreckPart);
  box = ModelBoxOf(ModelHandle(std::uint32_t(K().model_body) | (kAsvWreckPart << 16)));
  bodyBox = box;
  instance.head.layout = kAsvWreckLayout;
}

void Asv::TickUpdate() {
  const WorldSettings& ws = g_worldSettings;
  const float dt = ws.stepSeconds;
  const std::int32_t now = Now();
  Participant* p = participant;
  const ParticipantInput input = p ? p->input : ParticipantInput{};

  if (engineVoice) engineVoice->SoundSetPitch(engineRpm);
  ComplexesMarkSeen(bodyMatrix->Translation(), instance.head.team, VehicleRosterSightRadiusSq());
  // A network game launches the missile of the last tick now, after its record went.
  if (g_netGame) CarryOutPendingLaunch();

  if (!ObjectByHandle(sitsOn)) {
    if (!ReturnToBunker()) {
      if (state < 10) {
        GroundDriveStep(input.throttle, input.x);
        if (contactFraction > 0.5f)
          ApproachValue(&yawRate, driveParams->turn_max * input.x, driveParams->turn_accel, dt);
        TrackPhysicsStep(this);
        const bool freeFuel = (p && p->godMode) || (g_currentGame && g_currentGame->unlimitedFuel);
        if (IsLocal() && !freeFuel) {
          fuel -= FuelUseDrive(&g_asvClass.fuelRate, input.throttle);
          if (fuel < 0.0f) {
            outOfFuel = 1;
            selfDestroyed = 1;
            TakeDamage(hitPoints + 1, 0, nullptr);
          }
        }
      }
      if (state < 10 && hitPoints <= 0 && deathTime < 0) {
        deathTime = now;
        state = prevHitPoints - hitPoints <= K().major_explosion_points ? 20 : 30;
      } else {
        prevHitPoints = hitPoints;
      }
      if (state >= 10) DyingStep();
      if (deathTime < 0) WeaponsStep();
    }
    // The ASV may have left play in its dying step.
    if (activeLink.linked())
      TriggerZonesTest(bodyMatrix->Translation(), instance.head.radius, this,
                       std::fabs(speed) < 0.1f ? 0x65 : 0x55);
  }
  if (!g_netGame) CarryOutPendingLaunch();
}

void Asv::FrameUpdate() {
  const float dt = g_worldSettings.stepSeconds;
  ModelInstanceOf<2>& h = instance.head;
  if (RideLift(BottomOffset(), h.layout, g_asvClass.liftLayout, g_asvClass.layout)) return;
  TakeDueImpulse(std::int32_t(g_worldSettings.stepMs));

  // The treads: each runs at the ground speed of its side. The blur bit follows the
  // left tread's rate and marks both halves.
  const float w = (body.contactPoints[5].x - body.contactPoints[0].x) * yawRate;
  const float rates[2] = {(-spin - w) * K().tread_speed, (w - spin) * K().tread_speed};
  const int blur = rates[0] > K().tread_blur || rates[0] < -K().tread_blur ? 8 : 0;
  int frames[2];
  for (int i = 0; i < 2; ++i) {
    treadOffset[i] = WrapOffset(treadOffset[i] + rates[i] * dt);
    frames[i] = (TreadFrame(treadOffset[i], K().tread_length) | blur) & 0xF;
  }
  std::uint32_t& word = h.parts[kAsvBody].model;
  word = (word & 0x00FFFFFFu) | (std::uint32_t(frames[0] * 16 + frames[1]) << 24);

  AnimateLauncher(dt);
  bodyMatrix->SetTranslation(bodyMatrix->Translation() + velocity * dt);
  TurnRowsAboutUp(bodyMatrix, yawRate * dt);
  RotateRowsYZ(bodyMatrix, pitchRate * dt);
  RotateRowsXY(bodyMatrix, rollRate * dt);
}

void Asv::DyingStep() {
  const std::int32_t now = Now();
  const std::int32_t watch = K().watch_dead_time;
  const std::int32_t T = deathTime - now + watch;
  if (Joystick* device = VehicleInputDevice(this)) JoystickStartRumble(device, 0);

  const Mat34& m = *bodyMatrix;
  const Vec3 X = m.Row(0), Y = m.Row(1), Z = m.Row(2), P = m.Translation();
  // The fire and smoke at the front that both sets share.
  const auto front = [&] {
    SpawnPyroAt(P + 1.2f * Z + Y, 1.15f, T, this);
    SpawnGlowPyro(P + 1.2f * Z, 1.0f, T + 4000, this);
  };
  // Set A: a crash and a major explosion, with a second fire and a piece thrown off.
  const auto setA = [&] {
    front();
    SpawnPyroAt(P + 0.2f * X + 1.2f * Y - Z, 0.8f, T, this);
    SpawnGlowPyro(P + 0.2f * (X + Y) - Z, 0.6f, T + 2000, this);
    const Vec3 d = 1.3f * (Y - 0.8f * X) + velocity;
    SpawnDebrisPyro(P, Vec3Normalize(d), 1.0f, Vec3Length(d), 11);
  };
  switch (state) {
    case 10:
      setA();
      state = 11;
      break;
    case 20:
      front();
      SpawnGlowPyro(P + 0.2f * (X + Y) - Z, 0.8f, T + 2000, this);
      state = 21;
      break;
    case 30:
      BlowApart(this);
      WreckLook();
      setA();
      state = 31;
      break;
    default:
      // The burning vehicle rolls out.
      TrackedRollOutStep(this);
      break;
  }
  TrackedDyingEnd(this, now, watch, instance.head.parts[kAsvBody], K().hulk_strength, [this] {
    BlowApart(this);
    WreckLook();
  });
}
