// Least version of the vehicle base class: the base behaviour of the operations that
// need no other part of the vehicles. The vehicles' own files replace this one.
#include "interface/vehicle.h"

void Vehicle::Detach() { sitsOn = 0; }
void Vehicle::RemoveAndForget() { RemoveFromPlay(); }
Vehicle* Vehicle::Activate() { return nullptr; }
Vehicle* Vehicle::ActivateAirborne() { return Activate(); }
float Vehicle::Speed() { return speed; }
float Vehicle::VehicleMass() { return 5000.0f; }
int Vehicle::LeadPoint(const Vec3&, float, Vec3*) { return 0; }
Participant* Vehicle::OwnerParticipant() { return participant; }
int Vehicle::AttachFlag(Flag*) { return 0; }
void Vehicle::DropFlag() { carriedFlag = nullptr; }
void Vehicle::Explode() {}
void Vehicle::SinkInWhirlpool() {}
void Vehicle::OnDestroyed() {}
std::int16_t Vehicle::HitPoints() { return hitPoints; }
float Vehicle::Fuel() { return fuel; }
float Vehicle::GaugeValue(int kind) {
  if (kind == 0) return 1.0f;
  if (kind == 5) return fuel;
  return kNoGauge;
}
LockOnRef* Vehicle::LockOnRecord() { return nullptr; }
int Vehicle::AddFuel(float amount) {
  const int wasLow = fuel < 0.99f;
  fuel += amount;
  if (fuel > 1.0f) fuel = 1.0f;
  return wasLow;
}
int Vehicle::Rearm(float, int) { return 1; }
void Vehicle::RefreshReserveLook() {}
int Vehicle::CastsShadow() { return 1; }
int Vehicle::EmitsTrail() { return 0; }
void Vehicle::PlaceAt(float, float, float) {}
