// The dust trail of ground vehicles: an emitter that drops a smoke puff every two
// scales of the way its owner drives, in the size, life and colour the season's dust
// table gives the surface under it, while the owner is fast and on the ground.
#pragma once

#include "game/world/effects/core/pyro.h"

class Vehicle;

class PyroFollow : public Pyro {
 public:
  PyroFollow(const Vec3& point, float scale, Vehicle* owner);
  int Update() override;
  ModelInstance* GetInstance() override { return nullptr; }

  Vehicle* owner = nullptr;
  float spacing = 0;  // 2 x scale
  Vec3 lastPoint{};

 private:
  void Puff(const Vec3& q);
};
