// The submarine (object type 22): the one battlefield object owned by nobody. It
// punishes players who stray far outside the playing area: when a vehicle driven by a
// human on this machine is farther from the middle than the lurk radius, it picks the
// vehicle, waits, surfaces in the vehicle's path with a whirlpool, rams it when it
// comes too close and fires missiles at it from the water until the vehicle is gone or
// out of range; then it dives with a whirlpool and lurks again. Each machine's
// submarine hunts that machine's vehicles; its launches are sent to the others, which
// replay them.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "interface/game_object.h"
#include "interface/model.h"

class NetMessageBuffer;
class WorldHash;

inline constexpr std::uint32_t kObjectSubmarine = 22;
// A hit of this much is a ram.
inline constexpr int kSubmarineRamDamage = 1000;
// The heights of the missiles' start: the local launch, the replay of a remote one,
// and the splash.
inline constexpr float kSubmarineMissileHeight = 0.2f;
inline constexpr float kSubmarineReplayHeight = 0.5f;
inline constexpr float kSubmarineSplashHeight = 0.1f;

enum SubmarineState : std::uint8_t {
  kSubLurking = 0,
  kSubWaiting = 1,    // target chosen, still hidden
  kSubAttacking = 2,  // surfaced
  kSubDiving = 3,
};

class Submarine : public GameObject {
 public:
  Submarine();
  ModelInstance* GetInstance() override { return instance.instance(); }
  Mat34* GetMatrix() override;
  // The submarine never leaves its manager's active list: it is shown and hidden
  // through the objects in play.
  void RemoveFromPlay() override {}
  void TickUpdate() override;
  void FrameUpdate() override;
  // The replay of a launch made on another machine.
  void ReadState(NetMessageBuffer* buffer, int recordTime) override;

  Mat34& Matrix() { return *GetMatrix(); }
  Vec3 Position() { return Matrix().Translation(); }
  // The lurk circle from the map and its buoys.
  void ComputeLurkCircle();

  ModelInstanceOf<1> instance{};
  ObjectHandle target = 0;
  Vec3 lurkCentre{};
  float lurkRadius = 0.0f;
  float hiddenY = 0.0f;   // the whole hull under water
  float surfacedY = 0.0f;
  float riseTime = 0.0f;  // seconds from one height to the other
  std::int32_t nextTime = 0;

 private:
  GameObject* ChooseTarget();
  void Surface(GameObject* v);
  void Fire(GameObject* v);
  void Whirlpool();
  void Hide();
};

// The submarine's manager: the one submarine, and the launch records of type 22.
class SubmarineManager : public ObjectManager {
 public:
  SubmarineManager() { type = kObjectSubmarine; }
  // A count byte, then that many launches.
  void ReadRecords(NetMessageBuffer* buffer, int recordTime) override;
  // Deletes the submarine and forgets it.
  void ClearAll() override;
  Submarine* submarine = nullptr;
};
extern SubmarineManager g_submarines;

// Builds the one submarine into the manager (null: the program's own), lists the
// manager and puts the submarine on its active list: 0, or out of memory.
Result BuildSubmarine(ObjectManager* manager);

// The submarine's state for the world hash (nothing while none is built).
void SubmarineStateHash(WorldHash& hash);
