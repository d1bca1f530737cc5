// The engine flame of jets, helicopters, missiles and rockets: a flame model attached
// to its owner and stretched along the owner's axis (the down flame of a jet along its
// up axis) to the owner's current flame length, flickering a little every frame.
#pragma once

#include <cstdint>

#include "game/world/effects/core/pyro.h"

class Vehicle;

enum EngineFlameKind : std::int32_t {
  kFlameJetMain = 0,
  kFlameJetDown = 1,
  kFlameHeliExhaust = 2,
  kFlameMissile = 3,
  kFlameRocket = 4,
};

class PyroEngineFlame : public ModelPyro<1> {
 public:
  // `point` is a world point on the owner. `flameLength` is the owner's field holding
  // the current length of this flame; it is read only while the owner is in play. A
  // kind outside 0..4 is taken as the jet's main flame.
  PyroEngineFlame(const Vec3& point, float scale, int kind, Vehicle* owner, const float* flameLength);
  PyroEngineFlame(const Vec3& point, float scale, int kind, GameObject* munition, const float* flameLength);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  std::int32_t kind = kFlameJetMain;
  GameObject* owner = nullptr;
  Vehicle* vehicle = nullptr;  // the same owner when it is a vehicle (kinds 0..2)
  const float* flameLength = nullptr;

 private:
  void Start(const Vec3& point, float scale, int kind);
};
