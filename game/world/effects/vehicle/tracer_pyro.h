// The streak of a machine-gun tracer: a bright model stretched along its direction that
// flies at the tracer speed until it has covered its distance.
#pragma once

#include "game/world/effects/core/pyro.h"

class PyroTracer : public ModelPyro<1> {
 public:
  PyroTracer(const Vec3& point, const Vec3& direction, float distance, float scale);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  Vec3 direction{};
  float remaining = 0;  // distance still to fly
};

void SpawnTracerPyro(const Vec3& point, const Vec3& direction, float distance, float scale);
