// The helicopter (object type 13, settings section obj_heli): it rises on its
// participant's carrier lift, takes off, flies under one of three control schemes,
// fires rockets in pairs and machine-gun bursts, and lands back on its own carrier by
// an automatic approach once it enters the carrier's landing box. Shot down it spins
// and falls, exploding where it hits, or leaves a glowing wreck after a while.
//
// Each tick the machine that flies it runs TickUpdate (and WriteState into the tick
// record), which sets the rates and velocities; FrameUpdate, run on every machine
// every frame, spins the rotors and moves the body by them, or holds it on the lift.
// The other machines read the record (ReadState) and replay it (ApplyState).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/math/math_types.h"
#include "game/vehicles/core/aircraft.h"
#include "game/vehicles/core/marked_instance.h"
#include "game/vehicles/core/vehicle_records.h"
#include "game/vehicles/core/carrier_services.h"
#include "game/vehicles/core/height_above_ground.h"
#include "game/world/munitions/machine_gun_burst.h"
#include "interface/model.h"

class NetMessageBuffer;
class WorldHash;
struct ParticipantInput;

// The helicopter's drawable record: body, main rotor, tail rotor, then the pointer to
// the marker part every helicopter shares (the layout's '>').
using HeliInstance = MarkedInstance<3>;

enum HeliPartIndex : int { kHeliBody = 0, kHeliRotor = 1, kHeliTailRotor = 2 };
// The body model's parts: intact and wreck.
inline constexpr std::uint32_t kHeliIntactPart = 0;
inline constexpr std::uint32_t kHeliWreckPart = 3;

inline constexpr const char* kHeliLayoutMarked = "*tt^>t";
inline constexpr const char* kHeliLayoutPlain = "*tt";
inline constexpr const char* kHeliWreckLayout = "*";

// The action bits (pendingBits, and the first byte of the state record).
inline constexpr std::uint8_t kHeliRocketPending = 0x01;
inline constexpr std::uint8_t kHeliGunFiring = 0x02;
inline constexpr std::uint8_t kHeliDying = 0x04;
inline constexpr std::uint8_t kHeliActionBits = 0x07;

// The take-off countdown of the landing approach.
inline constexpr std::int32_t kHeliLandingApproach = -1;

// The control schemes (the participant's heliScheme byte).
enum HeliControlScheme : std::uint8_t { kHeliClassic = 1, kHeliButtons = 2, kHeliAirplane = 3 };

// The points of the body (x right, y up, z forward) whose touch ends a flight.
inline constexpr int kHeliContactPointCount = 10;
extern const Vec3 HeliContactPoints[kHeliContactPointCount];

// What every helicopter shares, filled by each constructor from the settings.
struct HeliClassData {
  Vec3 worldUp{0.0f, 1.0f, 0.0f};
  ModelPart markerPart{};
  Vec3 missileMidpoint{};  // between the two missile points, in body coordinates
  FuelRate fuelRate;
  const char* layout = kHeliLayoutMarked;
};
extern HeliClassData g_heliClass;

// The flare rule: the flare f moved towards the target t by one step of k (the flare
// acceleration times the step), the step shrinking as f nears +-1 in its direction.
float HeliFlareStep(float f, float t, float k);

class Heli : public Aircraft {
 public:
  Heli(Participant* owner, int poolIndex);
  ~Heli() override;

  ModelInstance* GetInstance() override { return instance.head.instance(); }
  Mat34* GetMatrix() override { return body; }
  void RemoveFromPlay() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  void ReadState(NetMessageBuffer* buffer, int time) override;
  void WriteState(NetMessageBuffer* buffer) override;
  void ApplyState() override;
  // Refuses a participant that flies a vehicle already or has no carrier, then asks
  // the carrier to raise it (refused while the carrier is busy), then Launch.
  Vehicle* Activate() override;
  // The rest of the activation once the carrier has taken the helicopter: on the
  // carrier's lift, every field as a new life starts, the gun, the exhaust flames and
  // the engine voice, then into play. The helicopter, or null.
  Vehicle* Launch(GameObject* carrier);
  float VehicleMass() override { return 8000.0f; }
  void Explode() override;
  float GaugeValue(int kind) override;
  void RefreshReserveLook() override;
  void PlaceAt(float x, float y, float z) override;

  // The steps of the tick (each for a helicopter off the lift).
  void TakeOffStep(std::int32_t ms, float startSpeed);
  void FlyingStep(float startSpeed);
  void LandingStep();
  void DyingStep();
  void FuelStep();
  void ControlClassic(const ParticipantInput& in);
  void ControlButtons(const ParticipantInput& in);
  void ControlAirplane(const ParticipantInput& in);
  void PitchToward(float input);
  // Index of the first contact point that touches (the point in world coordinates
  // into *point), or -1.
  int ContactPoint(Vec3* point);
  // The splash of a helicopter that hits the water at the point.
  void SplashWhenOnWater(const Vec3& point);

  // The weapons.
  void FireRockets();
  // Acts on the action bits: bit 0 fires a rocket pair, bit 1 steps the gun.
  void ActOnBits(std::uint8_t bits);

  void SelectBodyPart(std::uint32_t part);
  std::uint32_t BodyPart() const { return (instance.head.parts[kHeliBody].model >> 16) & 0xFF; }
  // The body pitched about its right axis (positive lowers the nose).
  void PitchBody(float angle);

  HeliInstance instance;
  Mat34* const body;

  float rotorSpin = 0.0f;
  float rotorSpinTarget = 0.0f;
  float turnRate = 0.0f;
  float twistRate = 0.0f;
  float pitchRate = 0.0f;
  float rollRate = 0.0f;
  Vec3 climbVelocity{};
  Vec3 slipVelocity{};
  Vec3 travelVelocity{};
  float rotorAngle = 0.0f;
  float tailRotorAngle = 0.0f;
  float climbSpeed = 0.0f;
  float slipSpeed = 0.0f;
  float bankTarget = 0.0f;
  float prevThrottle = 0.0f;
  std::int32_t flareMode = 0;
  float flare = 0.0f;
  std::int16_t rockets = 0;
  std::int16_t bullets = 0;
  std::int32_t nextRocketTime = 0;
  MachineGunBurst gun{};
  std::int32_t takeoffCountdown = 0;
  float exhaustScale = 0.0f;
};

// The helicopter the object is, or null.
Heli* AsHeli(GameObject* object);

// The position callback of the rocket launch sound: the midpoint of the missile points
// on the helicopter the handle (passed as the context) names; 0 when it names none.
int HeliRocketSoundPosition(float* position, void* handle);

// The helicopter's own state for the world hash of a scripted run's trace; other
// objects add nothing.
void HeliStateHash(WorldHash& hash, GameObject* object);

// Bytes of a helicopter state record after its pool index: at rest (zero velocity)
// and moving.
inline constexpr std::uint32_t kHeliStateBytesAtRest = 1 + 9 + 4 + 1 + 1 + 2 + 2;
inline constexpr std::uint32_t kHeliStateBytesMoving = kHeliStateBytesAtRest + 3;
