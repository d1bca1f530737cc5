// The collision pass of the ground vehicles' physics steps (the tracks' and the jeep's
// wheels'): the body box, moved to where the coming tick takes it, against buildings,
// carriers, enemy vehicles and wrecks; the ramming damage on both sides, the drive
// through weak buildings, the bounce (at once or after a delay), the push out of an
// obstacle the body is still stuck in, and the stop of a hard rise against the ground.
// One routine; the members differ only by their CollisionRules.
#include <algorithm>
#include <cmath>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/core/input/force_feedback.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/vehicles/physics/track_step_common.h"
#include "game/vehicles/physics/tracked_body.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/objects/object_table.h"
#include "interface/complex_head.h"

using namespace trackstep;

namespace {

// Carriers this near the body are tested against its hull, wrecks this near against
// their parts.
constexpr float kCarrierSearchRadius = 128.0f;
constexpr float kWreckSearchRadius = 25.0f;
// Below this squared speed a turning body sweeps sideways by its turn rate.
constexpr float kSweepSpeedSq = 1.0f;
constexpr float kTurnSweep = 0.02f;
// The share of the elastic exchange velocity that a vehicle collision hands a tracked
// body.
constexpr float kTrackExchangeShare = 0.333f;
// A bounce sends the body back at this much of its velocity and turns the tracks and
// the turning back at this much.
constexpr float kBounceBack = 1.33f;
constexpr float kBounceTracks = -0.33f;
constexpr float kMaxDelayFraction = 0.9f;
// The vertical kick out of a bridge box struck while rising.
constexpr float kBridgeRiseKick = 10.0f;
constexpr std::int32_t kJoltGain = 6000;
// Damage amounts are held well inside the int range, whatever the settings say.
constexpr int kDamageLimit = 1 << 24;

int Damage(float x) { return std::clamp(Trunc(x), -kDamageLimit, kDamageLimit); }

// num / den for a positive den, else 0 (settings that leave no ramming strength).
float Ratio(float num, int den) { return den > 0 ? num / float(den) : 0.0f; }

Vec3 ToWorld(const Mat34& m, const Vec3& n) { return n.x * m.Row(0) + n.y * m.Row(1) + n.z * m.Row(2); }

// What the obstacle search found.
struct Obstacle {
  Complex* building = nullptr;  // a complex other than a bunker
  std::int32_t part = 0;
  GameObject* object = nullptr;  // a carrier, an enemy vehicle or a wreck
  Vec3 exchange{};               // the velocity change of a vehicle collision
};

Obstacle FindObstacle(GroundVehicle* v, GroundContactState* t, const CollisionRules& rules, const Mat34& Q,
                      const Vec3& M, float* rammingSpeed) {
  const Mat34& body = *v->bodyMatrix;
  const float dt = Dt();
  const Vec3 at = body.Translation();
  const float point[3] = {at.x, at.y, at.z};
  Obstacle o;
  GroundInfo record{};
  if (CollideBodyWithComplexes(Q, &v->bodyBox, rules.tickStartQuery ? v->trueVelocity : M, &record, 1)) {
    t->lastGround = record;
    // A bunker part lets the search go on.
    if (record.complex && !IsBunker(record.complex)) {
      o.building = record.complex;
      o.part = record.part;
      return o;
    }
  }
  if (GameObject* carrier = ManagerNearestObject(g_carrierManager, point, kCarrierSearchRadius)) {
    record = GroundInfo{};
    if (SegmentHitsShipHull(Q, &v->bodyBox, carrier, &record)) {
      t->lastGround = record;
      o.object = carrier;
      return o;
    }
  }
  const ModelInstance* instance = v->GetInstance();
  if (Vehicle* other = instance ? FindNearestEnemyToPoint(instance->team, Q.Translation(), nullptr) : nullptr) {
    record = GroundInfo{};
    if (SegmentHitsObjectParts(Q, &v->bodyBox, other, &record, Vec3{}) ||
        SegmentHitsObjectParts(Q, &v->bodyBox, other, &record, other->velocity * dt)) {
      t->lastGround = record;
      o.object = other;
      *rammingSpeed += Vec3Length(other->velocity);
      const float ms = v->VehicleMass(), mo = other->VehicleMass();
      if (ms + mo > 0.0f) {
        const Vec3 u = (rules.exchangeShare / (ms + mo)) * ((ms - mo) * M + (2.0f * mo) * other->velocity);
        o.exchange = {u.x - M.x, rules.vertical ? u.y - M.y : 0.0f, u.z - M.z};
      }
      return o;
    }
  }
  if (GameObject* wreck = ManagerNearestObject(g_wreckManager, point, kWreckSearchRadius)) {
    record = GroundInfo{};
    // The wreck is tested against the body where it stands now.
    if (SegmentHitsObjectParts(body, &v->bodyBox, wreck, &record, Vec3{})) {
      t->lastGround = record;
      o.object = wreck;
    }
  }
  return o;
}

// Ramming a building: its damage, and 1 when the vehicle drives through it (the
// caller answers 0 then); the vehicle's own damage otherwise.
bool RamBuilding(GroundVehicle* v, GroundContactState* t, const TrackKeys& keys, TrackRunOverRule runOver,
                 float r) {
  Complex* c = t->hitComplex;
  int index = t->hitBuilding - 1;
  if (!(index >= 0 && index < ComplexBuildingCount(c))) index = 0;
  Building* rammed = ComplexBuilding(c, index);
  Building* judged = runOver == TrackRunOverRule::kRammedBuilding
                         ? rammed
                         : MapObjectModel(&c->object);
  const BuildingInfo* info = BuildingInfoOf(judged);
  // A building the map does not describe is solid and takes nothing.
  if (!rammed || !judged || !info) return false;
  const int s = judged->state == 0 ? info->hitPoints : info->damagedHitPoints;
  const bool crushable = judged->state == 0 && s < keys.runoverStrength;
  if (r > keys.minRammingSpeed || s == 1)
    ComplexBuildingDamage(
        c, index,
        1 + Damage(Ratio(float(keys.rammingStrength) * keys.ramfactor * r, keys.rammingStrength + s)),
        VehicleColour(v));
  if (crushable && (judged->hitPoints == 0 || s <= 1)) return true;
  if (v->IsLocal() && r > keys.minRammingSpeed)
    v->TakeDamage(Damage(Ratio(float(s) * keys.ramfactor * r, keys.rammingStrength + s)), 0, nullptr);
  return false;
}

// The way out of the obstacle the body touches: the unit direction from the contact
// of the two boxes toward the body (zero when they meet at its centre).
Vec3 AwayFromContact(GroundVehicle* v, GroundContactState* t, const Mat34& Q, const Vec3& S) {
  const GroundInfo& g = t->lastGround;
  return -ToWorld(Q, ObjectBoxesOverlap(Q, &v->bodyBox, S, g.partMatrix, &g.box));
}

// The vertical part of a bounce of a member that bounces vertically: the exchange less
// 1.33 M.y by the tilt (nothing upright, all of it on the side or upside down).
float VerticalBounce(const GroundVehicle& v, const CollisionRules& rules, const Vec3& M, const Vec3& e) {
  if (!rules.vertical) return 0.0f;
  const float g = std::min(1.0f, 1.0f - (*v.bodyMatrix)[4]);
  return e.y - g * kBounceBack * M.y;
}

int Bounce(GroundVehicle* v, GroundContactState* t, const TrackKeys& keys, const CollisionRules& rules,
           const Mat34& Q, const Vec3& M, const Vec3& S, const Obstacle& o) {
  const GroundInfo& g = t->lastGround;
  const Vec3 toContact = -AwayFromContact(v, t, Q, S);
  const float since = ObbOverlap(g.box, g.partMatrix, M, v->bodyBox, Q);
  const float fraction = std::clamp(1.0f - since * InvDt(), 0.0f, kMaxDelayFraction);
  const Vec3& e = o.exchange;
  if (Vec3Dot(toContact, S) > keys.minDelayedCollisionSpeed) {
    // Moving on into the obstacle: the push comes when the body meets it.
    v->impulseDelay = std::max(Trunc(float(g_worldSettings.tickMs) * fraction), 1);
    v->delayedImpulse = {e.x - kBounceBack * M.x, VerticalBounce(*v, rules, M, e), e.z - kBounceBack * M.z};
  } else {
    v->velocityKick.x += e.x - kBounceBack * M.x;
    v->velocityKick.z += e.z - kBounceBack * M.z;
    v->velocityKick.y += VerticalBounce(*v, rules, M, e);
    const float stop = keys.ramStoppingSpeed;
    if (-stop < v->velocityKick.x && v->velocityKick.x < stop && -stop < v->velocityKick.z &&
        v->velocityKick.z < stop) {
      v->contactAccel.x = v->contactAccel.z = 0.0f;
      v->spin = 0.0f;
      if (!rules.keepsTurning) v->yawRate = 0.0f;
    }
  }
  if (g.kind == kGroundBridgeRising) v->velocityKick.y -= M.y - kBridgeRiseKick;
  v->spin *= kBounceTracks;
  t->prevHitComplex = t->hitComplex;
  t->prevHitObject = o.object;
  v->engineRpm *= 0.5f;
  v->yawRate *= kBounceTracks;
  if (Joystick* device = InputDeviceOf(*v)) JoystickJolt(device, v->spin < 0.0f ? 0.0f : kPi, kJoltGain);
  return 1;
}

int PushOut(GroundVehicle* v, GroundContactState* t, const TrackKeys& keys, const CollisionRules& rules,
            const Mat34& Q, const Vec3& M, const Vec3& S, const Obstacle& o) {
  // The first push leaves the overlap straight away from the contact; later ones keep
  // going the way the body moves.
  const Vec3 u = Vec3Normalize(t->pushingOut ? v->trueVelocity : AwayFromContact(v, t, Q, S));
  t->pushingOut = 1;
  const float p = std::max(keys.pushOutSpeed, Vec3Length(M));
  v->velocityKick += p * u - M;
  v->velocityKick.x += o.exchange.x;
  v->velocityKick.z += o.exchange.z;
  if (t->lastGround.kind == kGroundBridgeRising) v->velocityKick.y -= kBridgeRiseKick;
  if (!rules.keepsTurning) v->yawRate = 0.0f;
  v->spin -= Dt() * v->spinAccel;
  return 1;
}

}  // namespace

int TrackCollide(GroundVehicle* v, int hit) {
  TrackedBody* t = v->tracks;
  const CollisionRules rules{t->trackedClass->runOver, true, false, kTrackExchangeShare, false, false};
  return GroundBodyCollide(v, t, t->trackedClass->keys(), rules, hit);
}

int GroundBodyCollide(GroundVehicle* v, GroundContactState* t, const TrackKeys& keys, const CollisionRules& rules,
                      int hit) {
  const Mat34& body = *v->bodyMatrix;
  const float dt = Dt();

  const Vec3 M = MidVelocity(*v);
  const Vec3 R = body.Row(0), F = body.Row(2);
  // A tracked body turning on the spot still sweeps sideways; the wheels ram with the
  // speed the tick starts with.
  Vec3 S = M;
  float r = std::fabs(Vec3Dot(v->trueVelocity, F));
  if (rules.turnSweep) {
    if (!(Vec3LengthSq(M) > kSweepSpeedSq)) S = M + (kTurnSweep * v->yawRate) * R;
    r = std::fabs(Vec3Dot(S, F));
  }
  Mat34 Q = body;
  Q.SetTranslation(body.Translation() + M * dt);
  TurnRowsAboutUp(&Q, v->yawRate * dt);
  RotateRowsYZ(&Q, v->pitchRate * dt);
  RotateRowsXY(&Q, v->rollRate * dt);

  const Obstacle o = FindObstacle(v, t, rules, Q, M, &r);
  if (!hit && !o.building && !o.object) {
    t->prevHitComplex = nullptr;
    t->prevHitObject = nullptr;
    t->pushingOut = 0;
    return 0;
  }
  if (t->prevHitObject || t->prevHitComplex) return PushOut(v, t, keys, rules, Q, M, S, o);
  if (o.building) {
    t->hitComplex = o.building;
    t->hitBuilding = o.part;
  }

  if (t->hitComplex && !IsBunker(t->hitComplex)) {
    // A bridge takes no damage: the vehicle only bounces off it.
    if (!ComplexIsBridge(t->hitComplex) && RamBuilding(v, t, keys, rules.runOver, r)) {
      t->lastGround.kind = kGroundRunOver;
      t->pushingOut = 0;
      return 0;
    }
    return Bounce(v, t, keys, rules, Q, M, S, o);
  }
  if (o.object) {
    if (r > keys.minRammingSpeed && v->IsLocal()) {
      if (o.object->type == kObjectCarrier) {
        v->TakeDamage(2 * keys.strength, 0, nullptr);
      } else {
        v->TakeDamage(1 + Damage(keys.vehicleSelfRamfactor * r), 0, nullptr);
        o.object->TakeDamage(1 + Damage(keys.vehicleOtherRamfactor * r), 0, nullptr);
      }
    }
    return Bounce(v, t, keys, rules, Q, M, S, o);
  }
  // Only the contact pass's hit: a hard rise against the ground stops the vehicle.
  if (r > keys.minGroundHitSpeed && v->IsLocal()) {
    v->velocityKick -= kBounceBack * M;
    v->velocityKick.y += g_worldSettings.prefs.gravity;
    v->spin = 0.0f;
    v->engineRpm = 0.0f;
    return 1;
  }
  return 0;
}
