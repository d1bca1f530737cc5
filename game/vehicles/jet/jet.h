// The jet fighter (object type 14, settings section obj_jet), which can also hover. In
// the ordinary games it rises on its participant's carrier lift, takes off, flies (a
// hover below a threshold speed, the easy or the full controls above it) and lands back
// on its own carrier; in the jet-only games it starts in the air on a ring around the
// map centre. It fires missiles from two wing mounts at a target it has held in a
// narrow cone, a machine gun, and drops one bomb per flight.
//
// Each tick the machine that flies it runs TickUpdate (jet_flight.cpp) and WriteState;
// FrameUpdate (jet_weapons.cpp), run on every machine every frame, moves and turns the
// body by its velocity and rates, or holds it on the lift. The other machines read the
// record (ReadState) and replay it (ApplyState).
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/vehicles/core/aircraft.h"
#include "game/vehicles/core/chase_readings.h"
#include "game/vehicles/core/marked_instance.h"
#include "game/vehicles/core/vehicle_records.h"
#include "game/world/munitions/machine_gun_burst.h"
#include "interface/model.h"

class NetMessageBuffer;
class WorldHash;
struct ParticipantInput;

// Body and bomb, then the pointer to the marker part every jet shares.
using JetInstance = MarkedInstance<2>;
enum JetPartIndex : int { kJetBody = 0, kJetBomb = 1 };

// The body model's looks (its part index).
enum JetLook : std::uint32_t { kJetIntact = 0, kJetLeftWingOff = 1, kJetRightWingOff = 2, kJetWreck = 3 };

// The layouts by bomb aboard and the mode's no-marker bit.
struct JetLayoutPair {
  const char* noBomb;
  const char* bomb;
};
inline constexpr JetLayoutPair kJetLayoutsMarked{"*_^>t", "*t^>t"};
inline constexpr JetLayoutPair kJetLayoutsPlain{"*", "*t"};

// The action bits (pendingBits, and the first byte of the state record).
inline constexpr std::uint8_t kJetMissile1 = 0x01;
inline constexpr std::uint8_t kJetMissile2 = 0x02;
inline constexpr std::uint8_t kJetOnCarrier = 0x08;
inline constexpr std::uint8_t kJetGunFiring = 0x10;
inline constexpr std::uint8_t kJetBankLimit = 0x20;  // kept; in the record: the lock is not yet complete
inline constexpr std::uint8_t kJetDying = 0x40;
inline constexpr std::uint8_t kJetBombAboard = 0x80;  // in the record only
inline constexpr std::uint8_t kJetShotBits = kJetMissile1 | kJetMissile2 | kJetGunFiring;

// The flight states below 0 (above 0: the take-off countdown in ms; 0 flying).
enum JetFlightState : std::int32_t {
  kJetFlying = 0,
  kJetOnDeck = -1,
  kJetFinalApproach = -2,
  kJetLeftWingLost = -3,
  kJetRightWingLost = -4,
  kJetShotDown = -5,
};

// The bomb byte's drop that waits for the jet to be upright.
inline constexpr std::uint8_t kJetBombWaiting = 0xFF;

// The contact points of the body (x right, y up, z forward), in test order; the last
// only with the bomb aboard.
inline constexpr int kJetContactPointCount = 7;
extern const Vec3 JetContactPoints[kJetContactPointCount];

// The jet's lock-on record: the target and lock time the HUD reads, then the cone's
// half-angle.
struct JetLockOnRecord {
  LockOnRef ref{0, 0};
  float halfAngle = 0.0f;
};

// What every jet shares.
struct JetClassData {
  FuelRate fuelRate;
  JetLayoutPair layouts = kJetLayoutsMarked;
  ModelPart markerPart{};
  // The hover wobble: two signed bytes stirred by every jet's tick.
  std::int8_t hoverNoise[2] = {0, 0};
};
extern JetClassData g_jetClass;

// Seeds the hover wobble from the program's generator's state (without drawing from
// it); every jet's constructor calls it, so that a scripted run starts alike.
void JetSeedHoverNoise();

class Jet : public Aircraft, public ChaseCameraSubject {
 public:
  Jet(Participant* owner, int poolIndex);
  ~Jet() override;

  ModelInstance* GetInstance() override { return instance.head.instance(); }
  Mat34* GetMatrix() override { return body; }
  float BottomOffset() override;
  void RemoveFromPlay() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  void ReadState(NetMessageBuffer* buffer, int time) override;
  void WriteState(NetMessageBuffer* buffer) override;
  void ApplyState() override;
  void RemoveAndForget() override;
  // Refuses a participant that flies a vehicle already or has no carrier, then asks the
  // carrier to raise it (refused while busy), then Launch.
  Vehicle* Activate() override;
  // The rest of the activation on the carrier's lift: every field as a new life starts,
  // the bomb from the participant's stock, the gun, the flames, the engine voice.
  Vehicle* Launch(GameObject* carrier);
  // Into play in the air: on the ring around the map centre, as far from every vehicle
  // in play as the candidates allow, level, facing the centre, flying.
  Vehicle* ActivateAirborne() override;
  float VehicleMass() override { return 10000.0f; }
  void Explode() override;
  float GaugeValue(int kind) override;
  LockOnRef* LockOnRecord() override { return &lock.ref; }
  void RefreshReserveLook() override;
  void PlaceAt(float x, float y, float z) override;
  void ReadForChaseCamera(ChaseReadings* out) override;

  // The tick's steps (jet_flight.cpp).
  void TakeOffStep();
  void FlyingStep();
  void FlightStep(float throttleValue);
  void RecoverAttitude(float pitch, float roll);
  void FinalApproachStep();
  void DeckStep();
  void DyingStep();
  // The attitude corrections of the landing: roll level, then pitch level, then the
  // carrier's heading.
  void LandingAttitude(const Vec3& carrierForward);
  // The lift point of the carrier raised by the jet's bottom offset.
  Vec3 LiftTarget(GameObject* carrier);
  // Index of the first contact point that touches, or -1; the last tested point into
  // *point when given.
  int ContactTest(int skip, Vec3* point);
  void SplashWhenOnWater(const Vec3& point);
  void DropLock();

  // The weapons (jet_weapons.cpp).
  void WeaponTriggers();
  void LockOnStep();
  // Acts on the shot bits: a missile, the gun.
  void ActOnBits(std::uint8_t bits);
  void LaunchJetMissile(int side, ObjectHandle target);
  void DropBomb();
  void WingOff(int side);
  void CrashExplosion();
  void SpawnFlames(float mainScale);
  // The bomb's last known position, refreshed from the dropped bomb while it flies.
  const Vec3& BombPosition();

  void SelectLook(std::uint32_t look);
  std::uint32_t Look() const { return (instance.head.parts[kJetBody].model >> 16) & 0xFF; }
  const char* LayoutFor(std::uint8_t bomb) const;
  bool Upright() const { return (*body)[4] >= 0.0f; }

  JetInstance instance;
  Mat34* const body;

  float yawRate = 0.0f;
  float pitchRate = 0.0f;
  float rollRate = 0.0f;
  float turnPitch = 0.0f;
  MachineGunBurst gun{};
  std::int32_t flightState = 0;
  std::uint16_t bombCamera = 0;
  std::uint8_t bomb = 0;
  std::uint8_t missiles = 0;
  std::uint16_t bullets = 0;
  std::int32_t nextMissileTime[2] = {0, 0};
  float throttle = 0.0f;
  float jetFlameScale = 0.0f;
  float downFlameScale = 0.0f;
  JetLockOnRecord lock;
  // Over the deck: the carrier and where its lift point was at the last tick. A
  // turning carrier swings its lift sideways faster than its own velocity says, so
  // the deck step carries the jet along at the lift point's measured velocity.
  ObjectHandle deckCarrier = 0;
  Vec3 deckLiftBefore{};

  // The last bomb dropped.
  ObjectHandle droppedBomb = 0;
  Vec3 bombPosition{};
  // Lock tones played for this jet's pilot (the HUD's sound; counted for the tests).
  std::uint32_t lockTones = 0;
};

// The bank limit of the easy controls on a matrix rolled past the vertical: rolled back
// until its up axis is level (a bank of exactly 90 degrees for a level nose).
void JetBankLimit(Mat34* m);

// The jet the object is, or null.
Jet* AsJet(GameObject* object);

// The position callbacks of the missile launch sound: the mount on the jet the handle
// (the context) names; 0 when it names none.
int JetMissilePoint1Position(float* position, void* handle);
int JetMissilePoint2Position(float* position, void* handle);

// The jet's own state for the world hash of a scripted run's trace; other objects add
// nothing. The shared hover wobble is hashed once by JetClassHash.
void JetStateHash(WorldHash& hash, GameObject* object);
void JetClassHash(WorldHash& hash);

// Bytes of a jet state record after its pool index: at rest (zero velocity), moving,
// and moving while dying (the flight-state byte).
inline constexpr std::uint32_t kJetStateBytesAtRest = 1 + 1 + 9 + 4 + 1 + 1 + 2 + 2 + 1;
inline constexpr std::uint32_t kJetStateBytesMoving = kJetStateBytesAtRest + 3;
inline constexpr std::uint32_t kJetStateBytesDying = kJetStateBytesMoving + 1;
