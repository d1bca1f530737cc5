// A piece of debris thrown by an explosion: a tumbling model of one of the 45 piece
// kinds that falls under gravity, trails smoke, bounces, shatters or splashes.
#pragma once

#include <cstdint>

#include "game/world/effects/core/pyro.h"

inline constexpr int kDebrisKinds = 45;
inline constexpr int kDebrisModelsPerKind = 4;

// The models of a piece kind 1..45 (the easter ones while the easter switch is on), up
// to the first unset one: 0 for a kind that has none or lies outside 1..45.
int DebrisModelCount(int kind);

class PyroDebris : public ModelPyro<1> {
 public:
  // With a throw speed; or with the database's speed for the model chosen.
  PyroDebris(const Vec3& point, const Vec3& direction, float scale, float speed, int kind);
  PyroDebris(const Vec3& point, const Vec3& direction, float scale, int kind);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  ModelHandle model = 0;
  float tumble[3] = {};
  float tumbleRate[3] = {};  // radians a millisecond
  Vec3 velocity{};           // units a millisecond
  float drag = 0;
  float throwSpeed = 0;
  float halfSize = 0;
  std::int32_t nextSmoke = 0;
  std::int16_t bounces = 0;

 private:
  PyroDebris(const Vec3& point, float scale, int kind, int choice);
  void Start(const Vec3& direction);
  void Launch(const Vec3& direction);
  void TrailSmoke();
  int modelIndex_ = -1;  // which of the kind's models, -1 none
};
