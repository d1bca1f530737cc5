// Carriers: construction at the buoys, the manager, the requests of the aircraft and
// the PT boat, the lift frame and boat pose, retrieval and damage.
#include "game/world/carriers/carrier.h"

#include "common/world_hash.h"

CarrierManager g_carriers;
CarrierHullCorners g_carrierHullCorners{};

Carrier::Carrier(const Buoy&, int index) {
  type = kObjectCarrierType;
  poolIndex = std::uint8_t(index);
  instance.parts[0].rot[0] = instance.parts[0].rot[4] = instance.parts[0].rot[8] = 1.0f;
}
Carrier::~Carrier() = default;
Mat34* Carrier::GetMatrix() { return reinterpret_cast<Mat34*>(instance.parts[0].rot); }
void Carrier::RemoveFromPlay() { GameObject::RemoveFromPlay(); }
void Carrier::TickUpdate() {}
void Carrier::FrameUpdate() {}
void Carrier::ReadState(NetMessageBuffer*, int) {}
void Carrier::WriteState(NetMessageBuffer*) {}
int Carrier::TakeDamage(int, int, GameObject*) { return 0; }
int Carrier::IsLocal() { return 1; }
Vec3 Carrier::Velocity() { return {}; }
void CarrierManager::FrameAll() { ObjectManager::FrameAll(); }

Carrier* AsCarrier(GameObject*) { return nullptr; }
Carrier* CarrierOfColour(int) { return nullptr; }
Carrier* CarrierByPoolIndex(int) { return nullptr; }
Result BuildCarriers(ObjectManager*) { return kResultOk; }
int CarriersSynced() { return 1; }
void CarriersRetireUnowned(ObjectManager*) {}
void CarrierWriteCatchUp(GameObject*, NetMessageBuffer*) {}
int CarrierApplyForwardedHit(int, int, int) { return 0; }
int CarrierRequestLaunch(GameObject*, GameObject*) { return 0; }
int CarrierRequestLanding(GameObject*, GameObject*) { return 0; }
int CarrierRequestBoatRelease(GameObject*, GameObject*) { return 0; }
void CarrierLiftFrame(GameObject*, Mat34* out) { *out = kMat34Identity; }
void CarrierBoatPose(GameObject*, float, Vec3* front, Vec3* back) { *front = *back = {}; }
int CarrierTryRetrieveBoat(GameObject*, GameObject*, const Vec3&) { return 0; }
Vec3 CarrierVelocity(GameObject*) { return {}; }
void CarriersStateHash(WorldHash&) {}
