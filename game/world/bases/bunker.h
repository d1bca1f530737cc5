// Bunkers: each player colour's underground hangar with its vehicle lift (object type
// 1, one per bunker complex of the map). The lift brings a launched vehicle up out of
// the pit while the two doors slide open, and takes a vehicle of the owner that asks to
// go home down out of play; while it moves, a kill box above it destroys what stands in
// the way. A five-building bunker blinks its signal building while an owner's vehicle
// stands on it. Only the start of a descent travels over the network.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "interface/game_object.h"
#include "interface/model.h"

struct Building;
struct Complex;
struct Sound;
class NetMessageBuffer;
class Vehicle;

inline constexpr std::uint32_t kObjectBunker = 1;

// The lift's states.
enum BunkerLiftState : std::uint8_t {
  kLiftIdle = 0,
  kLiftRaiseRequested = 1,
  kLiftLowerRequested = 2,
  kLiftLowering = 3,
  kLiftRaising = 4,
};

// The signal building's countdown (ms) and the part of it in which the signal shows.
inline constexpr int kBunkerSignalMs = 800;
inline constexpr int kBunkerSignalShownMs = 400;

class Bunker : public GameObject {
 public:
  // Binds itself to the complex: takes over its part link (the doors and platform it
  // moves), its bound-object word, its layout and instance flags.
  Bunker(Complex* complex, int poolIndex);
  // Gives the complex back its own parts; releases the motor voice.
  ~Bunker() override;
  ModelInstance* GetInstance() override;
  Mat34* GetMatrix() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  void ReadState(NetMessageBuffer* buffer, int tick) override;
  int IsLocal() override;

  // Sets the travel (kept unclamped in `lift`) and places doors and platform.
  void SetLift(float t);

  Complex* complex = nullptr;
  ModelPart parts[5] = {};
  ModelPart* complexParts = nullptr;
  float lift = 0.0f;
  ObjectHandle liftVehicle = 0;
  std::uint8_t liftState = kLiftIdle;
  std::int16_t signalCountdown = 0;
  std::uint8_t wakeFlag = 0;
  Building* signalBuilding = nullptr;
  Sound* motorVoice = nullptr;

 private:
  void KillBox();
  void StartMotor();
};

// The bunkers' manager (type 1).
class BunkerManager : public ObjectManager {
 public:
  BunkerManager() { type = kObjectBunker; }
};
extern BunkerManager g_bunkers;

// Builds the pool at game start from the map's bunker complexes and gives each colour
// its bunker and bunker box. 0; 0x80004005 (with "ERROR: " lines, nothing built) when
// a colour has more than one bunker; 0x8007000E when a bunker cannot be added.
Result BuildBunkers();

// The bunker an object is, or null (null, or an object of another type).
Bunker* AsBunker(GameObject* object);

// The operations the vehicles call on their participant's bunker (or the one their
// sitsOn names). Each accepts null or a non-bunker object and then does nothing
// (answering 0, or, for the position, the bunker-less default).
//
// Asks the lift to bring the vehicle up: 1 when accepted, 0 when the lift is busy.
// The next tick starts the rise; at its end the vehicle's Detach is called.
int BunkerLiftRaise(GameObject* bunker, Vehicle* vehicle);
// Asks the lift to take the vehicle down: 1 when accepted, 0 when busy. The lift
// stands at travel 1 at once; at the end of the descent the vehicle's RemoveAndForget.
int BunkerLiftLower(GameObject* bunker, Vehicle* vehicle);
// A vehicle of the owner stands wholly on the bunker: it runs again and its signal
// blinks. Only while the lift is idle.
void BunkerWake(GameObject* bunker);
// The lift floor point for a body whose origin lies `offset` above its lowest point,
// written to `out` (a static point when null) and answered; `heading` (when not null)
// gets the bunker's heading in radians. A null bunker answers the origin, heading 0.
Vec3* BunkerLiftPosition(GameObject* bunker, float offset, Vec3* out, float* heading);
// The world height of the lift floor plus `offset` (0 for a null bunker).
float BunkerLiftHeight(GameObject* bunker, float offset);
