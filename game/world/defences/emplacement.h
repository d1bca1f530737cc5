// What turrets and SAM sites share: a pooled object that is bound to a map complex
// while an enemy is near, hangs its four parts (body, base, post, gun) into the
// complex's layout through the complex's link word, raises its base out of the
// ground, turns its post and pitches its gun. It is drawn as part of the complex and
// never enters the list of objects in play. Also the kinds' staggered examination of
// their complexes, one complex per turn of the ticked list.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/complex_head.h"
#include "interface/game_object.h"
#include "interface/model.h"

class ComplexKind;
class Vehicle;
class WorldHash;

// The layout a bound complex takes: its placement, then through the link the
// object's body and base, the post hanging from the base and the gun from the post.
inline constexpr char kEmplacementLayout[] = "*c$c>ctt(t(t))";

// The bounding radii shared by all emplacements of one manager: the radius of the
// first complex that ever raised one, and of a complex with one hung in (0 until then).
struct EmplacementRadii {
  float bare = 0.0f;
  float raised = 0.0f;
};

// Rotation about the vertical axis by yaw (forward row (sin, 0, cos)), and about the
// x axis by pitch (negative pitch raises the forward row), into a part's rotation.
void PartSetYaw(ModelPart* part, float yaw);
void PartSetPitch(ModelPart* part, float pitch);
// The yaw of a part's rotation, read back from its forward row.
float PartYaw(const ModelPart* part);

// Turns *angle toward target at rate per second over dt seconds (along the shorter way
// round) and answers the turn still to go; an angle that arrives lands on the target
// exactly, so that the folded and rest positions can be compared exactly.
float TurnToward(float* angle, float target, float rate, float dt);

// The vehicle a handle names, or null (stale, or not a vehicle).
Vehicle* ResolveVehicle(ObjectHandle handle);

class Emplacement : public GameObject {
 public:
  enum Part { kBody = 0, kBase = 1, kPost = 2, kGun = 3 };

  Emplacement();
  // A bound emplacement gives its complex back first (the map outlives the pools).
  ~Emplacement() override;
  // The bound complex's drawable record (idle: an empty record of no colour).
  ModelInstance* GetInstance() override;
  // The bound complex's placement matrix.
  Mat34* GetMatrix() override;
  // The drawn pose of a bound emplacement: the last tick's pose stepped on by Aim to
  // this frame's time; the simulation's pose, pitch and flags stay as the tick left
  // them.
  void FrameUpdate() override;

  // Binds to the complex: the complex's layout and link are saved and replaced by the
  // object's parts; the parts get their models and offsets, the base at `restBaseY`,
  // yaw 0 and the given pitch. The first complex ever bound measures both shared radii
  // (the base at `radiusBaseY` for the hung-in one); every later one takes the stored
  // hung-in radius.
  void Bind(Complex* target, EmplacementRadii& radii, const ModelHandle models[4], const float* const offsets[3],
            float restBaseY, float radiusBaseY, float restPitch);
  // Gives the complex its own layout, link and radius back and forgets it.
  void Unbind();

  float Yaw() const { return PartYaw(&parts[kPost]); }
  void SetYaw(float yaw) { PartSetYaw(&parts[kPost], yaw); }
  void SetPitch(float value) {
    pitch = value;
    PartSetPitch(&parts[kGun], value);
  }
  float& BaseHeight() { return parts[kBase].pos[1]; }

  // The pose is the simulation's: it is stepped in the tick, by the game time since the
  // last step, so that when the gun is aimed and fires does not depend on the frames
  // between the ticks. Between ticks the parts show a drawn pose stepped on from it.
  // Keeps the parts and pitch as the pose of game time now; gives them back.
  void SavePose(std::int32_t now);
  void RestorePose();
  // Game ms since the pose was kept, in seconds.
  float SecondsSincePose(std::int32_t now) const { return float(now - poseTimeMs_) * 0.001f; }
  // The start of a tick at game time `now`: false for an emplacement that is not bound,
  // or whose complex has been destroyed (it leaves play); else true, the frames since
  // the last tick having only drawn: the pose is stepped by Aim from the last tick's
  // over the time since, and kept.
  bool StepPoseInTick(std::int32_t now);
  // Raises or lowers the base, turns the post and pitches the gun toward the target (or
  // back to rest) over dt seconds; in the tick (`tick`) it also sets the kind's flags,
  // between ticks it only moves the parts.
  virtual void Aim(float dt, bool tick) = 0;
  // The base raised toward `up` at `speed` over dt; true once it stands there.
  bool RaiseBase(float up, float speed, float dt);
  // The post turned from `yaw` toward aimYaw and the gun pitched toward aimPitch at
  // their rates over dt; true when the turn and the pitch still to go are both within
  // the firing arc (-arc..arc, the pitch below `firePitch`).
  bool TurnTowardAim(float yaw, float aimYaw, float aimPitch, float turnSpeed, float pitchSpeed, float dt, float arc,
                     float firePitch);

  // The post's pivot in the world: the base and post offsets carried through the
  // complex's rotation onto its position.
  Vec3 Pivot();
  // A point given in the complex's world frame, seen from the pivot in the complex's
  // own axes (so that a turned complex aims as an unturned one).
  Vec3 FromPivot(const Vec3& pivot, const Vec3& point);
  // The world point of an offset in the gun's frame, and the gun's world forward axis.
  Vec3 MuzzlePoint(const float offset[3], Vec3* direction);

  Complex* complex = nullptr;
  ModelPart parts[4]{};  // body, base, post, gun
  const char* savedLayout = nullptr;
  ModelPart* savedLink = nullptr;
  float pitch = 0.0f;
  ObjectHandle target = 0;

 private:
  ModelPart poseParts_[4]{};
  float posePitch_ = 0.0f;
  std::int32_t poseTimeMs_ = 0;
  EmplacementRadii* radii_ = nullptr;
  ModelInstanceOf<1> idle_{};
};

// A manager's fields that the world hash covers for each of its emplacements.
void EmplacementStateHash(WorldHash& hash, Emplacement* object);

// The first examination times of a kind's ticked list: the i-th complex (0-based)
// 10000 + i * (interval / n) ms after the start.
void StaggerFirstChecks(ComplexKind* kind, int interval);
// The complex at the head of the kind's ticked list when its time has come, else
// null; each complex is handed out at most once per call of the kind's tick (`turn`
// counts them), so that a zero interval from the database cannot hold the tick.
Complex* DueComplex(ComplexKind* kind, int* turn);
// Moves the head of the ticked list to its tail with its next check `interval` later.
void RequeueHead(ComplexKind* kind, int interval);
// The manager's first idle emplacement; none prints "Internal Error AquiredTarget()"
// on the console (each time a complex that needs one is examined).
Emplacement* IdleEmplacementOrReport(ObjectManager* manager);
// A defence complex destroyed: marked and scored once (the base kind's rule), then
// taken from the ticked list to the front of the kind's second list.
void DefenceComplexDestroyed(ComplexKind* kind, Complex* complex, int code, int destroyerColour);
// The team or colour byte as a table index 0..16 (anything above 16 counts as none).
inline int OwnerIndex(std::uint8_t value) { return value > 16 ? 16 : value; }
