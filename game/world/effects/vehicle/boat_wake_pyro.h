// The PT boat's bow wave: a foam model where the line between two points of the boat
// crosses the water, switching among three models a few times a second, taller the
// faster the boat runs and flatter the higher its bow rides.
#pragma once

#include <cstdint>

#include "game/world/effects/core/pyro.h"

class Vehicle;

class PyroBoatWake : public ModelPyro<1> {
 public:
  // `bobHeight` is the boat's field holding its current bob height; it is read only
  // while the boat is in play (null counts as the lowest bob height).
  PyroBoatWake(const Vec3& point, float scale, Vehicle* boat, const float* bobHeight);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  Vehicle* boat = nullptr;
  const float* bobHeight = nullptr;
  std::int32_t nextSwitch = 0;
};

void SpawnBoatWakePyro(const Vec3& point, float scale, Vehicle* boat, const float* bobHeight);
