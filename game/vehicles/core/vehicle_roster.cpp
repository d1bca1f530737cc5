/*
 * Makes the vehicles of all participants, steps them each tick and answers searches for enemy
 * vehicles. RosterCreateVehicles fills the one global roster and notes its first table slot, from
 * which RosterVehicleByPoolIndex later finds a vehicle. TickAll walks the active list and either
 * simulates a vehicle or applies its received state. The searches share one walk, ForEachVehicle,
 * and mostly one enemy test, Candidate; they compare squared distances and take a root only for
 * the result.
 */
#include "game/vehicles/core/vehicle_roster.h"

#include <cmath>
#include <iterator>

#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/game_object.h"
#include "game/world/objects/object_table.h"

VehicleRoster g_roster;
std::uint8_t g_applyingRemoteState = 0;

namespace {

constexpr float kSightRadiusSq = kVehicleSightRadius * kVehicleSightRadius;

struct KindMaker {
  std::uint32_t type;
  VehicleMaker make;
};
// The order in which every participant's vehicles are made.
constexpr KindMaker kCreationOrder[] = {
    {kObjectHeli, NewHeli}, {kObjectPtBoat, NewPtBoat}, {kObjectTank, NewTank},
    {kObjectJeep, NewJeep}, {kObjectAsv, NewAsv},       {kObjectJet, NewJet},
};
constexpr KindMaker kJetOnly[] = {{kObjectJet, NewJet}};

// A vehicle without an instance has no team to compare and is never an enemy.
bool Candidate(Vehicle* v, std::uint8_t team, int aircraftOnly) {
  const ModelInstance* instance = v->GetInstance();
  if (!instance || instance->team == team) return false;
  return !aircraftOnly || IsAircraftType(v->type);
}

float DistanceSq(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The scaled-range distance: the target's height scaled by range / heightScale.
float ScaledDistanceSq(const Vec3& p, const Vec3& t, float range, float heightScale) {
  // A height scale of 0 or less would scale by infinity: the height is then taken as it is.
  const float k = heightScale > 0.0f ? range / heightScale : 1.0f;
  // Only the target's height is scaled, not the point's. With range 100 and height scale 50, k is
  // 2: a target at height 50 straight over a point at height 0 counts as 100 away.
  const float dx = p.x - t.x, dz = p.z - t.z, dy = p.y - k * t.y;
  return dx * dx + dz * dz + dy * dy;
}

// The target's place in a searcher's frame, and its yaw and pitch there.
struct ConeView {
  Vec3 local;
  float yaw;
  float pitch;
  float lengthSq;
};

// Projects the offset onto the frame's three rows, which must be unit axes for the length to be a
// true distance. The third row is forward: a target at local (10, 0, 10) has yaw pi/4 and pitch 0.
ConeView InFrame(const Mat34& frame, const Vec3& target) {
  const Vec3 t = frame.Translation();
  const Vec3 d{target.x - t.x, target.y - t.y, target.z - t.z};
  const auto dot = [&](int row) {
    const Vec3 r = frame.Row(row);
    return r.x * d.x + r.y * d.y + r.z * d.z;
  };
  ConeView v;
  v.local = {dot(0), dot(1), dot(2)};
  v.yaw = std::atan2(v.local.x, v.local.z);
  v.pitch = std::atan2(v.local.y, std::sqrt(v.local.x * v.local.x + v.local.z * v.local.z));
  v.lengthSq = v.local.x * v.local.x + v.local.y * v.local.y + v.local.z * v.local.z;
  return v;
}

bool InsideCone(const ConeView& v, float maxPitch, float maxYaw, float range) {
  return std::fabs(v.pitch) < maxPitch && std::fabs(v.yaw) < maxYaw && v.lengthSq < range * range;
}

// The callback's return value is not used, so a return inside it skips one vehicle and does not
// end the walk.
template <typename F>
void ForEachVehicle(F&& f) {
  for (GameObject* o = g_roster.ManagerFirstObject(); o; o = g_roster.ManagerNextObject(o))
    if (IsVehicleType(o->type)) f(static_cast<Vehicle*>(o));
}

}  // namespace

VehicleRoster::VehicleRoster() : sightRadiusSq(kSightRadiusSq) { type = kObjectTypeVehicleRoster; }

// The walk stops at the node without a successor, which ends the list and belongs to no vehicle.
// Outside a network game every vehicle is simulated here, whoever controls it.
void VehicleRoster::TickAll() {
  // A vehicle's step may take it out of play: its successor is fetched first.
  for (ListNode* n = active.first(); n->next;) {
    ListNode* next = n->next;
    auto* v = n->Owner<Vehicle>();
    if (!g_netGame) {
      v->TickUpdate();
    } else if (v->IsLocal()) {
      v->TickUpdate();
      // Written after the tick, so that the other machines receive the state this tick produced.
      v->WriteState(&g_GameBuffer);
    } else {
      // The flag must enclose ApplyState alone; left set, it would make the following local
      // vehicles look like remote ones.
      g_applyingRemoteState = 1;
      v->ApplyState();
      g_applyingRemoteState = 0;
    }
    n = next;
  }
}

Result RosterCreateVehicles() {
  VehicleRoster& roster = g_roster;
  roster.sightRadiusSq = kSightRadiusSq;
  // Read before the first vehicle is added: pool index 0 belongs to this slot, and the rest are
  // expected to follow in order.
  roster.firstSlot = g_objectTable.nextSlot;
  const bool jetOnly = GameIsJetOnly(g_currentGame);
  int index = 0;
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p)) {
    const KindMaker* kinds = jetOnly ? kJetOnly : kCreationOrder;
    const int kindCount = jetOnly ? 1 : int(std::size(kCreationOrder));
    for (int k = 0; k < kindCount; ++k) {
      Vehicle* v = kinds[k].make(p, index);
      if (v) v->poolIndex = std::uint8_t(index);
      ++index;
      GameObject* added = roster.AddObject(v);
      p->vehicles[VehicleKindIndex(kinds[k].type)] = static_cast<Vehicle*>(added);
      if (!added) {
        // Out of memory or out of table slots: no game with part of a roster.
        delete v;
        // The vehicle that failed to join is not in the roster, so it is deleted separately from
        // those ClearAll removes. The participants' fields are emptied afterwards, or they would
        // still point at removed vehicles.
        roster.ClearAll();
        for (Participant* q = GameFirstParticipant(); q; q = GameNextParticipant(q))
          for (Vehicle*& slot : q->vehicles) slot = nullptr;
        return kResultOutOfMemory;
      }
    }
  }
  // The roster outlives a single game, so its link may still be in a list; it is taken out before
  // being added again.
  ListNodeUnlink(&roster.listLink);
  g_managerList.AddTail(&roster.listLink);
  roster.sightRadiusSq = kSightRadiusSq;
  g_vehicleRoster = &roster;
  return kResultOk;
}

float VehicleRosterSightRadiusSq() { return g_roster.sightRadiusSq; }

Vehicle* RosterVehicleByPoolIndex(int poolIndex) {
  if (poolIndex < 0 || poolIndex >= g_roster.count) return nullptr;
  // With a first slot of 40, pool index 3 is looked up in slot 43.
  const std::uint32_t slot = g_roster.firstSlot + std::uint32_t(poolIndex);
  if (slot >= std::uint32_t(kObjectTableSize)) return nullptr;
  GameObject* o = g_objectTable.slots[slot];
  // The slot is only computed, so its object must prove to be a vehicle of this roster before the
  // cast.
  return o && o->manager == &g_roster && IsVehicleType(o->type) ? static_cast<Vehicle*>(o) : nullptr;
}

Vehicle* FindNearestEnemyToPoint(std::uint8_t team, const Vec3& point, float* outDistance) {
  Vehicle* best = nullptr;
  float bestSq = 0.0f;
  ForEachVehicle([&](Vehicle* v) {
    if (!Candidate(v, team, 0)) return;
    const float d = DistanceSq(point, PositionOf(v));
    // The test for no best yet lets the first enemy in while bestSq is still 0; the strict
    // comparison then keeps the earlier of two equals.
    if (!best || d < bestSq) {
      best = v;
      bestSq = d;
    }
  });
  if (best && outDistance) *outDistance = std::sqrt(bestSq);
  return best;
}

Vehicle* FindNearestEnemyVehicle(std::uint8_t team, int aircraftOnly, const Vec3& point, float range,
                                 float floorOffset, float ceiling, float* outDistance) {
  Vehicle* best = nullptr;
  float bestSq = 0.0f;
  ForEachVehicle([&](Vehicle* v) {
    if (!Candidate(v, team, aircraftOnly)) return;
    const Vec3 t = PositionOf(v);
    const float d = DistanceSq(point, t);
    // The floor is relative to the point, while the ceiling is an absolute height.
    if (d < range * range && t.y >= point.y + floorOffset && t.y <= ceiling && (!best || d < bestSq)) {
      best = v;
      bestSq = d;
    }
  });
  if (best && outDistance) *outDistance = std::sqrt(bestSq);
  return best;
}

int VehicleInScaledRange(const Vec3& point, Vehicle* vehicle, float range, float heightScale, float inner,
                         float floorOffset, float ceiling, int* outInBand, float* outDistance) {
  if (!vehicle) return 0;
  const Vec3 t = PositionOf(vehicle);
  const float d = ScaledDistanceSq(point, t, range, heightScale);
  // This is the scaled distance, which differs from the true one whenever the height scale is not
  // equal to the range. It is written even for a vehicle outside the band.
  if (outDistance) *outDistance = std::sqrt(d);
  const int inBand = d <= range * range && t.y >= point.y + floorOffset && t.y <= ceiling;
  if (outInBand) *outInBand = inBand;
  return inBand && d <= inner * inner ? 1 : 0;
}

Vehicle* FindNearestEnemyScaledRange(std::uint8_t team, int aircraftOnly, const Vec3& point, float range,
                                     float heightScale, float inner, float floorOffset, float ceiling,
                                     int* outWithinInner, float* outDistance) {
  Vehicle* best = nullptr;
  // A start value beyond any distance on a map takes the place of a test for the first candidate.
  float bestSq = 1.0e20f;
  int withinInner = 0;
  ForEachVehicle([&](Vehicle* v) {
    if (!Candidate(v, team, aircraftOnly)) return;
    const Vec3 t = PositionOf(v);
    const float d = ScaledDistanceSq(point, t, range, heightScale);
    if (d < bestSq && d < range * range && t.y >= point.y + floorOffset && t.y <= ceiling) {
      best = v;
      bestSq = d;
      // Set along with each new best, so the flag describes the vehicle returned and not an
      // earlier candidate.
      withinInner = d < inner * inner;
    }
  });
  if (best) {
    if (outWithinInner) *outWithinInner = withinInner;
    if (outDistance) *outDistance = std::sqrt(bestSq);
  }
  return best;
}

Vehicle* FindVehicleInCone(Vehicle* current, std::uint8_t team, int aircraftOnly, const Mat34& frame,
                           float maxPitch, float maxYaw, float range, float* outDistance) {
  // The lock holds while the current target stays inside.
  if (current && InsideCone(InFrame(frame, PositionOf(current)), maxPitch, maxYaw, range)) return current;
  Vehicle* chosen = nullptr;
  float chosenSq = 0.0f;
  ForEachVehicle([&](Vehicle* v) {
    // The current target has already failed the cone test above, so it is not tried again.
    if (v == current || !Candidate(v, team, aircraftOnly)) return;
    const ConeView view = InFrame(frame, PositionOf(v));
    if (InsideCone(view, maxPitch, maxYaw, range)) {
      // There is no comparison with the earlier choice: a later vehicle in the cone replaces it
      // even when it is farther away.
      chosen = v;
      chosenSq = view.lengthSq;
    }
  });
  if (chosen && outDistance) *outDistance = std::sqrt(chosenSq);
  return chosen;
}

Vehicle* FindLowVehicleInArc(std::uint8_t team, const Mat34& frame, float maxYaw, float range,
                             float* outDistance) {
  Vehicle* chosen = nullptr;
  float chosenSq = 0.0f;
  ForEachVehicle([&](Vehicle* v) {
    if (IsAircraftType(v->type) || !Candidate(v, team, 0)) return;
    const Vec3 t = PositionOf(v);
    const ConeView view = InFrame(frame, t);
    // The lowest point is an absolute height, not one above the terrain: a vehicle at height 2
    // whose bottom offset is 1.8 has it at 0.2 and qualifies. Pitch is not limited here.
    if (t.y - v->BottomOffset() < 0.5f && std::fabs(view.yaw) < maxYaw && view.lengthSq < range * range) {
      chosen = v;
      chosenSq = view.lengthSq;
    }
  });
  if (chosen && outDistance) *outDistance = std::sqrt(chosenSq);
  return chosen;
}
