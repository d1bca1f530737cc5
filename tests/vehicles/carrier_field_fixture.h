// A fixture for the class tests of the aircraft: the field of the ground vehicles'
// fixture with a stand-in carrier whose lift is the carrier's frame moved to
// obj_carrier.lift_loc, whose answers to the launch and landing asks the test sets,
// and which counts the asks.
#pragma once

#include <vector>

#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/carrier_services.h"
#include "tests/support/fakes/world_fakes.h"
#include "tests/vehicles/field_fixture.h"

namespace vehicletest {

// The stand-in carrier's answers and what it was asked.
struct CarrierStandIn {
  int launchAnswer = 1, landingAnswer = 1;
  int launchAsks = 0, landingAsks = 0;
  float speed = 0.0f;
};

// The cases of an aircraft's activation: without a carrier, or for a participant who
// flies another vehicle, it is refused before the carrier is asked; a busy carrier
// refuses it after one ask; a free one takes it.
struct CarrierActivationCase {
  const char* name;
  bool hasCarrier, busy, flyingAlready;
  bool enters;
  int asks;
};
inline constexpr CarrierActivationCase kCarrierActivationCases[] = {
    {"no carrier", false, false, false, false, 0},
    {"flying another vehicle", true, false, true, false, 0},
    {"carrier busy", true, true, false, false, 1},
    {"carrier free", true, false, false, true, 1},
};

template <class V>
class CarrierFieldTest : public VehicleFieldTest<V> {
 protected:
  // The carrier of team 0 sailing at (300, 0, 300) heading +z, the carrier of
  // participants 0 and 2, answering through the stand-in. The carriers' manager owns it
  // (and deletes it with the world).
  void AddStandInCarrier() {
    carrier_ = new FakeObject("*", std::vector<ModelPart>{MakePart(0, {300.0f, 0.0f, 300.0f})}, 100.0f);
    carrier_->type = kObjectCarrier;
    this->world_->carriers.AddObject(carrier_);
    this->world_->carriers.objects.push_back(carrier_);
    for (int c : {0, 2}) this->P(c).carrier = carrier_;
    s_standIn = &standIn_;
    g_carrierServices = {Launch, Landing, Lift, Velocity};
  }
  void TearDown() override {
    g_carrierServices = CarrierServicesDefaults();
    s_standIn = nullptr;
    VehicleFieldTest<V>::TearDown();
  }

  FakeObject* carrier_ = nullptr;
  CarrierStandIn standIn_;

 private:
  static int Launch(GameObject*, GameObject*) {
    ++s_standIn->launchAsks;
    return s_standIn->launchAnswer;
  }
  static int Landing(GameObject*, GameObject*) {
    ++s_standIn->landingAsks;
    return s_standIn->landingAnswer;
  }
  static void Lift(GameObject* carrier, Mat34* out) {
    *out = *carrier->GetMatrix();
    const float* l = g_worldSettings.obj_carrier.lift_loc;
    out->SetTranslation(BodyPointToWorld(*carrier->GetMatrix(), {l[0], l[1], l[2]}));
  }
  static Vec3 Velocity(GameObject* carrier) { return s_standIn->speed * carrier->GetMatrix()->Row(2); }

  static inline CarrierStandIn* s_standIn = nullptr;
};

}  // namespace vehicletest
