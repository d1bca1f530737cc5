// The three flying munitions as objects of their pools: the guided missile (type 8),
// the unguided rocket (type 7) and the ballistic mortar shell (type 9). None sends
// network state; the `pendingBits` bit 0 of each says whether this copy deals damage.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/game_object.h"
#include "interface/model.h"

struct Sound;

// One part, layout "*": part 0's matrix is the munition's orientation and position.
class Munition : public GameObject {
 public:
  Munition(std::uint32_t objectType, int index);
  ModelInstance* GetInstance() override { return record.instance(); }
  Mat34* GetMatrix() override;
  int IsLocal() override { return pendingBits & 1; }

  Mat34& Matrix() { return *GetMatrix(); }
  Vec3 Position() { return Matrix().Translation(); }
  void SetPosition(const Vec3& p) { Matrix().SetTranslation(p); }

  ModelInstanceOf<1> record{};
};

class Missile : public Munition {
 public:
  explicit Missile(int index) : Munition(8, index) {}
  void RemoveFromPlay() override;
  void TickUpdate() override;
  void FrameUpdate() override;

  std::uint8_t kind = 0;
  std::int16_t trailTimer = 0;  // ms until the next smoke puff
  float rangeLeft = 0.0f;
  float speed = 0.0f;
  ObjectHandle launcher = 0;
  ObjectHandle target = 0;
  Vec3 velocity{};
  float flameLength = 0.0f;
  // The target's missile lock count went up for this missile at launch: only then does
  // its removal lower it, so that it never takes another missile's lock.
  std::uint8_t raisedLock = 0;

 private:
  // The blast of the ASV and jet kinds where the missile ends (only when local).
  void Blast();
};

class Rocket : public Munition {
 public:
  explicit Rocket(int index) : Munition(7, index) {}
  void TickUpdate() override;
  void FrameUpdate() override;

  std::uint8_t kind = 0;         // never 3 (stored as 4)
  std::int32_t lifeLeft = 0;     // ms of flight left
  std::int32_t launchTime = 0;
  std::int32_t nextTrailTime = 0;
  ObjectHandle launcher = 0;
  Vec3 direction{};              // unit
  float speed = 0.0f;
  float flameLength = 0.0f;

 private:
  void Blast();
};

class MortarShell : public Munition {
 public:
  explicit MortarShell(int index) : Munition(9, index) {}
  ~MortarShell() override;
  void RemoveFromPlay() override;
  void TickUpdate() override;
  void FrameUpdate() override;

  std::uint8_t kind = 0;
  ObjectHandle owner = 0;
  Vec3 launchVelocity{};
  float launchHeight = 0.0f;
  std::uint8_t ringCount = 0;
  std::uint32_t timer = 0;  // ms since launch while flying, since impact afterwards
  Sound* voice = nullptr;   // the bomb whistle
  // Struck: the model is gone and the blast rings follow. Kept beside the model, so
  // that a row without a model still flies.
  std::uint8_t struck = 0;

 private:
  void ReleaseVoice();
};

// The parameter blocks of obj_missile, obj_rocket and obj_mortar by kind, as the
// munitions read them (a kind outside the table reads the std block).
struct MissileBlock {
  ModelHandle model;
  float maxSpeed, thrust, range;
  std::int32_t strength;
  float turnRate;
  Vec3 flame;
  float splashScale;
};
MissileBlock MissileBlockOf(int kind);

struct RocketBlock {
  ModelHandle model;
  float speed, range;
  std::int16_t strength;
};
// Model, speed, range and strength of the stored kind.
RocketBlock RocketBlockOf(int kind);
// Flame and trail point and splash scale of the shown kind: std for 0, shell for 1,
// ptboat for 2, heli for 3 and 4.
Vec3 RocketFlamePoint(int kind);
float RocketSplashScale(int kind);

struct MortarRow {
  ModelHandle model;
  std::int16_t damage;
  std::uint8_t steps;
  std::int16_t stepTime;
  std::int16_t damageRadius;
  float splashScale;
};
MortarRow MortarRowOf(int kind);
