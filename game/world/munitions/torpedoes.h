// Torpedoes (object type 11), the PT boat's munition: a pool of 32. A launched torpedo
// slides out of its tube along the launch scene "ptboat" (played in the boat's frame),
// splashes into the water, then runs level, floating up toward the surface, speeding
// up toward its maximum, steering toward a target that is in the water and leaving a
// wake of eddies, until it runs aground, hits a building or an object, or its range is
// used up. Torpedoes carry no network state: every machine runs its own copy, and only
// the copy whose target (or, without one, whose launcher) is simulated here deals
// damage.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "interface/game_object.h"
#include "interface/model.h"
#include "game/world/munitions/projectiles.h"
#include "interface/vehicle.h"

struct Scene;

inline constexpr int kTorpedoPoolSize = 32;
// The scene nodes of the two tubes: tube 1 leaves from node 2, every other from node 3.
inline constexpr int kTorpedoTubeNode1 = 2;
inline constexpr int kTorpedoTubeNode2 = 3;

// Notify codes sent to the launcher.
enum TorpedoNotify : int {
  kNotifyTorpedoAground = 17,
  kNotifyTorpedoBuilding = 18,
  kNotifyTorpedoObject = 19,
  kNotifyTorpedoRange = 20,
};

// States (the base's state byte).
enum TorpedoState : std::uint8_t {
  kTorpedoLaunching = 0,
  kTorpedoRunning = 1,
};

// A one-part munition (game/world/munitions/projectiles.h): its `pendingBits` bit 0
// says whether this copy deals damage.
class Torpedo : public Munition {
 public:
  explicit Torpedo(int index);
  void TickUpdate() override;
  void FrameUpdate() override;

  ObjectHandle launcher = 0;
  std::uint16_t launchTimer = 0;  // ms in the launch animation
  std::uint8_t tube = 0;
  float speed = 0.0f;             // units per second
  float rangeLeft = 0.0f;
  std::int32_t nextWakeTime = 0;  // game ms
  Vec3 lastWakePoint{};
  std::int32_t splashed = 0;
  ObjectHandle target = 0;

 private:
  void Run(float dt);
  // The run's end where it met something: a small explosion (the first kind for an
  // object hit, else the second; attached to the object hit, if any), the splash, the
  // sound, the launcher told, out of play.
  void Explode(bool objectHit, GameObject* attachTo, int code);
};

// The torpedoes' manager, holding the launch scene from the first pool build on.
class TorpedoManager : public ObjectManager {
 public:
  TorpedoManager() { type = kObjectTorpedo; }
  ~TorpedoManager() override;
  Scene* launchScene = nullptr;
};
extern TorpedoManager g_torpedoes;

// Builds the 32 torpedoes (null: the program's own manager), loading the launch scene
// "ptboat" the first time: 0; kResultFail with the pool empty when the scene cannot be
// loaded (an "ERROR: " line names it); out of memory with the pool empty.
Result BuildTorpedoPool(ObjectManager* manager);
// The first idle torpedo launched by the launcher from the tube (the PT boat passes
// the count of torpedoes it has left: 2 for the first, 1 for the second) toward the
// target (or none); null when none is idle.
Torpedo* LaunchTorpedo(ObjectManager* manager, GameObject* launcher, std::uint8_t tube, GameObject* target);
// The tube's node of the launch scene at the time (ms), in the boat's frame; the
// identity without the scene.
Mat34* TorpedoTubeMatrix(ObjectManager* manager, Mat34* out, int time, std::uint8_t tube);
// One step of the wake: three eddies one spacing on from the last wake point toward
// the torpedo, or at the torpedo when it is within a spacing (caught up: the next step
// is due 40 to 69 ms later).
void TorpedoWakeStep(Torpedo* torpedo);
