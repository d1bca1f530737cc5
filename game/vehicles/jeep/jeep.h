// The jeep: the fast four-wheeled ground vehicle of the player vehicles (object type
// 17, settings section obj_jeep). It drives with the shared ground drive model on four
// sprung wheels (the wheel physics step), turns a twin machine gun toward the nearest
// enemy, carries a team flag, floats on deep water on swollen wheels, and burns out,
// blows apart and leaves a wreck when destroyed. While the FUBAR switch is on, a
// human's jeep carries a bomb instead of the gun and blows itself up on the fire
// button.
//
// Each tick the machine that simulates the jeep runs TickUpdate (and WriteState into
// the tick record); the others read the record (ReadState) and replay it
// (ApplyState). FrameUpdate carries the body between ticks, steers, rolls and swells
// the wheels, works the springs, turns the gun and holds the jeep on the bunker lift.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "game/vehicles/core/marked_instance.h"
#include "game/vehicles/core/vehicle_records.h"
#include "game/vehicles/physics/wheel_set.h"
#include "game/world/munitions/machine_gun_burst.h"
#include "interface/model.h"

class NetMessageBuffer;
class WorldHash;

// The jeep's drawable record: body, gun and the four wheels, then the marker part that
// every jeep shares (the layout's '>').
using JeepInstance = MarkedInstance<6>;

// Parts of the jeep's instance; the wheels in the wheel physics' order.
enum JeepPartIndex : int {
  kJeepBody = 0,
  kJeepGun = 1,
  kJeepWheelLF = 2,
  kJeepWheelRF = 3,
  kJeepWheelRB = 4,
  kJeepWheelLB = 5,
};
// The body model's parts: intact and wreck.
inline constexpr std::uint32_t kJeepIntactPart = 0;
inline constexpr std::uint32_t kJeepWreckPart = 1;

// Bits of the record's flag byte (pendingBits keeps them on a copy run elsewhere).
inline constexpr std::uint8_t kJeepShotPending = 0x10;
inline constexpr std::uint8_t kJeepFlagAboard = 0x20;  // with the flag's team in bits 0..3
inline constexpr std::uint8_t kJeepHorn = 0x40;
inline constexpr std::uint8_t kJeepFlagTeamMask = 0x0F;

// Input bits the jeep reads: fire, the horn (pressed and changed), the flag button.
inline constexpr std::uint32_t kJeepInputFire = 0x01;
inline constexpr std::uint32_t kJeepInputHorn = 0x0C;
inline constexpr std::uint32_t kJeepInputFlag = 0xC0;

// How long the engine takes to start, in game time (the length of its start sound).
inline constexpr std::int32_t kJeepEngineStartMs = 900;

inline constexpr const char* kJeepLayoutMarked = "*ttttt^>t";
inline constexpr const char* kJeepLayoutPlain = "*ttttt";
inline constexpr const char* kJeepLiftLayoutMarked = "@1*ttttt^>t";
inline constexpr const char* kJeepLiftLayoutPlain = "@1*ttttt";
inline constexpr const char* kJeepWreckLayout = "*";

// What every jeep shares, filled by each constructor from the settings of the time.
struct JeepClassData : GroundClassData {
  JeepClassData()
      : GroundClassData({kJeepLayoutMarked, kJeepLayoutPlain, kJeepLiftLayoutMarked, kJeepLiftLayoutPlain}) {}
};
extern JeepClassData g_jeepClass;

// The participant has a controller played at this machine that is not human.
bool ParticipantIsLocalComputer(const Participant* participant);

class Jeep : public GroundVehicle {
 public:
  Jeep(Participant* owner, int poolIndex);
  ~Jeep() override;

  ModelInstance* GetInstance() override { return instance.head.instance(); }
  Mat34* GetMatrix() override { return bodyMatrix; }
  void RemoveFromPlay() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  void ReadState(NetMessageBuffer* buffer, int time) override;
  void WriteState(NetMessageBuffer* buffer) override;
  void ApplyState() override;
  // The rest of the activation once the lift has taken the jeep: on the lift of the
  // bunker (null: where it stands), a new life, the gun, the effects, into play.
  Vehicle* Launch(GameObject* bunker) override;
  float VehicleMass() override;
  int AttachFlag(Flag* flag) override;
  void DropFlag() override;
  void Explode() override;
  float GaugeValue(int kind) override;
  int Rearm(float seconds, int refill) override;
  void RefreshReserveLook() override;
  void PlaceAt(float x, float y, float z) override;
  // The body origin's height above the ground when the jeep stands at rest.
  virtual float WheelRest();

  // Everything a new life starts with (run by Launch).
  void Reset();
  // Fires the shot the pending bit asks for (a bomb jeep blows up instead).
  void FireStep();
  // One tick of the dying sequence (state 10 and above).
  void DyingStep();
  // The burst that breaks the jeep up: fire, smoke, the sound, six pieces, the wreck's
  // look; a human's FUBAR jeep drops its bomb.
  void BlowApart();

  // A bomb jeep: the FUBAR switch is on and a human (or remote) participant drives it.
  bool IsBombJeep() const;
  // The body part's model word selecting the intact or the wrecked part.
  void SelectBodyPart(std::uint32_t part);
  std::uint32_t BodyPart() const { return (instance.head.parts[kJeepBody].model >> 16) & 0xFF; }
  // The collision box: the body box of the present look, grown by the wheels.
  void RebuildBoxes();
  // The springs at rest and the wheel parts at their rest heights.
  void SpringsAtRest();
  // The gun part: its model and place (the bomb in a bomb jeep) and its rotation.
  void ArmGun();
  void SetGunYaw(float yaw);
  float GunYaw() const;

  JeepInstance instance;
  WheelSet body;
  ModelBox modelBox{};  // the body model's box for its present look
  float stretch = 0.0f;
  float stretchSpeed = 0.0f;
  std::uint8_t barrelSide = 1;
  std::uint8_t fireThisTick = 0;
  std::uint16_t bullets = 0;
  float gunAimSpeed = 0.0f;
  float targetGunYaw = 0.0f;
  float steerAngle = 0.0f;
  float wheelRoll = 0.0f;
  std::int32_t engineStartTime = 0;  // game ms when the engine began to start
  MachineGunBurst gun{};

};

// The jeep the object is, or null.
Jeep* AsJeep(GameObject* object);

// The byte a gun yaw is sent as: the yaw brought into -pi..pi, times 127 / pi,
// truncated and held to -127..127.
std::int8_t JeepGunYawByte(float yaw);

// The jeep's own state for the world hash of a scripted run's trace; other objects add
// nothing.
void JeepStateHash(WorldHash& hash, GameObject* object);

// Bytes of a jeep state record after its pool index: at rest (zero velocity) and
// moving.
inline constexpr std::uint32_t kJeepStateBytesAtRest = 1 + 1 + 1 + 9 + 4 + 2;
inline constexpr std::uint32_t kJeepStateBytesMoving = kJeepStateBytesAtRest + 3;
