// The helicopter's requests to the carrier. Until the carrier's class exists the
// carrier raises nothing: without a carrier that answers, no helicopter enters play.
#include "game/vehicles/heli/heli_carrier.h"

#include "interface/game_object.h"

namespace {

int RequestLaunch(GameObject*, GameObject*) { return 0; }
int RequestLanding(GameObject*, GameObject*) { return 0; }
void LiftFrame(GameObject* carrier, Mat34* out) {
  const Mat34* m = carrier ? carrier->GetMatrix() : nullptr;
  *out = m ? *m : kMat34Identity;
}
float Speed(GameObject*) { return 0.0f; }

constexpr HeliCarrierServices kDefaults = {RequestLaunch, RequestLanding, LiftFrame, Speed};

}  // namespace

const HeliCarrierServices& HeliCarrierDefaults() { return kDefaults; }
HeliCarrierServices g_heliCarrier = kDefaults;
