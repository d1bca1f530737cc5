// Men: the soldiers who run out of a building when an effect string sends them
// (object type 19, eight per participant). A man flees the nearest vehicle, feels his
// way round obstacles, is crushed by a vehicle that drives over him, torn apart by
// heavy damage, and leaves play when he falls off the world, when no vehicle exists
// or after a while far from every vehicle. Men send nothing over the network: every
// machine runs its own.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "interface/game_object.h"

struct Complex;

inline constexpr std::uint32_t kObjectMan = 19;
inline constexpr int kMenPerParticipant = 8;
inline constexpr int kManRunModels = 28;

class Man : public GameObject {
 public:
  Man(int poolIndex, int colour);
  ModelInstance* GetInstance() override { return instance.instance(); }
  Mat34* GetMatrix() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  int TakeDamage(int amount, int extra, GameObject* attacker) override;

  // Into play at the point (on the ground), facing away from `from`, thinking first
  // after `thinkDelay` ms.
  Man* ManStart(const Vec3& point, const Vec3& from, int thinkDelay);
  bool Dead() const;
  float Heading() const;
  Vec3 Position() const { return {instance.parts[0].pos[0], instance.parts[0].pos[1], instance.parts[0].pos[2]}; }

  ModelInstanceOf<1> instance{};
  std::int16_t thinkCountdown = 0;
  std::int16_t farTimer = 0;
  float runDistance = 0.0f;
  float speed = 0.0f;
  float verticalSpeed = 0.0f;
  float turnOffset = 0.0f;

 private:
  void SetHeading(float h);
  bool TryStep(float turn, float* outY);
  void DyingStep();
};

// The men's manager (type 19).
class ManManager : public ObjectManager {
 public:
  ManManager() { type = kObjectMan; }
};
extern ManManager g_men;

// The largest radius of the standing and the first eleven run models, computed once.
float ManRadius();
// How far the man's origin lies above his feet (from the standing model's box).
float ManFootOffset();
// Run frame i's model (0..27).
std::int32_t ManRunModel(int frame);
// The run frames per cycle: the setting held to 1..28.
int ManFramesPerCycle();

// Builds the pool at game start: eight men for every participant of the game, in the
// order of its participant list. 0, or 0x8007000E with the pool empty.
Result BuildMen();
// Sends a free man of the complex's colour out of building `building` (from 1) with a
// heading between the two angles (radians) plus the complex's; null when no man is
// free or the building number is out of range.
Man* ManSpawnFromBuilding(Complex* complex, int building, float leastHeading, float greatestHeading);
