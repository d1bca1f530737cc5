/*
 * Answers the computer player's questions about retreat, evasion, engagement and threat without
 * changing its strategy record. The limits and most weapon ranges are read from g_worldSettings at
 * each call, so nothing is cached between calls. The retreat checks compare a vehicle with
 * RetreatLimitsOf, the target scan tries candidates with TargetEngageable, and damage reports go
 * through DamageCrossesMark. StrategyNearestThreat finds the computer player's vehicle itself and
 * judges only the closest other vehicle.
 */
#include "game/players/computer/strategy/target_rules.h"

#include <cmath>

#include "game/core/data/db_schema.h"
#include "game/players/computer/checks/area_scans.h"
#include "game/players/computer/checks/movement_checks.h"
#include "game/players/participant.h"
#include "game/players/strategy.h"
#include "game/vehicles/core/vehicle_ammo.h"
#include "game/world/game_object.h"
#include "interface/player.h"
#include "interface/vehicle.h"

int (*g_cpAmmoHook)(Vehicle* vehicle) = nullptr;

int CpVehicleAmmo(Vehicle* vehicle) { return g_cpAmmoHook ? g_cpAmmoHook(vehicle) : VehicleMainAmmo(vehicle); }

namespace {

// trunc(percent x 0.01 x full) with 0.01 held in single precision (0.0099999998) and
// the products in double: 10 % of 20 is 1, -1 % of 800 is -7 (single-precision
// products would round that one to -8).
int PercentLimit(float percent, float full) {
  constexpr double kHundredth = double(0.01f);
  return int(double(percent) * kHundredth * double(full));
}

// Both tests lean on the numbering of the kinds: the helicopter lowest, the ASV highest, and the
// surface kinds in one unbroken run from the PT boat up.
bool IsSurfaceKind(std::uint32_t type) { return type >= kObjectPtBoat && type <= kObjectAsv; }
bool IsVehicleKind(std::uint32_t type) { return type >= kObjectHeli && type <= kObjectAsv; }

}  // namespace

RetreatLimits RetreatLimitsOf(std::uint32_t kind) {
  const WorldSettings& s = g_worldSettings;
  const auto& c = s.cp_ctrl;
  // Filled by position below, percentages first and then the full values they apply to, so a new
  // member or another order must be carried into each case.
  struct Row {
    float strength, ammo, fuel;
    float fullStrength, fullAmmo;
  };
  Row r{};
  switch (kind) {
    case kObjectJeep:
      r = {c.retreat_jeep_strength, c.retreat_jeep_ammo, c.retreat_jeep_fuel, float(s.obj_jeep.strength),
           float(s.obj_jeep.gun_bullets)};
      break;
    case kObjectTank:
      r = {c.retreat_tank_strength, c.retreat_tank_ammo, c.retreat_tank_fuel, float(s.obj_tank.strength),
           float(s.obj_tank.max_shells)};
      break;
    case kObjectAsv:
      r = {c.retreat_asv_strength, c.retreat_asv_ammo, c.retreat_asv_fuel, float(s.obj_asv.strength),
           float(s.obj_asv.rockets)};
      break;
    case kObjectHeli:
      r = {c.retreat_heli_strength, c.retreat_heli_ammo, c.retreat_heli_fuel, float(s.obj_heli.strength),
           float(s.obj_heli.rockets)};
      break;
    case kObjectJet:
      r = {c.retreat_jet_strength, c.retreat_jet_ammo, c.retreat_jet_fuel, float(s.obj_jet.strength),
           float(s.obj_jet.missiles)};
      break;
    case kObjectPtBoat:
      r = {c.retreat_ptboat_strength, c.retreat_ptboat_ammo, c.retreat_ptboat_fuel, float(s.obj_ptboat.strength),
           float(s.obj_ptboat.rockets)};
      break;
    default:
      return {};
  }
  // Fuel is compared as a fraction, so its percentage is only scaled and not truncated: 25 gives
  // 0.25.
  return {PercentLimit(r.strength, r.fullStrength), PercentLimit(r.ammo, r.fullAmmo), r.fuel * 0.01f};
}

// With strength 800 the marks are 800, 640, 480, 320 and 160. A hit of 20 at 650 leaves 630 and
// crosses 640; the same hit at 660 leaves exactly 640 and crosses nothing. As full strength is
// itself a mark, the first damage to an unhurt vehicle counts.
bool DamageCrossesMark(int strength, int before, int damage) {
  const float s = float(strength);
  const int marks[5] = {strength, int(s * 0.8f), int(s * 0.6f), int(s * 0.4f), int(s * 0.2f)};
  // Widened before subtracting so that extreme values cannot overflow an int.
  const long long after = (long long)before - damage;
  if (after <= 0) return false;
  for (int t : marks)
    if (before >= t && after < t) return true;
  return false;
}

bool TargetEngageable(Vehicle* own, Vehicle* target, int d, std::uint8_t* targetIsSurface) {
  if (!own || !target || !IsVehicleKind(target->type)) return false;
  const WorldSettings& s = g_worldSettings;
  const bool surface = IsSurfaceKind(target->type);
  // Writes the surface flag only on a yes, so a refused candidate leaves the caller's value alone.
  // The PT boat's case returns without it and never writes the flag.
  auto engage = [&](bool yes) {
    if (yes && targetIsSurface) *targetIsSurface = surface ? 1 : 0;
    return yes;
  };
  switch (own->type) {
    case kObjectHeli:
      return engage(d < 1000);
    case kObjectJet:
      return engage(surface ? d < 800 : d < 1500);
    case kObjectPtBoat: {
      // Torpedo readiness alone picks the reach; the target's kind then picks the line to test,
      // over water for a ready torpedo against another PT boat, over terrain otherwise.
      const bool torpedo = VehicleTorpedoReady(own);
      const float reach = torpedo ? s.obj_torpedo.range : s.obj_rocket.ptboat_range * 1.5f;
      if (!(float(d) < reach)) return false;
      if (target->type == kObjectPtBoat && torpedo) return WaterLineClear(PositionOf(own), PositionOf(target));
      return TerrainLineClear(PositionOf(own), PositionOf(target));
    }
    case kObjectTank:
    case kObjectAsv: {
      const Vec3 p = PositionOf(own);
      // A single turret counted within turret range rules out the engagement, however close the
      // target is.
      if (CountTurretsInRange(p, float(s.obj_turret.range), false) != 0) return false;
      const float reach = own->type == kObjectTank ? s.obj_rocket.shell_range : s.obj_missile.asv_range;
      return engage(float(d) < reach && TerrainLineClear(p, PositionOf(target)));
    }
    default:
      return false;  // the jeep never engages
  }
}

Vehicle* StrategyNearestThreat(int byKind) {
  Participant* self = CpParticipant();
  Vehicle* own = CpVehicle();
  if (!self || !own) return nullptr;
  const Vec3 at = PositionOf(own);
  Vehicle* nearest = nullptr;
  float best = 0.0f;
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p)) {
    if (p == self || !p->currentVehicle) continue;
    const float d = Vec3Length(PositionOf(p->currentVehicle) - at);
    if (!nearest || d < best) nearest = p->currentVehicle, best = d;
  }
  // Only the nearest vehicle is judged. Without byKind, a tank at 160 with a helicopter behind it
  // at 200 gives null, although 200 alone would be within the aircraft limit.
  if (!nearest) return nullptr;
  const WorldSettings& s = g_worldSettings;
  bool near = false;
  if (!byKind) {
    near = best < (IsGroundVehicle(nearest) ? 150.0f : 250.0f);
  } else {
    switch (nearest->type) {
      case kObjectJet: near = best < 200.0f; break;
      case kObjectPtBoat: near = best < 100.0f; break;
      case kObjectTank:
      case kObjectAsv: near = best < s.obj_rocket.shell_range; break;
      case kObjectHeli: near = best < s.obj_rocket.heli_range; break;
      // In effect the larger of the two distances, so a jeep within 20 counts even if the rocket
      // range is set shorter.
      case kObjectJeep: near = best < 20.0f || best < s.obj_rocket.heli_range; break;
      default: break;
    }
  }
  return near ? nearest : nullptr;
}
