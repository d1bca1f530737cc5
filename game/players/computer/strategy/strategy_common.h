// Small helpers the computer player's flags, orders and tactics share: positions,
// the cost-grid cell of a point, the target cell they hand to the brain, the vehicle
// kinds they branch on and what the participant has left.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/math/math_types.h"
#include "game/players/computer/brain.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/game_object.h"
#include "interface/game_object.h"
#include "interface/player.h"
#include "interface/vehicle.h"

namespace cpstrategy {

inline float Distance3(const Vec3& a, const Vec3& b) { return Vec3Length(a - b); }
inline float DistanceXZ(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

inline float CellSize() { return g_costGrid.cellSize > 0.0f ? g_costGrid.cellSize : 1.0f; }

// The cost-grid cell of a world point; `masked` cuts both values to their low 8 bits.
struct Cell {
  int x = 0, z = 0;
};
inline Cell CellOf(const Vec3& p, bool masked = false) {
  const float cs = CellSize();
  // A point far off any map (or not a number) lands in cell 0 rather than overflowing.
  auto index = [cs](float v) {
    const float c = v / cs;
    return std::isfinite(c) && std::fabs(c) < 1.0e6f ? int(c) : 0;
  };
  Cell c{index(p.x), index(p.z)};
  if (masked) {
    c.x &= 0xFF;
    c.z &= 0xFF;
  }
  return c;
}
inline Vec3 CellCentre(int x, int z) {
  const float cs = CellSize();
  return {float(x) * cs + cs / 2, 0.0f, float(z) * cs + cs / 2};
}

// The brain's target cell becomes the cell, and Plan is posted.
inline void PlanTo(StrategyState* s, Cell c) {
  if (!s->brain) return;
  s->brain->targetCellX = c.x;
  s->brain->targetCellZ = c.z;
  BrainPostEvent(s->brain, kBrainEventPlan);
}

inline std::uint32_t KindOf(const Vehicle* v) { return v ? v->type : 0u; }
inline bool IsGroundKind(std::uint32_t k) { return k == kObjectTank || k == kObjectJeep || k == kObjectAsv; }
inline bool IsAirKind(std::uint32_t k) { return k == kObjectHeli || k == kObjectJet; }

// Vehicles of the roster's kind i (0 the helicopter .. 5 the ASV) the computer player
// can take.
inline int LeftOfIndex(const Participant* p, int i) { return p->vehiclesLeft[i]; }
// Vehicles of the kind left.
inline int Left(const Participant* p, int kind) {
  if (!p || kind < int(kObjectHeli) || kind > int(kObjectAsv)) return 0;
  return LeftOfIndex(p, kind - int(kObjectHeli));
}
inline bool AirLeft(const Participant* p) { return Left(p, kObjectJet) > 0 || Left(p, kObjectHeli) > 0; }

}  // namespace cpstrategy
