// Explosions drawn as sprite sequences that follow the elapsed part of the effect's
// life: the flak burst, the fire explosion, the dust burst, the dirt spray, two small
// explosions and the shock wave, each taking its models from its database section;
// and the delayed blast, which sets off a fire explosion at once and a shock wave
// when its delay has run out.
//
// The members of the family differ only in a few points (their section, one or two
// sequences, the ground lift, the frame that leaves a smoke puff, the radius and how
// they face the camera); those differences are one table row each.
#pragma once

#include <cstdint>

#include "game/world/effects/core/pyro.h"

struct ExplosionKind;

class PyroExplosion : public ModelPyro<2> {
 public:
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  const ExplosionKind& kind() const { return *kind_; }
  float partScale[2] = {1.0f, 1.0f};  // flak and shock: the scales of the current frames
  std::uint8_t smokeDone = 0;
  Vec3 direction{};

 protected:
  PyroExplosion(const ExplosionKind& kind, const Vec3& point, float scale, int duration, GameObject* object);
  PyroExplosion(const ExplosionKind& kind, const Vec3& point, const Vec3& direction, float scale, int duration,
                GameObject* object);

 private:
  const ExplosionKind* kind_;
  std::uint32_t models_[2] = {};  // the current frames' models; a view may hide either
  Vec3 drawn_{};                  // the last world position (kept when the object is gone)
};

// The members of the family, one row of the kind table each.
enum class ExplosionKindId : std::uint8_t { kFire, kFlak, kDust, kDirt, kSmall1, kSmall2, kShock };

// The member of the family that the kind `Id` makes, at a point, or at a point facing a
// direction (the dust and the dirt are only spawned without one).
template <ExplosionKindId Id>
class PyroExplosionOf : public PyroExplosion {
 public:
  PyroExplosionOf(const Vec3& point, float scale, int duration, GameObject* object);
  PyroExplosionOf(const Vec3& point, const Vec3& direction, float scale, int duration, GameObject* object);
};
using PyroFireExplosion = PyroExplosionOf<ExplosionKindId::kFire>;
using PyroFlak = PyroExplosionOf<ExplosionKindId::kFlak>;
using PyroDust = PyroExplosionOf<ExplosionKindId::kDust>;
using PyroDirt = PyroExplosionOf<ExplosionKindId::kDirt>;
using PyroSmall1 = PyroExplosionOf<ExplosionKindId::kSmall1>;
using PyroSmall2 = PyroExplosionOf<ExplosionKindId::kSmall2>;
using PyroShock = PyroExplosionOf<ExplosionKindId::kShock>;

// Draws nothing itself: a fire explosion at once, a shock wave after `delay` ms, both
// placed in the world.
class PyroDelayedBlast : public Pyro {
 public:
  PyroDelayedBlast(const Vec3& point, float scale, int delay, GameObject* object);
  PyroDelayedBlast(const Vec3& point, const Vec3& direction, float scale, int delay, GameObject* object);
  int Update() override;
  ModelInstance* GetInstance() override { return nullptr; }
  Vec3 direction{};
};

// The directional spawners of the family (the others are the vehicles' spawners).
void SpawnFireExplosionDirPyro(const Vec3& point, const Vec3& direction, float scale, int duration,
                               GameObject* object);
void SpawnShockDirPyro(const Vec3& point, const Vec3& direction, float scale, int duration, GameObject* object);
