// The carrier in play: every tick it reveals the complexes around it, repairs, steers
// along its buoys, lets its mounts choose and fire, advances its state machine and
// sends its state; every frame it turns and moves, spins its radar, turns its mounts,
// animates the lift, its doors and the boat door, crushes what stands over the moving
// lift, and tilts and settles while it sinks.
#include <algorithm>
#include <cmath>

#include "common/math/math3d.h"
#include "common/math/vector_ops.h"
#include "game/world/ground/ground.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/carriers/carrier.h"
#include "game/world/carriers/carrier_tables.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/effects/water/water_pyros.h"
#include "game/world/game_object.h"
#include "game/world/map/complex_grid.h"
#include "game/world/complexes/station_kinds.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/objects/object_table.h"
#include "interface/map_data.h"
#include "interface/player.h"
#include "interface/vehicle.h"

namespace {

// Speeds change toward their goal at this rate (units per second per second).
constexpr float kSpeedChangeRate = 1.0f;

Vec3 V(const float v[3]) { return {v[0], v[1], v[2]}; }

// Resolves the handle afresh at each use, so cargo that has left the object table, or is not a
// vehicle, comes back as null and the callers skip it.
Vehicle* CargoVehicle(ObjectHandle handle) {
  GameObject* o = ObjectByHandle(handle);
  return o && IsVehicleType(o->type) ? static_cast<Vehicle*>(o) : nullptr;
}

// The participant's PT boat when it is the vehicle being driven.
Vehicle* DrivenBoat(int colour) {
  // The range check also keeps a colour outside the participant slots from indexing the array.
  if (!g_currentGame || colour < 0 || colour >= kMaxParticipants) return nullptr;
  Participant& p = g_currentGame->participants[colour];
  Vehicle* boat = p.vehicles[kCountPtBoat];
  return boat && p.currentVehicle == boat ? boat : nullptr;
}

// Leaves y out, so the sinking depths that SinkFrame stores in the hull corners do not change the
// distances it measures between them.
float HorizontalDistance(const Vec3& a, const Vec3& b) { return std::hypot(b.x - a.x, b.z - a.z); }

}  // namespace

// ---- Tick --------------------------------------------------------------------------------

void Carrier::TickUpdate() {
  const auto& s = CarrierSettings();
  const float seconds = MunitionStepSeconds();
  const std::int32_t now = MunitionNow();

  const float r = RadarCoverRadius();
  // Runs before the sunk test, so a sinking carrier goes on revealing complexes until it leaves
  // play.
  ComplexesMarkSeenAll(Position(), instance.team, 2.0f * r * r);

  if (state == kCarrierSunk) {
    if (s.strength > 100) instance.colour = instance.team = kNoColour;
    ApproachValue(&speed, 0.0f, kSpeedChangeRate, seconds);
    // While sinking, the timer counts up here in the tick, from the 0 set by StateStep; in the
    // other timed states FrameStateStep moves it. sink_time is in seconds and the timer in
    // milliseconds, so 20 means 20000.
    timer += MunitionStepMs();
    if (timer > std::int32_t(s.sink_time) * 1000) {
      RemoveFromPlay();
      return;
    }
    if (g_netGame && IsLocal() && nextSend < now && CarriersSynced()) {
      nextSend = now + 1000;
      WriteState(&g_GameBuffer);
    }
    // A sunk carrier skips repair, steering, mounts and StateStep, so no later state can replace
    // kCarrierSunk here.
    return;
  }

  // The guard keeps repair from reviving a carrier shot down to 0 in the middle of a lift or bay
  // sequence: it must still be at 0 or below when StateStep gets back to idle and sinks it.
  if (strength > 0.0f) strength = std::min(strength + s.repair_rate * seconds, float(s.strength));

  if (buoy) {
    if (Vec3Length(Position() - targetPoint) < s.buoy_distance) {
      // A carrier sailing away follows its chain only through buoys with flag 0x01; at the first
      // one without it, it drops the chain and makes for the far point. Otherwise the next buoy is
      // taken, and a missing one (null from BuoyAt) also leads to the far point.
      if (state == kCarrierSailingAway && !(buoy->flags & 0x01)) {
        buoy = nullptr;
        TargetFarPoint();
      } else {
        RetargetFromBuoy(BuoyAt(buoy->next));
      }
    }
  } else {
    // Without a buoy the carrier coasts to a stop, unless it is sailing away, when it works up to
    // full speed. At 1 unit per second per second, stopping from a speed of 8 takes 8 seconds.
    ApproachValue(&speed, state == kCarrierSailingAway ? s.speed : 0.0f, kSpeedChangeRate, seconds);
  }
  const Vec3 p = Position();
  // The angle runs from +z toward +x, the same convention as atan2(m[6], m[8]) in FrameUpdate: a
  // target straight along +x gives pi/2. FrameUpdate does the actual turning.
  headingTarget = std::atan2(targetPoint.x - p.x, targetPoint.z - p.z);

  // A carrier nobody owns (sailing away) sides with no one: every vehicle is of
  // another team than its "no team", so its mounts would fire at all of them, also at
  // the aircraft on the decks of the carriers it passes (on Sun the carrier of a
  // colour nobody took sails beside its team-mate's carrier until joining closes and
  // would bring down the computer player's helicopter and jet over their own deck).
  if (live && instance.team != kNoColour) {
    // Targets are chosen at intervals of retarget_time, but firing is tried every tick with the
    // targets already held. One handle is passed through all mounts in turn, cannons first, so a
    // mount can see what an earlier one left in it.
    if (now > nextRetarget) {
      ObjectHandle chosen = 0;
      for (CannonMount& m : cannons) m.MountChooseTarget(&chosen, nullptr);
      for (LauncherMount& m : launchers) m.MountChooseTarget(&chosen, nullptr);
      nextRetarget = now + s.retarget_time;
    }
    for (CannonMount& m : cannons) m.MountTryFire();
    for (LauncherMount& m : launchers) m.MountTryFire();
  }

  StateStep();
  if (!activeLink.linked()) return;  // sailed out of sight

  if (g_netGame && IsLocal() && nextSend < now) {
    CarrierManager* m = static_cast<CarrierManager*>(manager);
    // nextSend is left overdue in this branch, so the carrier passes the time check again next
    // tick, now from the head of the list.
    if (m && m->sentInTick && m->sentTime == now) {
      // This tick's message already carries a carrier: go first in the next tick.
      ListNodeUnlink(&managerLink);
      m->active.AddHead(&managerLink);
    } else {
      // Also for a carrier that has just sunk: it is sent again once these 8 s are
      // over, then every second while it sinks.
      nextSend = now + 8000;
      WriteState(&g_GameBuffer);
    }
  }
}

// Callers must detach or stow the cargo first, since the handle is cleared here, and must set any
// follow-up state afterwards, since the state becomes idle. The timer and the lift sound are left
// as they are.
void Carrier::ResetLift() {
  cargo = 0;
  state = kCarrierIdle;
  instance.layout = kCarrierLayoutNormal;
  for (int k = 0; k < kCarrierLiftDoors; ++k) instance.parts[kCarrierPartLiftDoors + k].pos[1] = kCarrierLiftBottomY;
}

void Carrier::StartLiftSound() {
  // A voice that is still held is kept, so a second lift run does not start another over it and
  // lose the pointer.
  if (liftVoice) return;
  Sound* motor = g_worldSettings.sfx.lift_motor;
  if (!motor) return;
  const Vec3 p = Position();
  g_soundManager.SoundVoiceCreateAtPoint(&liftVoice, motor, p.x, p.y, p.z, 1);
}

// Makes the transitions by comparing the timer with the settings; the timer itself is advanced by
// FrameStateStep. Because frames move it and ticks test it, it can run past a limit before the
// state changes, so the tests use inequalities.
void Carrier::StateStep() {
  const auto& s = CarrierSettings();
  auto detachCargo = [this] {
    if (Vehicle* v = CargoVehicle(cargo)) v->Detach();
  };
  auto stowCargo = [this] {
    if (Vehicle* v = CargoVehicle(cargo)) v->RemoveAndForget();
  };
  // The distance is measured to the stern point in world space. Opening needs the boat strictly
  // inside the radius while staying open also accepts the boundary, so a boat exactly on it leaves
  // the bay as it is.
  auto boatNear = [this, &s](bool boundaryCounts) {
    Vehicle* boat = DrivenBoat(instance.colour);
    if (!boat) return false;
    const Vec3 stern = Vec3Transform(V(s.boat_open_loc), Matrix());
    const float d = Vec3Length(boat->GetMatrix()->Translation() - stern);
    return boundaryCounts ? d <= s.boat_open_radius : d < s.boat_open_radius;
  };

  switch (state) {
    case kCarrierIdle:
      instance.parts[kCarrierPartLift].pos[1] = kCarrierLiftTopY;
      // Sinking starts from idle alone, so a lift or bay sequence under way finishes first, even
      // with no strength left.
      if (strength <= 0.0f) {
        timer = 0;
        state = kCarrierSunk;
        // Makes the send check at the end of this same tick overdue, so the sinking is reported at
        // once.
        nextSend = 0;
        ObjectEffectStringsBind(this, "objfxstr_carrier");
        const Vec3 p = Position();
        SpawnWaterPyro({p.x, 0.0f, p.z}, s.whirlpool_radius, s.whirlpool_rate, s.whirlpool_duration, this);
        return;
      }
      if (boatNear(false)) state = kCarrierBayOpenRequested;
      // The lift sound ends on the first idle tick after the lift has finished; clearing the
      // pointer lets StartLiftSound start a new one.
      if (liftVoice) g_soundManager.SoundVoiceRelease(liftVoice);
      liftVoice = nullptr;
      return;
    case kCarrierLaunchRequested:
      timer = 0;
      state = kCarrierLiftRising;
      StartLiftSound();
      return;
    case kCarrierLiftRising:
      // The rise counts up from 0 and ends above lift_time; the descent below starts at lift_time
      // and ends under 0. With a lift_time of 4000, both 0 and 4000 still belong to the travel.
      if (timer > s.lift_time) {
        detachCargo();
        ResetLift();
      }
      return;
    case kCarrierLandingRequested:
      timer = s.lift_time;
      state = kCarrierLiftLowering;
      StartLiftSound();
      return;
    case kCarrierLiftLowering:
      if (timer < 0) {
        stowCargo();
        ResetLift();
      }
      return;
    case kCarrierReleaseRequested:
      timer = 0;
      state = kCarrierReleaseDoorOpening;
      instance.layout = kCarrierLayoutBay;
      instance.parts[kCarrierPartBay].model = std::uint32_t(s.model_boatramp);
      return;
    case kCarrierReleaseDoorOpening:
    case kCarrierBayOpening:
      if (timer > s.door_time) {
        // Both openings share this step, and the current state decides what follows: a waiting bay
        // for a returning boat, the slide out for a departing one.
        state = state == kCarrierBayOpening ? kCarrierBayWaiting : kCarrierReleasing;
        timer = 0;
      }
      return;
    case kCarrierReleasing:
      if (timer > s.release_time) {
        detachCargo();
        ResetLift();
        // Must come after ResetLift, which has just set idle. The cargo is 0 from here on, so the
        // door closes without touching the released boat.
        state = kCarrierReleaseDoorClosing;
        timer = s.door_time;
      }
      return;
    case kCarrierReleaseDoorClosing:
    case kCarrierBayClosing:
      if (timer <= 0) {
        // Acts only when a boat was drawn in, since that path keeps its cargo handle until now.
        // After a release or an abandoned wait the cargo is already 0 and nothing is stowed.
        stowCargo();
        ResetLift();
      }
      return;
    case kCarrierBayOpenRequested:
      timer = 0;
      state = kCarrierBayOpening;
      instance.layout = kCarrierLayoutBay;
      instance.parts[kCarrierPartBay].model = std::uint32_t(s.model_boatbay);
      return;
    case kCarrierBayWaiting:
      // Losing all strength also ends the wait, which brings the carrier back to idle, where it
      // can sink.
      if (strength > 0.0f && boatNear(true)) return;
      detachCargo();
      ResetLift();
      state = kCarrierBayClosing;
      timer = s.door_time;
      return;
    case kCarrierBoatTying:
      // The timer is a flag here, not a clock: FrameStateStep leaves it alone in this state and
      // CarrierBoatPose sets it to 1 when the boat is in place. A boat that no longer exists also
      // moves the state on, so the carrier cannot hang here.
      if (!ObjectByHandle(cargo) || timer != 0) {
        state = kCarrierBoatDrawingIn;
        timer = s.retrieve_time;
      }
      return;
    case kCarrierBoatDrawingIn:
      if (timer <= 0) {
        state = kCarrierBayClosing;
        timer = s.door_time;
      }
      return;
    case kCarrierSailingAway: {
      float d = 0.0f;
      // With no team given, any vehicle counts as an enemy, so the carrier leaves play once none
      // is nearer than the fog distance. TickUpdate then sees the unlinked carrier and stops
      // before sending.
      if (!FindNearestEnemyToPoint(kNoColour, Position(), &d) || d >= g_worldSettings.world.fog_far) RemoveFromPlay();
      return;
    }
    default: return;
  }
}

// ---- Frame -------------------------------------------------------------------------------

void Carrier::FrameUpdate() {
  const float seconds = MunitionStepSeconds();
  if (state == kCarrierSunk) {
    SinkFrame(seconds);
    return;
  }
  const auto& s = CarrierSettings();
  Mat34& m = Matrix();
  // A stopped carrier does not turn either. The heading is changed before the move, so the step
  // follows the new forward row.
  if (speed != 0.0f) {
    float yaw = std::atan2(m[6], m[8]);
    AngleApproach(&yaw, headingTarget, s.turn_speed, seconds);
    SetHullHeading(yaw);
    m.SetTranslation(m.Translation() + m.Row(2) * (speed * seconds));
  }
  // The dish rotation is copied from the manager, so the radars of its carriers turn in step.
  if (const CarrierManager* owner = static_cast<const CarrierManager*>(manager))
    for (int i = 0; i < 9; ++i) instance.parts[kCarrierPartRadar].rot[i] = owner->radarRotation[i];
  if (live) {
    for (CannonMount& c : cannons) c.MountTrack();
    for (LauncherMount& l : launchers) l.MountTrack();
  }
  FrameStateStep(seconds, MunitionStepMs());
}

void Carrier::FrameStateStep(float, std::int32_t stepMs) {
  const auto& s = CarrierSettings();
  const float doorTime = float(s.door_time);
  // Opening counts the timer up and closing counts it down, so one formula serves both: 500 of
  // 2000 ms is a quarter open. A door time of 0 gives fully open instead of a division by zero.
  auto doorAt = [&](std::int32_t t) { SetBoatDoor(doorTime > 0.0f ? float(t) / doorTime : 1.0f); };
  switch (state) {
    case kCarrierLiftRising:
      timer += stepMs;
      LiftPose();
      break;
    case kCarrierLiftLowering:
      timer -= stepMs;
      LiftPose();
      break;
    case kCarrierReleaseDoorOpening:
    case kCarrierBayOpening:
      timer += stepMs;
      doorAt(timer);
      break;
    case kCarrierReleasing:
    case kCarrierBayWaiting:
      timer += stepMs;
      SetBoatDoor(1.0f);
      break;
    case kCarrierReleaseDoorClosing:
    case kCarrierBayClosing:
      timer -= stepMs;
      doorAt(timer);
      break;
    case kCarrierBoatTying: SetBoatDoor(1.0f); break;
    case kCarrierBoatDrawingIn:
      timer -= stepMs;
      SetBoatDoor(1.0f);
      break;
    default: break;
  }
}

void Carrier::SetBoatDoor(float f) {
  Vec3 at = kCarrierBoatDoorClosed;
  // Fractions outside 0 to 1 are held at the end positions, which matters because the timer can
  // overshoot the door time or drop below 0 before the next tick.
  if (f >= 1.0f) {
    at = kCarrierBoatDoorOpen;
  } else if (f > 0.0f) {
    at = kCarrierBoatDoorClosed + (kCarrierBoatDoorOpen - kCarrierBoatDoorClosed) * f;
  }
  ModelPart& door = instance.parts[kCarrierPartBoatDoor];
  door.pos[0] = at.x;
  door.pos[1] = at.y;
  door.pos[2] = at.z;
}

void Carrier::LiftPose() {
  const auto& s = CarrierSettings();
  ModelPart& lift = instance.parts[kCarrierPartLift];
  // Outside the travel the lift stands at the top, the doors at their base offsets.
  const bool moving = timer >= 0 && timer <= s.lift_time;
  // A lift_time of 0 with the timer at 0 counts as the full travel, avoiding the division.
  const float f = !moving ? 0.0f : s.lift_time > 0 ? float(timer) / float(s.lift_time) : 1.0f;
  if (moving) LiftCrush();
  instance.layout = moving ? kCarrierLayoutLift : kCarrierLayoutNormal;
  // Halfway through, f is 0.5 and the lift stands at 15.97 * 0.5 - 5.87 = 2.115; at f = 1 it
  // reaches 10.1, the resting height, so it does not jump when the rise ends.
  lift.pos[1] = moving ? kCarrierLiftTravel * f + kCarrierLiftBottomY : kCarrierLiftTopY;
  for (int k = 0; k < kCarrierLiftDoors; ++k) {
    const Vec3 at = kCarrierDoorTable[k].base + kCarrierDoorTable[k].opening * f;
    ModelPart& door = instance.parts[kCarrierPartLiftDoors + k];
    door.pos[0] = at.x;
    door.pos[1] = at.y;
    door.pos[2] = at.z;
  }
}

void Carrier::LiftCrush() {
  const auto& s = CarrierSettings();
  const float h = s.kill_box_width * 0.5f;
  Mat34 frame = Matrix();
  // The frame keeps the hull's rotation and moves only the origin, so the kill box turns with the
  // carrier.
  frame.SetTranslation(Vec3Transform(kCarrierCrushPoint, Matrix()));
  const ModelBox box{{-h, 0.0f, -h}, {h, s.kill_height, h}};
  // A stale cargo handle becomes 0 and exempts nobody; a live one spares the aircraft riding the
  // lift from its own crush box.
  const ObjectHandle passenger = ObjectByHandle(cargo) ? cargo : 0;

  // Tests the ground square alone and ignores height: a kill_box_width of 20 catches local x and z
  // strictly between -10 and 10. Mines and men use it, while vehicles and wrecks are tested with
  // the box, which also has a height.
  auto inSquare = [&](GameObject* o) {
    const Mat34* om = o->GetMatrix();
    if (!om) return false;
    Vec3 local;
    FrameWorldToLocal(frame, &local, om->Translation());
    return -h < local.x && local.x < h && -h < local.z && local.z < h;
  };
  // Each walk takes the successor before acting: an object taken out of play moves
  // to its manager's idle list.
  auto walk = [](ObjectManager* m, auto&& act) {
    if (!m) return;
    for (GameObject* o = m->ManagerFirstObject(); o;) {
      GameObject* next = m->ManagerNextObject(o);
      act(o);
      o = next;
    }
  };
  walk(g_mineManager, [&](GameObject* o) {
    if (inSquare(o)) o->RemoveFromPlay();
  });
  walk(g_manManager, [&](GameObject* o) {
    if (inSquare(o)) o->TakeDamage(g_worldSettings.obj_mine.damage, 0, nullptr);
  });
  walk(g_vehicleRoster, [&](GameObject* o) {
    if (!IsVehicleType(o->type) || (passenger && o->handle == passenger)) return;
    if (!SegmentHitsObjectParts(frame, &box, o, nullptr, Vec3{})) return;
    auto* v = static_cast<Vehicle*>(o);
    const Participant* owner = v->OwnerParticipant();
    // A vehicle without an owner is still crushed; one whose owner is in god mode is spared.
    if (owner && owner->godMode) return;
    v->Explode();
    v->OnDestroyed();
  });
  walk(g_wreckManager, [&](GameObject* o) {
    if (SegmentHitsObjectParts(frame, &box, o, nullptr, Vec3{}))
      o->TakeDamage(int(g_worldSettings.obj_asv.hulk_strength), 0, nullptr);
  });
}

// Treats the front, back and side corners as three points sinking at their own rates, and derives
// pitch, roll and height from them.
void Carrier::SinkFrame(float seconds) {
  const auto& s = CarrierSettings();
  Mat34& m = Matrix();
  m.SetTranslation(m.Translation() + m.Row(2) * (speed * seconds));
  sinkDepth[0] -= s.front_sink_speed * seconds;
  sinkDepth[1] -= s.back_sink_speed * seconds;
  sinkDepth[2] -= s.side_sink_speed * seconds;
  // The corners are shared by all carriers, so their y values are overwritten from this carrier's
  // own depths before each use and must not be relied on between calls.
  CarrierHullCorners& c = g_carrierHullCorners;
  c.front.y = sinkDepth[0];
  c.back.y = sinkDepth[1];
  c.side.y = sinkDepth[2];
  const float heading = std::atan2(m[6], m[8]);
  // The tilt is the depth difference over the horizontal distance: a side corner 2 lower than the
  // back one and 20 away gives -atan2(-2, 20), about 0.1 radians of roll.
  const float roll = -std::atan2(c.side.y - c.back.y, HorizontalDistance(c.back, c.side));
  const float pitch = -std::atan2(c.front.y - c.back.y, HorizontalDistance(c.back, c.front));
  // The heading and position are read before MatrixFromAngles rebuilds the matrix, then the
  // position is put back.
  const Vec3 t = m.Translation();
  MatrixFromAngles(&m, pitch, heading, roll);
  // The height is set from the mean of the three depths, not accumulated: depths of -3, -6 and -9
  // put the carrier 6 below its BottomOffset.
  m.SetTranslation({t.x, BottomOffset() + (c.front.y + c.back.y + c.side.y) * 0.33333334f, t.z});
}
