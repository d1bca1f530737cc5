// The aircraft's requests go to the carrier's own operations.
#include "game/vehicles/core/carrier_services.h"

#include "game/world/carriers/carrier.h"

namespace {

constexpr CarrierServices kDefaults = {CarrierRequestLaunch, CarrierRequestLanding, CarrierLiftFrame,
                                       CarrierVelocity};

}  // namespace

const CarrierServices& CarrierServicesDefaults() { return kDefaults; }
CarrierServices g_carrierServices = kDefaults;
