// Stand-ins for the tests of the lifts that carry vehicles and crush what stands in
// their way (the bunkers' and the carriers'): a vehicle that counts what a lift does to
// it, and men, mines or wrecks that record the damage they take.
#pragma once

#include <cstdint>
#include <vector>

#include "game/world/objects/object_table.h"
#include "tests/support/fakes/object_fakes.h"
#include "tests/vehicles/test_vehicle.h"

namespace testsupport {

// A vehicle that counts its release (Detach), its stowing (RemoveAndForget) and its
// destruction; `local` answers IsLocal.
class RecordingVehicle : public vehicletest::TestVehicle {
 public:
  using TestVehicle::TestVehicle;
  void Detach() override {
    ++detached;
    Vehicle::Detach();
  }
  void RemoveAndForget() override {
    ++removed;
    Vehicle::RemoveAndForget();
  }
  void Explode() override { ++exploded; }
  void OnDestroyed() override { ++destroyed; }
  int IsLocal() override { return local; }
  int detached = 0, removed = 0, exploded = 0, destroyed = 0, local = 1;
};

// A man, mine or wreck stand-in that records its damage.
class DamageRecorder : public TestObject {
 public:
  using TestObject::TestObject;
  int TakeDamage(int amount, int, GameObject*) override {
    damage.push_back(amount);
    return 0;
  }
  std::vector<int> damage;
};

// A pool of recorders of the manager's type built for the points, each in play at its
// point with the model (0: none) as its part.
inline std::vector<DamageRecorder*> SpawnRecorders(TestManager* manager, const std::vector<Vec3>& at,
                                                   std::uint32_t model = 0) {
  struct Context {
    std::uint32_t type, model;
  } context{manager->type, model};
  std::vector<DamageRecorder*> out;
  if (ObjectPoolBuild(
          manager, int(at.size()),
          [](int, void* c) -> GameObject* {
            const auto* k = static_cast<Context*>(c);
            auto* r = new DamageRecorder(k->type);
            r->record.parts[0].model = k->model;
            return r;
          },
          &context) != kResultOk)
    return out;
  for (const Vec3& p : at) {
    auto* r = static_cast<DamageRecorder*>(Spawn(manager));
    r->SetPosition(p);
    out.push_back(r);
  }
  return out;
}

}  // namespace testsupport
