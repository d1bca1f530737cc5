// The PT boat: the fast boat of the player vehicles (object type 15, settings sections
// obj_ptboat and sam_ptboat). It rides in its participant's carrier until the carrier
// lets it down the ramp into the water; afloat it is driven by a thrust value against
// quadratic water drag along and across its heading, bobs on the waves, fires rockets
// from its deck gun and torpedoes from two tubes, and defends itself with a SAM
// launcher that aims and fires on its own. It can carry a captured flag and sail back
// into its carrier's bay. A destroyed boat sinks.
//
// Each tick the machine that simulates the boat runs TickUpdate (and WriteState into
// the tick record); the others read the record (ReadState) and replay it
// (ApplyState). FrameUpdate moves the boat between ticks, bobs it and pitches the deck
// gun, or holds it on the carrier's tie points while it rides in the bay.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "game/vehicles/core/chase_readings.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/vehicles/core/vehicle_records.h"
#include "game/world/defences/gun_mount.h"
#include "interface/model.h"
#include "interface/ptboat_instance.h"
#include "interface/vehicle.h"

class NetMessageBuffer;
class WorldHash;

using PtBoatInstance = PtBoatInstanceRecord;

// Parts of the boat's instance.
enum PtBoatPartIndex : int {
  kPtHull = 0,
  kPtGun = 1,
  kPtSamBase = 2,
  kPtSamRack = 3,
  kPtTorpedo1 = 4,  // tube 1: fired second
  kPtTorpedo2 = 5,  // tube 2: fired first
};
// The hull model's parts: intact and wreck.
inline constexpr std::uint32_t kPtIntactPart = 0;
inline constexpr std::uint32_t kPtWreckPart = 1;

// The action byte of the state record, and the pending bits of the local boat: the
// torpedoes loaded (bits 0-1), a deck-gun shot and a torpedo pending, sinking, a flag
// aboard (the flag's colour byte follows).
inline constexpr std::uint8_t kPtTorpedoBits = 0x03;
inline constexpr std::uint8_t kPtGunPending = 0x04;
inline constexpr std::uint8_t kPtTorpedoPending = 0x08;
inline constexpr std::uint8_t kPtSinking = 0x40;
inline constexpr std::uint8_t kPtFlagAboard = 0x80;

// Looks: the reserve look (also during activation) and the wreck's.
inline constexpr const char* kPtReserveLayout = "^*tt(t)";
inline constexpr const char* kPtWreckLayout = "^*";

// The samples the bob curve can hold.
inline constexpr int kPtBobSamples = 13;

// What every boat shares, filled by each constructor from the settings of the time.
struct PtBoatClassData {
  FuelRate fuelRate;
  // The in-play layouts by torpedoes loaded: with the marker, or without it in the
  // no-teams mode.
  const char* const* layouts = nullptr;
  ModelPart markerPart{};
  // |loc_tie_front - loc_tie_back|, taken by the first constructor.
  float tieDistance = 0.0f;
};
extern PtBoatClassData g_ptBoatClass;

class PtBoat : public Vehicle, public ReceivedMotion, public ChaseCameraSubject {
 public:
  PtBoat(Participant* owner, int poolIndex);
  ~PtBoat() override;

  ModelInstance* GetInstance() override { return instance.head.instance(); }
  Mat34* GetMatrix() override { return hull(); }
  // Gives the SAM launcher's lock back, drops the flag, then out of play.
  void RemoveFromPlay() override;
  void TickUpdate() override;
  void FrameUpdate() override;
  void ReadState(NetMessageBuffer* buffer, int time) override;
  void WriteState(NetMessageBuffer* buffer) override;
  void ApplyState() override;
  // The carrier lets the boat go at the end of the ramp.
  void Detach() override;
  // The torpedoes still loaded go back to the participant's stock.
  void RemoveAndForget() override;
  // Refuses a participant that drives a vehicle already, then asks the carrier to
  // release the boat (refused while it is busy), then Launch.
  Vehicle* Activate() override;
  // The rest of the activation once the carrier has taken the request: in its bay
  // (null: where the boat stands), every field as a new life starts, the weapons
  // loaded, the effects and the engine voice, then into play. The boat, or null for a
  // participant that drives a vehicle already.
  Vehicle* Launch(GameObject* carrier);
  int AttachFlag(Flag* flag) override;
  void DropFlag() override;
  void Explode() override;
  float GaugeValue(int kind) override;
  void RefreshReserveLook() override;
  int CastsShadow() override { return 0; }
  int EmitsTrail() override { return 1; }
  void PlaceAt(float x, float y, float z) override;
  void ReadForChaseCamera(ChaseReadings* out) override { out->bobPitch = bobAngle; }

  // The afloat part of the tick: false when the carrier took the boat back (the rest
  // of the tick is skipped).
  bool AfloatStep();
  // The water model of the afloat step: drag, drive, turn, the shore stop.
  void WaterMotion(float throttle, float x);
  // The collisions on the predicted pose, the first that applies; true when it was
  // the carrier's hull.
  bool Collide();
  // A hit that ends the boat without the explosion (collisions): it sinks at once.
  void SinkIfDead();
  // The sinking's start: engine off, the effect strings and the whirlpool.
  void StartSinking();
  // Fires what the pending bits hold and clears them; a copy that replays a record
  // first takes the record's gun pitch.
  void FirePending(bool received = false);
  void FireGun();
  // Launches the torpedo of tube n (n = torpedoes loaded).
  void FireTorpedo(int n);
  // The bob step of a boat afloat and alive.
  void Bob(float dt);
  void PlaceOnCarrier(GameObject* carrier);

  Mat34* hull() { return reinterpret_cast<Mat34*>(instance.head.parts[kPtHull].rot); }
  const Mat34* hull() const { return reinterpret_cast<const Mat34*>(instance.head.parts[kPtHull].rot); }
  // The hull part's model word with the part it selects (intact or wreck), and the
  // box taken again from that part.
  void SelectHullPart(std::uint32_t part);
  std::uint32_t HullPart() const { return (instance.head.parts[kPtHull].model >> 16) & 0xFF; }
  void SetGunPitch(float g);
  // The layout of the boat in play for its torpedoes loaded.
  const char* PlayLayout() const;

  PtBoatInstance instance;
  LauncherMount sam;
  std::int32_t nextRetargetTime = 0;
  float bobAngle = 0.0f;
  float bobPhase = 0.0f;
  std::uint8_t sams = 0;
  std::uint8_t torpedoesLoaded = 0;
  std::uint16_t rockets = 0;
  // As drawn: kept in the instance record, where the screen module reads it.
  float& gunPitch = instance.gunPitch;
  float gunPitchRate = 0.0f;
  float turnRate = 0.0f;
  std::int32_t nextGunTime = 0;
  std::int32_t nextTorpedoTime = 0;
  // The gun pitch of the last received state record.
  float netGunPitch = 0.0f;
};

// The boat the object is, or null.
PtBoat* AsPtBoat(GameObject* object);

// The bob angle of the curve at the phase for the amplitude: the samples interpolated
// linearly, the last running into the first. The count is held to 1..13 and the phase
// to 0..1.
float PtBoatBobAngle(const float* curve, int samples, float phase, float amplitude);

// The position callback of the deck-gun sound: loc_gun on the boat the handle (passed
// as the context) names; 0 when it names none.
int PtBoatGunSoundPosition(float* position, void* handle);

// The boat's own state for the world hash of a scripted run's trace; other objects
// add nothing.
void PtBoatStateHash(WorldHash& hash, GameObject* object);

// Bytes of a PT boat state record after its pool index: no flag aboard, no torpedo
// pending and at rest (a two-byte velocity); a flag adds its colour byte, a pending
// torpedo its target byte, motion three velocity bytes (18 to 23 bytes).
inline constexpr std::uint32_t kPtStateBytesMin = 1 + 9 + 4 + 1 + 2 + 1;
inline constexpr std::uint32_t kPtStateBytesMax = kPtStateBytesMin + 1 + 1 + 3;
