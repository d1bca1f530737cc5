#include "game/players/computer/strategy/vehicle_choice.h"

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
