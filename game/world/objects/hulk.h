// Wrecks: what a destroyed vehicle leaves (object type 21, a pool of 16). A ground
// vehicle's wreck lies still or slides and tumbles with the motion it had, and can be
// shot to pieces; an aircraft's wreck falls, pitching nose-down, and bursts into mortar
// shells when it meets the ground, a building, a carrier or a vehicle. A ground wreck
// that no vehicle is near disappears; when all 16 are in play the oldest makes room.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "interface/game_object.h"
#include "interface/model.h"

inline constexpr std::uint32_t kObjectHulk = 21;
inline constexpr int kHulkPoolSize = 16;

// How a wreck moves.
enum HulkMode : std::int32_t {
  kHulkAtRest = 0,     // an ASV standing still: no gravity, no crash test
  kHulkTumbling = 1,   // ground vehicles: slides and tumbles with its motion
  kHulkHeli = 2,       // falls, pitching nose-down
  kHulkJet = 3,
};

class Hulk : public GameObject {
 public:
  explicit Hulk(int poolIndex);
  ModelInstance* GetInstance() override { return instance.instance(); }
  Mat34* GetMatrix() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  // Removes the wreck when the amount uses up its strength (1) or when its strength is
  // below 0 (0); otherwise wears it down (0). No explosion.
  int TakeDamage(int amount, int extra, GameObject* attacker) override;

  Vec3 Position() const { return {instance.parts[0].pos[0], instance.parts[0].pos[1], instance.parts[0].pos[2]}; }

  ModelInstanceOf<1> instance{};
  // Positive: hit points left, no crash explosion. Zero or below: any hit removes it,
  // and a crash bursts into shells (a bomb per 64 below -64, then ASV shells).
  std::int32_t strength = 0;
  std::int32_t nextCheck = 0;   // game ms of the next nearness check
  Vec3 velocity{};              // units per second
  Vec3 rates{};                 // pitch, roll, turn in radians per second
  std::int32_t mode = kHulkAtRest;

 private:
  void Crash();
  bool CrashAhead(float dt);
};

// The wrecks' manager (type 21).
class HulkManager : public ObjectManager {
 public:
  HulkManager() { type = kObjectHulk; }
};
extern HulkManager g_hulks;

// Builds the pool of 16 at game start (a null manager is g_hulks) and makes it the
// world's wreck manager. 0, or 0x8007000E with the pool empty.
Result BuildHulkPool(ObjectManager* manager);

// A wreck where the vehicle died: `head` is the vehicle's instance head (next, layout,
// radius, colour, team, flags are copied; the layout becomes "*") and `part` its part 0
// (model and world matrix), with the strength, mode, velocity (units per second) and
// rates (pitch, roll, turn in radians per second). With every wreck in play the oldest
// is removed first. The wreck, or null. A null manager is g_hulks.
Hulk* SpawnHulk(ObjectManager* manager, const ModelInstance& head, const ModelPart& part, int strength, int mode,
                const Vec3& velocity, const Vec3& rates);
