#include "game/players/session/world_state_hash.h"

#include "common/math/random.h"
#include "common/terrain.h"
#include "common/world_hash.h"
#include "game/players/computer/air/air_flight.h"
#include "game/players/computer/air/jet_flight.h"
#include "game/players/computer/movement/movement.h"
#include "game/players/session/game_session.h"
#include "game/players/session/session.h"
#include "game/vehicles/asv/asv.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "game/vehicles/heli/heli.h"
#include "game/vehicles/jet/jet.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/vehicles/physics/wheel_set.h"
#include "game/vehicles/ptboat/ptboat.h"
#include "game/vehicles/jeep/jeep.h"
#include "game/vehicles/tank/tank.h"
#include "game/world/bases/bunker.h"
#include "game/net/player_roster.h"
#include "game/world/bases/flag.h"
#include "game/world/bases/flag_tower.h"
#include "game/world/bases/men.h"
#include "game/world/carriers/carrier.h"
#include "game/world/defences/defences.h"
#include "game/world/defences/submarine.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/complexes/gate_kind.h"
#include "game/world/objects/trigger_zones.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects.h"
#include "game/world/objects/hulk.h"
#include "interface/complex_head.h"
#include "interface/map_data.h"
#include "interface/vehicle.h"

namespace {

// A complex by its place in the bound map's table (-1 for none), so that the hash does
// not depend on where the table lies in memory.
std::int32_t ComplexNumber(const Complex* complex) {
  const MapData* map = TerrainBoundMap();
  if (!complex || !map || !map->complexes || complex < map->complexes || complex >= map->complexes + map->complexCount)
    return -1;
  return std::int32_t(complex - map->complexes);
}

// What the contact and collision passes of a ground vehicle keep.
void HashContactState(WorldHash& h, const GroundContactState& t) {
  h.I32(t.lateralSliding);
  h.I32(t.longitudinalSliding);
  h.U32(t.lastGround.kind);
  h.I32(t.lastGround.part);
  h.I32(ComplexNumber(t.lastGround.complex));
  h.I32(ComplexNumber(t.hitComplex));
  h.I32(t.hitBuilding);
  h.I32(ComplexNumber(t.prevHitComplex));
  h.U32(t.prevHitObject ? t.prevHitObject->handle : 0);
  h.I32(t.pushingOut);
}

// The tracked vehicles' physics state (the geometry set up at construction aside).
void HashTrackedBody(WorldHash& h, const TrackedBody& t) {
  for (float f : t.contactHeights) h.F32(f);
  HashContactState(h, t);
}

// The jeep's wheel physics state (the wheel parts, box and width set up at construction
// aside; the parts' poses are in the instance).
void HashWheelSet(WorldHash& h, const WheelSet& w) {
  for (int i = 0; i < kWheels; ++i) {
    h.F32(w.contactHeights[i]);
    h.F32(w.depths[i]);
    h.F32(w.compression[i]);
    h.F32(w.springSpeed[i]);
  }
  h.I32(w.floating);
  h.F32(w.scale);
  HashContactState(h, w);
}


// The computer player: its brain's queue, cells, lists and input, its strategy's
// mode, order and clocks, and the run's clocks and switches (the jet step's among them).
void HashComputerPlayer(WorldHash& h) {
  for (const CpClock* c : {&g_cpRun.rearm, &g_cpRun.reevaluate, &g_cpRun.discoverTowers, &g_cpRun.pruneTowers,
                           &g_cpRun.targetScan}) {
    h.U32(c->start);
    h.U8(c->started);
  }
  h.U8(g_cpRun.firstTick);
  h.U8(g_cpRun.noJeepForFlagRun);
  const MovementRunState& mv = g_moveRun;
  for (const CpClock* c : {&mv.trackedScan, &mv.jeepScan, &mv.engageCheck}) {
    h.U32(c->start);
    h.U8(c->started);
  }
  for (std::uint32_t t : {mv.trackedBlockedSince, mv.jeepRepathTime, mv.jeepBlockedSince, mv.evadeStart}) h.U32(t);
  for (std::uint8_t v : {mv.trackedBlocked, mv.jeepBlocked, mv.asvFireToggle}) h.U8(v);
  h.F32(mv.evadeDirection);
  h.U32(g_jetFlight.missile.start);
  h.U8(g_jetFlight.missile.started);
  h.U32(g_jetFlight.surfaceMissiles);
  for (const CpClock* c : {&g_heliFlight.hover, &g_heliFlight.bob}) {
    h.U32(c->start);
    h.U8(c->started);
  }
  h.U32(g_heliFlight.bobCount);
  const ComputerPlayer* cp = g_computerPlayer;
  if (!cp) return;
  const Brain& b = cp->brain;
  for (const BrainEventNode* e = b.events.head; e; e = e->next) h.I32(e->code);
  h.I32(b.events.count);
  for (std::int32_t v : {b.targetCellX, b.targetCellZ, b.altCellX, b.altCellZ, cp->landRequest, cp->attackCondition,
                         cp->pathFailures})
    h.I32(v);
  h.U32(b.launchWaitStart);
  h.U32(b.input.fireBits);
  for (float f : {b.input.x, b.input.y, b.input.throttle, b.input.rudder, b.arrivalRadius}) h.F32(f);
  for (const PathNode* n = b.gridPathHead; n; n = n->next) {
    h.U8(n->x);
    h.U8(n->y);
    h.U8(n == b.gridPath);
  }
  for (const PathPoint* list : {b.localPathHead, b.approachPathHead})
    for (const PathPoint* n = list; n; n = n->next) {
      h.F32(n->x);
      h.F32(n->z);
    }
  h.I32(b.pathfinder.open.Limit());
  h.U8(b.pathfinder.jeepWaterFallback);
  h.U8(b.groundRouteFailed);
  const StrategyState& s = cp->strategy;
  for (std::uint32_t t : {s.attackStart, s.stuckCheckTime, s.flightClock, s.pursuitUntil}) h.U32(t);
  for (const Vec3* v : {&s.stuckCheckPos, &s.flightPos}) {
    h.F32(v->x);
    h.F32(v->y);
    h.F32(v->z);
  }
  for (std::int32_t v : {s.chosenKind, s.order, s.mode}) h.I32(v);
  h.F32(s.desiredAltitude);
  for (std::uint8_t v : {s.busy, s.raidDone, s.dockingStarted, s.evade, s.repathBehind, s.rechooseVehicle,
                         s.pursuitLocked, s.dropFlag, s.targetIsSurface, s.missileIncoming})
    h.U8(v);
  h.U32(s.targetVehicle ? s.targetVehicle->handle : 0);
  for (const Flag* f : {s.enemyFlag, s.ownFlag}) h.I32(f ? f->Team() : -1);
  for (const AttackPoint* list : {s.attackPoints, s.knownTowers, s.turretList})
    for (const AttackPoint* n = list; n; n = n->next) {
      h.F32(n->x);
      h.F32(n->y);
      h.F32(n->z);
      h.I32(ComplexNumber(n->complex));
      h.U32(n->handle);
      h.U8(n->flag);
    }
  for (const PathPoint* n = s.raidRoute; n; n = n->next) {
    h.F32(n->x);
    h.F32(n->z);
    h.U8(n == s.raidPoint);
  }
  h.Bytes(s.capturedTeams, sizeof s.capturedTeams);
}

}  // namespace

std::uint64_t WorldStateHash(const GameSession& game) {
  WorldHash h;
  h.U32(game.tickNumber);
  for (ListNode* n = g_activeObjectList.first(); n->next; n = n->next) {
    GameObject* o = n->Owner<GameObject>();
    h.U32(o->type);
    h.U32(o->handle);
    h.U8(o->mayBeAttacked);
    if (const Mat34* m = o->GetMatrix()) h.Bytes(m, sizeof *m);
    if (o->type >= kObjectHeli && o->type <= kObjectAsv) {
      auto* v = static_cast<Vehicle*>(o);
      h.F32(v->velocity.x);
      h.F32(v->velocity.y);
      h.F32(v->velocity.z);
      h.U32(std::uint32_t(std::uint16_t(v->hitPoints)));
      h.U32(std::uint32_t(std::uint16_t(v->prevHitPoints)));
      h.F32(v->speed);
      h.F32(v->fuel);
      h.I32(v->deathTime);
      h.U32(v->sitsOn);
      h.U32(v->targetHandle);
      h.U8(v->missileLocks);
      h.U8(v->jetLocks);
      h.U8(v->samLocks);
      h.U8(v->outOfFuel);
      h.U8(v->bunkerBits);
      h.U8(v->selfDestroyed);
      if (const GroundVehicle* g = AsGroundVehicle(v)) {
        for (const Vec3* w : {&g->delayedImpulse, &g->trueVelocity, &g->forceAccel, &g->velocityKick,
                              &g->contactAccel, &g->groundNormal}) {
          h.F32(w->x);
          h.F32(w->y);
          h.F32(w->z);
        }
        h.I32(g->impulseDelay);
        for (float f : {g->dragFactor, g->wheelDiameter, g->wheelOffset, g->yawRate, g->pitchRate, g->rollRate,
                        g->engineRpm, g->turnSlip, g->grip, g->steerRate, g->steerAccel, g->spin, g->spinAccel,
                        g->contactFraction, g->wetFraction})
          h.F32(f);
        if (const TrackedBody* t = g->tracks) HashTrackedBody(h, *t);
        if (const WheelSet* w = g->wheels) HashWheelSet(h, *w);
      }
    }
    MunitionStateHash(h, o);
    // The tank's gun, shots, tracks, dying step and received record.
    TankStateHash(h, o);
    // The ASV's launcher, rockets, mines, tracks, dying step and received record.
    AsvStateHash(h, o);
    // The helicopter's rotors, rates, flare, weapons, take-off and received record.
    HeliStateHash(h, o);
    // The jet's rates, flight state, weapons, lock, bomb and received record.
    JetStateHash(h, o);
    // The PT boat's bob, gun, weapons, SAM launcher and received record.
    PtBoatStateHash(h, o);
    // The jeep's gun, wheels, springs, engine start, flag and received record.
    JeepStateHash(h, o);
    // Wrecks: what they have left to take and how they move.
    if (o->manager == &g_hulks) {
      auto* w = static_cast<Hulk*>(o);
      h.I32(w->strength);
      h.I32(w->nextCheck);
      h.I32(w->mode);
      for (const Vec3* v : {&w->velocity, &w->rates}) {
        h.F32(v->x);
        h.F32(v->y);
        h.F32(v->z);
      }
    }
    if (o->manager == &g_men) {
      auto* m = static_cast<Man*>(o);
      h.U32(m->instance.parts[0].model);
      h.I32(m->thinkCountdown);
      h.I32(m->farTimer);
      h.F32(m->runDistance);
      h.F32(m->speed);
      h.F32(m->verticalSpeed);
      h.F32(m->turnOffset);
    }
  }
  // The submarine, which hunts while it is not in play.
  SubmarineStateHash(h);
  for (const Participant& p : game.participants) {
    h.U32(p.input.fireBits);
    h.F32(p.input.x);
    h.F32(p.input.y);
    h.F32(p.input.throttle);
    h.F32(p.input.rudder);
    h.I32(p.inputExpiry);
    h.Bytes(p.vehiclesLeft, sizeof p.vehiclesLeft);
    h.U8(p.bombs);
    h.U8(p.mines);
    h.U8(p.torpedoes);
    h.U32(p.flags);
    h.U32(p.currentVehicle ? p.currentVehicle->handle : 0);
    h.I32(p.countsChangeTime);
    h.U8(p.team);
    h.U8(p.memberByte);
    h.U8(p.colourEntry);
    h.U8(p.launchRequest);
    h.I32(p.chosenKind);
  }
  h.U8(game.info.mode);
  h.U8(game.info.flagsToWin);
  // The teams' captured flags and each colour's capture count.
  for (ListNode* n = game.teams.first(); n->next; n = n->next) {
    const TeamList* t = n->Owner<TeamList>();
    h.U8(t->team);
    h.U8(t->capturedCount);
    h.Bytes(t->captured, sizeof t->captured);
  }
  for (const RosterRecord& r : g_playerRoster) h.U8(r.captures);
  h.I32(game.joinClosedTime);
  h.I32(game.nextRemoveTime);
  h.U32(game.absentColours);
  h.U32(game.removeCursor);
  h.I32(game.endState);
  h.Bytes(g_scoreTable, sizeof g_scoreTable);
  if (const MapData* map = TerrainBoundMap(); map && map->buildings)
    for (int i = 0; i < map->buildingCount; ++i) {
      h.U8(map->buildings[i].state);
      h.U8(map->buildings[i].hitPoints);
      h.U32(map->buildings[i].model);
    }
  // The running effect strings: who they play on, where they stand and when they wake.
  for (ListNode* n = g_effectRunList.first(); n->next; n = n->next) {
    const BuildingEffectRun* r = n->Owner<BuildingEffectRun>();
    h.U8(r->kind);
    h.U8(r->building);
    h.U8(r->damageNumber);
    h.U8(r->changed);
    h.U8(r->cursor.mode);
    h.I32(r->wakeTime);
    h.U32(r->handle);
    h.U8(r->follower != nullptr);
    h.U8(r->held != nullptr);
  }
  // The complexes' placement and state (walls fall, bridges rise, teams and seen marks).
  if (const MapData* map = TerrainBoundMap(); map && map->complexes)
    for (int i = 0; i < map->complexCount; ++i) {
      const Complex& c = map->complexes[i];
      h.U32(c.object.position.word);
      h.U8(c.object.team);
      h.U8(c.flags);
      h.U32(c.seen);
    }
  // The bunkers (never in the list of objects in play): their lifts and signals.
  for (GameObject* o = g_bunkers.ManagerFirstObject(); o; o = g_bunkers.ManagerNextObject(o)) {
    auto* b = static_cast<Bunker*>(o);
    h.U8(b->awake);
    h.F32(b->lift);
    h.U32(b->liftVehicle);
    h.U8(b->liftState);
    h.I32(b->signalCountdown);
    h.U8(b->wakeFlag);
    h.U32(b->signalBuilding ? b->signalBuilding->model : 0);
  }
  // Stations and gates: pad timers, the mines each ammunition pad gave, and the gate
  // movers (outside the objects in play: their drawable record is the gate).
  if (const MapData* map = TerrainBoundMap(); map && map->complexes)
    for (int i = 0; i < map->complexCount; ++i) {
      const Complex& c = map->complexes[i];
      if (!c.kind || c.kind->KindId() < kKindFuel) continue;
      h.I32(c.timer);
      if (const TriggerZone* zone = static_cast<const TriggerZone*>(c.zone)) h.U8(zone->counter);
    }
  for (ListNode* n = g_gateMovers.active.first(); n->next; n = n->next) {
    const GateMover* m = n->Owner<GateMover>();
    h.U32(m->handle);
    h.I32(ComplexNumber(m->gate));
    h.I32(m->closeTime);
    h.F32(m->opening);
  }
  // The flags (in play or hidden), their carrying and timers, and the hiding towers.
  for (int i = 0; i < g_flags.count; ++i)
    if (const Flag* f = FlagOfTeam(i)) {
      h.U8(f->awake);
      h.U8(f->state);
      h.U32(f->instance.parts[0].model);
      h.Bytes(f->instance.parts[0].rot, sizeof f->instance.parts[0].rot + sizeof f->instance.parts[0].pos);
      for (float v : {f->lastDry.x, f->lastDry.y, f->lastDry.z, f->groundLevel}) h.F32(v);
      for (std::int32_t t : {f->nextGroundCheck, f->nextWaveTime, f->dropLockEnd, f->lastHeard, f->nextSendTime})
        h.I32(t);
      h.U32(f->dropper);
      h.U32(f->carrier ? f->carrier->handle : 0);
      h.U8(f->carrierColour);
    }
  for (const Complex* c : g_flagTowerKind.hidingTower) h.I32(ComplexNumber(c));
  DefencesStateHash(h);
  // The carriers: their motion, state machine, lift, bay, sinking and mounts.
  CarriersStateHash(h);
  // The computer player.
  HashComputerPlayer(h);
  h.U32(RandomState());
  // The jets' shared hover wobble.
  JetClassHash(h);
  return h.Value();
}
