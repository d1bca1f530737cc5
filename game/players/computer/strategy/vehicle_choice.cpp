/*
 * Picks the vehicle kind to launch from a preference list and the numbers left, records it in the
 * strategy and builds the cost grid that a surface vehicle's route needs.
 */
#include "game/players/computer/strategy/vehicle_choice.h"

#include "game/players/computer/brain.h"
#include "game/players/computer/paths/cost_grid.h"
#include "game/players/computer/strategy/strategy_common.h"
#include "game/players/computer/strategy/strategy_state.h"
#include "interface/player.h"
#include "game/vehicles/vehicle_services.h"
#include "interface/vehicle.h"

int PreferredKind(const std::uint8_t vehiclesLeft[6], const int kinds[6], bool skipTracked, int moreThan) {
  for (int i = 0; i < 6; ++i) {
    const int k = kinds[i];
    if (k < int(kObjectHeli) || k > int(kObjectAsv)) continue;
    if (skipTracked && (k == int(kObjectTank) || k == int(kObjectAsv))) continue;
    if (vehiclesLeft[k - int(kObjectHeli)] > moreThan) return k;
  }
  return 0;
}

namespace {

bool Choose(StrategyState* s, const int kinds[6], int moreThan) {
  Participant* p = StrategyParticipant(s);
  if (!p) return false;
  // After a failed ground route the tank and the ASV are passed over.
  const bool skip = s->brain && s->brain->groundRouteFailed;
  std::uint8_t left[kVehicleCountKinds];
  for (int i = 0; i < kVehicleCountKinds; ++i) left[i] = std::uint8_t(cpstrategy::LeftOfIndex(p, i));
  const int kind = PreferredKind(left, kinds, skip, moreThan);
  if (!kind) return false;
  s->chosenKind = kind;
  // The helicopter and the jet leave the existing grid untouched.
  if (kind != int(kObjectHeli) && kind != int(kObjectJet)) BuildCostGrid(std::uint8_t(kind));
  return true;
}

}  // namespace

bool ChooseVehicleAny(StrategyState* s, const int kinds[6]) { return Choose(s, kinds, 0); }

// The first pass wants more than one left, sparing the last of a kind: with one tank and three
// jeeps, the jeep goes even if the tank is preferred.
bool ChooseVehicle(StrategyState* s, const int kinds[6]) { return Choose(s, kinds, 1) || ChooseVehicleAny(s, kinds); }
