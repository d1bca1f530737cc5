// The ASV: the tracked armoured support vehicle of the player vehicles (object type
// 18, settings section obj_asv). It drives on two tracks with the shared ground drive
// model and the tracked physics step, raises a three-tube missile launcher from its
// deck to fire homing missiles at the enemy in its sights, lays mines under its hull,
// and burns out and leaves a wreck when destroyed.
//
// Each tick the machine that simulates the ASV runs TickUpdate (and WriteState into
// the tick record); the others read the record (ReadState) and replay it
// (ApplyState). FrameUpdate moves the body by its velocity and turn rates over the
// frames between ticks, animates the tracks and the launcher, and holds the ASV on
// the bunker lift while it rides it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/math/math_types.h"
#include "game/vehicles/core/chase_readings.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "game/vehicles/core/vehicle_records.h"
#include "game/vehicles/physics/tracked_body.h"
#include "interface/model.h"
#include "interface/asv_instance.h"

class NetMessageBuffer;
class WorldHash;

// The ASV's drawable record (interface/asv_instance.h): body and launcher, the
// shared marker, the launcher values the screen module's reticle reads.
using AsvInstance = AsvInstanceRecord;

// Parts of the ASV's instance.
enum AsvPartIndex : int { kAsvBody = 0, kAsvLauncher = 1 };
// The body model's parts: intact and wreck.
inline constexpr std::uint32_t kAsvIntactPart = 0;
inline constexpr std::uint32_t kAsvWreckPart = 1;

// Bits of pendingBits: a missile launch is pending (bit 4 is cleared with it), and the
// pending launch has a target (on the wire). Bits 0-2 carry the launcher state on the
// wire.
inline constexpr std::uint8_t kAsvLaunchPending = 0x08;
inline constexpr std::uint8_t kAsvLaunchClearedWith = 0x10;
inline constexpr std::uint8_t kAsvLaunchTargeted = 0x20;
inline constexpr std::uint8_t kAsvLauncherBits = 0x07;

// Launcher states: raised with the next missile at launch point 1, 2 or 3 (0..2),
// lowering, raising, down and idle.
enum AsvLauncherState : std::uint8_t {
  kLauncherPoint1 = 0,
  kLauncherPoint2 = 1,
  kLauncherPoint3 = 2,
  kLauncherLowering = 3,
  kLauncherRaising = 4,
  kLauncherDown = 5,
};

// The shapes the ASV's layouts take: with the marker, without it (the no-teams mode),
// each also with the lift prefix "@1" while the ASV rides its bunker lift, and the
// wreck's (the body alone).
inline constexpr const char* kAsvLayoutMarked = "*t^>t";
inline constexpr const char* kAsvLayoutPlain = "*t";
inline constexpr const char* kAsvLiftLayoutMarked = "@1*t^>t";
inline constexpr const char* kAsvLiftLayoutPlain = "@1*t";
inline constexpr const char* kAsvWreckLayout = "*";

// The ride height of the body above its track contacts.
inline constexpr float kAsvRideHeight = 1.655f;

// What every ASV shares, filled by each constructor from the settings of the time.
struct AsvClassData : GroundClassData {
  AsvClassData() : GroundClassData({kAsvLayoutMarked, kAsvLayoutPlain, kAsvLiftLayoutMarked, kAsvLiftLayoutPlain}) {}
};
extern AsvClassData g_asvClass;

class Asv : public GroundVehicle, public ChaseCameraSubject {
 public:
  Asv(Participant* owner, int poolIndex);
  ~Asv() override;

  ModelInstance* GetInstance() override { return instance.head.instance(); }
  Mat34* GetMatrix() override;
  float BottomOffset() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  void ReadState(NetMessageBuffer* buffer, int time) override;
  void WriteState(NetMessageBuffer* buffer) override;
  void ApplyState() override;
  // The mines still on board go back to the participant's stock.
  void RemoveAndForget() override;
  // The rest of the activation once the lift has taken the ASV: on the lift of the
  // bunker (null: at the origin), every field as a new life starts, rockets and mines
  // loaded, the effects and the engine voice, then into play. The ASV, or null for a
  // participant that drives a vehicle already.
  Vehicle* Launch(GameObject* bunker) override;
  float VehicleMass() override;
  float GaugeValue(int kind) override;
  // Rockets by the time share at ammo.rocket_speed; the low byte of `refill` as mines.
  int Rearm(float seconds, int refill) override;
  void RefreshReserveLook() override;
  void PlaceAt(float x, float y, float z) override;
  void ReadForChaseCamera(ChaseReadings* out) override;

  // One tick of the weapons (alive and off the lift): the fire request, the launcher
  // state, the aim from the y axis, the missile made pending, the mines.
  void WeaponsStep();
  // Fires the missile of launch point i (0..2) at the target (0: none).
  void LaunchFrom(int point, ObjectHandle target);
  // The pending launch carried out (nothing without the pending bit), bits 3 and 4
  // cleared.
  void CarryOutPendingLaunch();
  // One frame of the launcher's rise, fall and pitch.
  void AnimateLauncher(float dt);
  // One tick of the dying sequence (state 10 and above).
  void DyingStep();

  // The body part's model word: the body model, the part it selects (intact or
  // wreck) and the tread byte in the high byte.
  void SelectBodyPart(std::uint32_t part);
  std::uint32_t BodyPart() const { return (instance.head.parts[kAsvBody].model >> 16) & 0xFF; }
  std::uint8_t TreadByte() const { return std::uint8_t(instance.head.parts[kAsvBody].model >> 24); }
  // The launcher part: its height (the y of its offset), its pitch rotation.
  float LauncherHeight() const { return instance.head.parts[kAsvLauncher].pos[1]; }
  void SetLauncherHeight(float y) { instance.head.parts[kAsvLauncher].pos[1] = y; }
  void SetLauncherPitch(float pitch);
  float LauncherPitch() const;
  // The wreck's look: body part 1, its box, the layout "*".
  void WreckLook();

  AsvInstance instance;
  TrackedBody body;
  ModelBox box{};  // the body box copy (grown by the launcher at construction)
  float treadOffset[2] = {0.0f, 0.0f};
  // As drawn, and the launcher state: kept in the instance record, where the screen
  // module reads them.
  float& gunPitch = instance.gunPitch;
  std::uint8_t& launcherState = instance.launcherState;
  float targetGunPitch = 0.0f;  // asked for
  std::int32_t nextFireTime = 0;
  std::int32_t nextMineTime = 0;
  std::uint8_t rockets = 0;
  std::uint8_t mines = 0;
  std::uint8_t fireRequest = 0;

};

// The ASV the object is, or null.
Asv* AsAsv(GameObject* object);

// The position callback of the launch sound: launch point 1 on the object the handle
// (passed as the context) names; 0 when it names none.
int AsvLaunchSoundPosition(float* position, void* handle);

// The ASV's own state for the world hash of a scripted run's trace; other objects
// add nothing.
void AsvStateHash(WorldHash& hash, GameObject* object);

// Bytes of an ASV state record after its pool index: launcher down, no launch pending,
// at rest (zero velocity); a raised launcher adds the pitch byte, a targeted launch
// the target byte, motion three velocity bytes (18 to 23 bytes).
inline constexpr std::uint32_t kAsvStateBytesMin = 1 + 1 + 9 + 4 + 1 + 2;
inline constexpr std::uint32_t kAsvStateBytesMax = kAsvStateBytesMin + 1 + 1 + 3;
