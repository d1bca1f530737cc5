// The tank: the tracked battle tank of the player vehicles (object type 16, settings
// section obj_tank). It drives on two tracks with the shared ground drive model and
// the tracked physics step, aims its gun up and down on a turret fixed to the body,
// fires twin shells with recoil, and burns out and leaves a wreck when destroyed.
//
// Each tick the machine that simulates the tank runs TickUpdate (and WriteState into
// the tick record); the others read the record (ReadState) and replay it
// (ApplyState). FrameUpdate moves the body by its velocity and turn rates over the
// frames between ticks, animates the tracks and the gun, and holds the tank on the
// bunker lift while it rides it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/math/math_types.h"
#include "game/vehicles/core/chase_readings.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "game/vehicles/core/marked_instance.h"
#include "game/vehicles/core/vehicle_records.h"
#include "game/vehicles/physics/tracked_body.h"
#include "interface/model.h"

class NetMessageBuffer;
class WorldHash;

// The tank's drawable record: body, turret and gun, then the pointer to the marker
// part that every tank shares (the layout's '>').
using TankInstance = MarkedInstance<3>;

// Parts of the tank's instance.
enum TankPartIndex : int { kTankBody = 0, kTankTurret = 1, kTankGun = 2 };
// The body model's parts: intact and wreck.
inline constexpr std::uint32_t kTankIntactPart = 0;
inline constexpr std::uint32_t kTankWreckPart = 1;
// The pending fire bit of pendingBits.
inline constexpr std::uint8_t kTankFirePending = 0x01;

// The shapes the tank's layouts take: with the marker, without it (the no-teams
// mode), each also with the lift prefix "@1" while the tank rides its bunker lift,
// and the wreck's.
inline constexpr const char* kTankLayoutMarked = "*t(t)^>t";
inline constexpr const char* kTankLayoutPlain = "*t(t)";
inline constexpr const char* kTankLiftLayoutMarked = "@1*t(t)^>t";
inline constexpr const char* kTankLiftLayoutPlain = "@1*t(t)";
inline constexpr const char* kTankWreckLayout = "*";

// What every tank shares, filled by each constructor from the settings of the time;
// also the midpoint of the two muzzles.
struct TankClassData : GroundClassData {
  TankClassData()
      : GroundClassData({kTankLayoutMarked, kTankLayoutPlain, kTankLiftLayoutMarked, kTankLiftLayoutPlain}) {}
  Vec3 gunMidpoint{};
};
extern TankClassData g_tankClass;

class Tank : public GroundVehicle, public ChaseCameraSubject {
 public:
  Tank(Participant* owner, int poolIndex);
  ~Tank() override;

  ModelInstance* GetInstance() override { return instance.head.instance(); }
  Mat34* GetMatrix() override;
  float BottomOffset() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  void ReadState(NetMessageBuffer* buffer, int time) override;
  void WriteState(NetMessageBuffer* buffer) override;
  void ApplyState() override;
  // The rest of the activation once the lift has taken the tank: on the lift of the
  // bunker (null: at the origin), every field as a new life starts, the effects and
  // the engine voice, then into play. The tank, or null for a participant that drives
  // a vehicle already.
  Vehicle* Launch(GameObject* bunker) override;
  float VehicleMass() override;
  float GaugeValue(int kind) override;
  int Rearm(float seconds, int refill) override;
  void RefreshReserveLook() override;
  void PlaceAt(float x, float y, float z) override;
  void ReadForChaseCamera(ChaseReadings* out) override;

  // One tick of the gun's aim from the participant's y axis (alive only).
  void GunControl();
  // Fires the pending shot (nothing without the pending fire bit).
  void FireShells();
  // One tick of the dying sequence (state 10 and above).
  void TankMotionStep();

  // The body part's model word: the body model, the part it selects (intact or
  // wreck) and the track frames in the high byte.
  void SelectBodyPart(std::uint32_t part);
  std::uint32_t BodyPart() const { return (instance.head.parts[kTankBody].model >> 16) & 0xFF; }
  std::uint8_t TreadByte() const { return std::uint8_t(instance.head.parts[kTankBody].model >> 24); }
  // The gun part's rotation for the pitch now.
  void SetGunRotation();
  // The wreck's look: body part 1, its box, the layout "*".
  void WreckLook();

  TankInstance instance;
  TrackedBody body;
  ModelBox box{};  // the body box grown to hold the turret
  float treadPhase[2] = {0.0f, 0.0f};
  float gunPitch = 0.0f;
  float gunPitchRate = 0.0f;
  std::int32_t nextFireTime = 0;
  std::int32_t lastAimTime = 0;
  std::int16_t shells = 0;

  // The gun pitch of the last received state record.
  float recvGunPitch = 0.0f;
};

// The tank the object is, or null.
Tank* AsTank(GameObject* object);

// The position callback of the firing sound: the midpoint of the two muzzles on the
// object the handle (passed as the context) names; 0 when it names none.
int TankGunSoundPosition(float* position, void* handle);

// The tank's own state for the world hash of a scripted run's trace; other objects
// add nothing.
void TankStateHash(WorldHash& hash, GameObject* object);

// Bytes of a tank state record after its pool index: at rest (zero velocity) and
// moving.
inline constexpr std::uint32_t kTankStateBytesAtRest = 1 + 9 + 4 + 1 + 2 + 1 + 1;
inline constexpr std::uint32_t kTankStateBytesMoving = kTankStateBytesAtRest + 3;
