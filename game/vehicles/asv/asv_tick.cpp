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
  TrackedTreadStep(this, treadOffset, &h.parts[kAsvBody].model, dt, K().tread_speed, K().tread_blur,
                   K().tread_length, TreadBlurRule::kLeftTread);

  AnimateLauncher(dt);
  MoveBodyOverFrame(dt);
}

void Asv::DyingStep() {
  TrackedDyingStep(this, K().watch_dead_time, instance.head.parts[kAsvBody], K().hulk_strength,
                   [](GroundVehicle* v) { static_cast<Asv*>(v)->WreckLook(); });
}
