// The helicopter's requests go to the carrier's own operations.
#include "game/vehicles/heli/heli_carrier.h"

#include "game/world/carriers/carrier.h"

namespace {

constexpr HeliCarrierServices kDefaults = {CarrierRequestLaunch, CarrierRequestLanding, CarrierLiftFrame,
                                           CarrierVelocity};

}  // namespace

const HeliCarrierServices& HeliCarrierDefaults() { return kDefaults; }
HeliCarrierServices g_heliCarrier = kDefaults;
