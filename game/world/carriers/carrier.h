// Aircraft carriers (object type 2): one large ship per player colour that has a buoy
// on the map. A carrier sails along its chain of buoys, defends itself with six gun
// mounts and two SAM launchers, raises its owner's aircraft to the deck on a lift and
// takes landed ones down, releases the PT boat from the stern bay and takes it back.
// It repairs slowly while afloat; sunk, it settles into a whirlpool and leaves play.
// It is simulated on its owner's machine and sent to the others as a small record.
//
// The vehicles call the operations below with the carrier as a GameObject (their
// participant's `carrier`); every operation accepts null or a non-carrier and then
// does nothing (answering 0).
#pragma once

#include <cmath>
#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "game/world/defences/gun_mount.h"
#include "interface/game_object.h"
#include "interface/model.h"

struct Buoy;
struct Sound;
class NetMessageBuffer;
class WorldHash;

inline constexpr std::uint32_t kObjectCarrierType = 2;

// The carrier's state (its GameObject `state` byte).
enum CarrierState : std::uint8_t {
  kCarrierIdle = 0,
  kCarrierLaunchRequested = 1,
  kCarrierLiftRising = 2,       // an aircraft goes up; Detach at the top
  kCarrierLandingRequested = 3,
  kCarrierLiftLowering = 4,     // a landed aircraft goes down; RemoveAndForget below
  kCarrierReleaseRequested = 5,
  kCarrierReleaseDoorOpening = 6,
  kCarrierReleasing = 7,        // the PT boat slides out; Detach at the end
  kCarrierReleaseDoorClosing = 8,
  kCarrierBayOpenRequested = 9,  // the owner's PT boat is near the stern
  kCarrierBayOpening = 10,
  kCarrierBayWaiting = 11,      // bay open: CarrierTryRetrieveBoat may take the boat
  kCarrierBoatTying = 12,       // the boat's tie points are pulled onto the bay path
  kCarrierBoatDrawingIn = 13,
  kCarrierBayClosing = 14,
  kCarrierSailingAway = 15,     // nobody holds the colour: out of sight, out of play
  kCarrierSunk = 16,
};

// Parts of the carrier's instance.
enum CarrierPart : int {
  kCarrierPartHull = 0,
  kCarrierPartDeck = 1,
  kCarrierPartIsland = 2,
  kCarrierPartRadar = 3,
  kCarrierPartLift = 4,
  kCarrierPartBoatDoor = 5,
  kCarrierPartInterior = 6,
  kCarrierPartCannons = 7,     // base and gun of cannon k at 7 + 2k, 8 + 2k
  kCarrierPartLaunchers = 19,  // base and gun of launcher k at 19 + 2k, 20 + 2k
  kCarrierPartBay = 23,
  kCarrierPartLiftDoors = 24,  // four doors, 24..27
  kCarrierPartCount = 28,
};
inline constexpr int kCarrierCannons = 6;
inline constexpr int kCarrierLaunchers = 2;
inline constexpr int kCarrierLiftDoors = 4;

// The lift's travel: the lift part's y offset at the bottom and at the top.
inline constexpr float kCarrierLiftBottomY = -5.87f;
inline constexpr float kCarrierLiftTravel = 15.97f;
inline constexpr float kCarrierLiftTopY = 10.1f;

// The hull corners shared by every carrier (front, back, side), taken from the hull
// model's box at construction; y holds the sinking depth of a sinking carrier.
struct CarrierHullCorners {
  Vec3 front;
  Vec3 back;
  Vec3 side;
};
extern CarrierHullCorners g_carrierHullCorners;

class Carrier : public GameObject {
 public:
  // Built at its buoy record for the buoy's owner colour, with its pool index.
  Carrier(const Buoy& record, int poolIndex);
  // Releases the lift sound.
  ~Carrier() override;
  ModelInstance* GetInstance() override { return instance.instance(); }
  Mat34* GetMatrix() override;
  // Lets the mounts forget their targets, then leaves play.
  void RemoveFromPlay() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  // The state record (position, heading, speed byte, buoy index, sunk bit): a remote
  // carrier is brought forward to now through its own tick and frame steps.
  void ReadState(NetMessageBuffer* buffer, int recordTime) override;
  // Adds the carrier to the outgoing tick message and writes its state record.
  void WriteState(NetMessageBuffer* buffer) override;
  // A hit: applied on the owner's machine, forwarded there from the others.
  int TakeDamage(int amount, int extra, GameObject* attacker) override;
  // 1 when this machine simulates the carrier's colour.
  int IsLocal() override;

  Mat34& Matrix() { return *GetMatrix(); }
  Vec3 Position() { return Matrix().Translation(); }
  float Heading() { return std::atan2(Matrix()[6], Matrix()[8]); }
  // speed times the hull's forward row.
  Vec3 Velocity();

  ModelInstanceOf<kCarrierPartCount> instance{};
  CannonMount cannons[kCarrierCannons];
  LauncherMount launchers[kCarrierLaunchers];
  const Buoy* buoy = nullptr;  // the buoy the carrier heads for; null none
  float headingTarget = 0.0f;
  Vec3 targetPoint{};
  std::int32_t nextRetarget = 0;
  std::int32_t timer = 0;
  ObjectHandle cargo = 0;  // the aircraft on the lift or the PT boat in the bay
  float speed = 0.0f;      // units per second
  float strength = 0.0f;   // 0 or below: sunk or sinking
  float sinkDepth[3] = {};  // front, back, side
  std::uint8_t live = 1;    // 0 while a received state is replayed: the mounts rest
  std::uint8_t synced = 0;  // 1 once a state record has been received
  std::int32_t nextSend = 0;
  Sound* liftVoice = nullptr;

  // Internal steps, public for the module's own files and its tests.
  // The map's buoy record of an index, null for 255 or an index the map lacks.
  static const Buoy* BuoyAt(int index);
  // The index of `buoy` in the map's records, 255 for none.
  int BuoyIndex() const;
  // The hull rotation about the vertical axis by the heading (position kept).
  void SetHullHeading(float heading);
  // Heads for the buoy (its x and z), or for the far point without one.
  void RetargetFromBuoy(const Buoy* next);
  // targetPoint: 256 map cells straight out from the map centre, at the carrier's y.
  void TargetFarPoint();
  // The prop wash at the stern, when the effect list has room.
  void StartWash();
  // cargo 0, state 0, layout normal, the lift doors below the deck.
  void ResetLift();
  void StartLiftSound();
  // The tick's state step and the frame's state animation.
  void StateStep();
  void FrameStateStep(float seconds, std::int32_t stepMs);
  void LiftPose();
  void LiftCrush();
  // The boat door between closed (0) and open (1).
  void SetBoatDoor(float f);
  void SinkFrame(float seconds);
  // The state record's fields without the tick-record entry.
  void WriteFields(NetMessageBuffer* buffer);
  // The replay of a received record from its time up to now, mounts at rest.
  void FastForward(int recordTime, float newSpeed, float x, float z, float heading, int buoyIndex);
};

inline constexpr int kNoBuoy = 255;
// The object index of a forwarded hit is the carrier's pool index with this bit.
inline constexpr int kCarrierCommandFlag = 0x80;
// A received record older than this is replayed from this far back only.
inline constexpr int kCarrierMaxReplayMs = 30000;

// The carriers' manager (type 2): turns the radar dishes every frame and keeps the
// range within which a team's carrier reveals complexes.
class CarrierManager : public ObjectManager {
 public:
  CarrierManager() { type = kObjectCarrierType; }
  // The radar rotation, then FrameUpdate of every active carrier.
  void FrameAll() override;

  Mat34 radarRotation = kMat34Identity;  // the rotation rows; translation unused
  float coverRangeSquared = 0.0f;
  // The game time of the tick whose message already carries a carrier's record, and
  // whether one does: one carrier per tick message.
  std::int32_t sentTime = 0;
  std::uint8_t sentInTick = 0;
};
extern CarrierManager g_carriers;

// The carrier an object is, or null (null, or an object of another type).
Carrier* AsCarrier(GameObject* object);
// The carrier of the colour 0..15 that is in the pool, or null.
Carrier* CarrierOfColour(int colour);
// The carrier of the pool index, or null.
Carrier* CarrierByPoolIndex(int poolIndex);

// Builds the carriers at game start (the manager null: the program's own): one per
// owner colour at its first buoy record in file order; each colour's participant
// gets its carrier. 0; 0x8007000E with the pool empty when a carrier cannot be added.
// Declared also in game/world/units/units.h for the game session.
Result BuildCarriers(ObjectManager* manager);
// 1 when every carrier in play has received its state (1 without carriers).
int CarriersSynced();
// Every carrier whose colour no player holds (team 16) sails away (state 15).
void CarriersRetireUnowned(ObjectManager* manager);
// The state record's fields of the carrier for the catch-up of a joining machine.
void CarrierWriteCatchUp(GameObject* carrier, NetMessageBuffer* writer);
// A hit forwarded by another machine (object index = pool index | 0x80): applied to
// the carrier of that pool index charged to the attacker colour; 0 when it names no
// carrier (the hit is dropped), else the carrier's TakeDamage answer.
int CarrierApplyForwardedHit(int objectIndex, int attackerColour, int amount);

// Requests of the aircraft and the PT boat; each acts only on an idle carrier
// (state 0): 1 accepted (the object becomes the cargo), 0 busy.
// Raise the aircraft to the deck; the rise ends with the aircraft's Detach.
int CarrierRequestLaunch(GameObject* carrier, GameObject* aircraft);
// Take the landed aircraft down; the descent ends with its RemoveAndForget.
int CarrierRequestLanding(GameObject* carrier, GameObject* aircraft);
// Release the PT boat from the bay; the slide ends with the boat's Detach.
int CarrierRequestBoatRelease(GameObject* carrier, GameObject* boat);
// The world frame of the lift platform, where an aircraft on the lift sits (the
// lift at the bottom while the landing's timer has run out). Identity for no carrier.
void CarrierLiftFrame(GameObject* carrier, Mat34* out);
// Where the PT boat's front and back tie points lie in the world for the bay's state;
// `length` is the distance between the boat's tie points. In state 12 this pulls the
// held boat's tie points onto the bay path at 10 units per second (frame step) and
// sets the carrier's timer to 1 once they are there.
void CarrierBoatPose(GameObject* carrier, float length, Vec3* front, Vec3* back);
// Takes a PT boat coming back into the open bay (state 11): its speed relative to the
// carrier strictly below max_return_speed, its front tie point near the bay entrance,
// and the carrier's centre within -45..65 degrees of its heading. 1 taken (state 12).
int CarrierTryRetrieveBoat(GameObject* carrier, GameObject* boat, const Vec3& velocity);
// speed times the forward row of the carrier (zero for no carrier).
Vec3 CarrierVelocity(GameObject* carrier);

// The state of every carrier for the world hash.
void CarriersStateHash(WorldHash& hash);
