/*
 * Turns a class's range, speed and idle time into fuel shares per tick, and keeps the count of jet
 * locks on each vehicle. FuelRateInit fills a FuelRate that the FuelUse functions then read every
 * tick. Lock changes all pass through LockOnRefSetHandle, which keeps the counts in step.
 */
#include "game/vehicles/core/vehicle_records.h"

#include "game/core/data/db_schema.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/world/objects/object_table.h"

void FuelRateInit(FuelRate* rate, std::uint16_t distance, std::uint16_t idleSeconds, float speed,
                  float reverseSpeed) {
  if (!rate) return;
  const float t = float(g_worldSettings.tickMs) * 0.001f;
  // With ticks of 50 ms, speed 20 and distance 1000 this is 0.001: the tank lasts 1000 ticks, or
  // 50 seconds, which is 1000 units.
  rate->forward = distance ? t * speed / float(distance) : 0.0f;
  rate->reverse = distance ? -t * reverseSpeed / float(distance) : 0.0f;
  rate->idle = idleSeconds ? t / float(idleSeconds) : 0.0f;
}

float FuelUseDrive(const FuelRate* rate, float throttle) {
  // The reverse rate is negative, so a negative throttle still gives a positive use.
  const float use = throttle * (throttle > 0.0f ? rate->forward : rate->reverse);
  return use > rate->idle ? use : rate->idle;
}

float FuelUseJet(const FuelRate* rate, float throttle, int hovering) {
  if (hovering) return rate->idle;
  return throttle > 0.0f ? throttle * rate->forward : 0.0f;
}

float FuelUseHeli(const FuelRate* rate, float x) {
  return (g_worldSettings.obj_heli.fuel_up_percent * x * 0.01f + 1.0f) * rate->forward;
}

namespace {

Vehicle* VehicleByHandle(ObjectHandle handle) {
  GameObject* object = ObjectByHandle(handle);
  return object && IsVehicleType(object->type) ? static_cast<Vehicle*>(object) : nullptr;
}

}  // namespace

void LockOnRefSetHandle(LockOnRef* ref, ObjectHandle handle) {
  if (!ref || handle == ref->target) return;
  if (Vehicle* old = VehicleByHandle(ref->target); old && old->jetLocks != 0) --old->jetLocks;
  ref->target = handle;
  if (Vehicle* now = VehicleByHandle(handle); now && now->hitPoints > 0 && now->jetLocks < 255) ++now->jetLocks;
}

void LockOnRefSetObject(LockOnRef* ref, GameObject* object) { LockOnRefSetHandle(ref, object ? object->handle : 0); }
