/*
 * Runs a four-part gun that is drawn inside a map complex's own model. Bind hangs the object's
 * parts into the complex and Unbind puts the complex back as it was. In the tick StepPoseInTick
 * restores the kept pose, lets the derived kind's Aim move it and keeps the result, while
 * FrameUpdate runs Aim from that same pose for drawing alone. The functions at the end work on a
 * kind's linked list of complexes, whose head is the next one to be examined.
 */
#include "game/world/defences/emplacement.h"

#include <cmath>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "common/world_hash.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/world/complexes/complex_kinds.h"
#include "game/world/model_instance.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"

void PartSetYaw(ModelPart* part, float yaw) {
  const float s = std::sin(yaw), c = std::cos(yaw);
  const float rot[9] = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
  for (int i = 0; i < 9; ++i) part->rot[i] = rot[i];
}

void PartSetPitch(ModelPart* part, float pitch) {
  const float s = std::sin(pitch), c = std::cos(pitch);
  const float rot[9] = {1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c};
  for (int i = 0; i < 9; ++i) part->rot[i] = rot[i];
}

// Undoes PartSetYaw from the stored sine and cosine, so the answer lies in -pi..pi: a yaw set as
// 270 degrees is read back as -90.
float PartYaw(const ModelPart* part) { return std::atan2(part->rot[6], part->rot[8]); }

float TurnToward(float* angle, float target, float rate, float dt) {
  const float left = AngleApproach(angle, target, rate, dt);
  if (left == 0.0f) *angle = target;
  return left;
}

Vehicle* ResolveVehicle(ObjectHandle handle) {
  GameObject* o = handle ? ObjectByHandle(handle) : nullptr;
  return o && IsVehicleType(o->type) ? static_cast<Vehicle*>(o) : nullptr;
}

Emplacement::Emplacement() {
  idle_.colour = kNoColour;
  idle_.team = kNoColour;
  for (int i = 0; i < 9; ++i) idle_.parts[0].rot[i] = kMat34Identity[i];
  for (ModelPart& p : parts)
    for (int i = 0; i < 9; ++i) p.rot[i] = kMat34Identity[i];
}

Emplacement::~Emplacement() { Unbind(); }

ModelInstance* Emplacement::GetInstance() { return complex ? complex->object.instance() : idle_.instance(); }

Mat34* Emplacement::GetMatrix() {
  return complex ? MapObjectMatrix(&complex->object) : ModelPartMatrix(&idle_.parts[0]);
}

// Layout and link are saved without a check, so the object must be unbound and the complex free of
// another emplacement; otherwise an emplacement's parts would be saved as the complex's own.
void Emplacement::Bind(Complex* c, EmplacementRadii& radii, const ModelHandle models[4],
                       const float* const offsets[3], float restBaseY, float radiusBaseY, float restPitch) {
  complex = c;
  radii_ = &radii;
  c->boundObject = this;
  savedLayout = c->object.layout;
  savedLink = MapObjectGetLink(&c->object);
  c->object.layout = kEmplacementLayout;
  MapObjectSetLink(&c->object, &parts[kBody]);

  for (int i = 0; i < 4; ++i) {
    ModelPart& p = parts[i];
    p.model = std::uint32_t(models[i]);
    for (int k = 0; k < 9; ++k) p.rot[k] = kMat34Identity[k];
    // The body sits at the complex's origin; offsets[0], [1] and [2] place the base, post and gun.
    for (int k = 0; k < 3; ++k) p.pos[k] = i == kBody ? 0.0f : offsets[i - 1][k];
  }
  SetYaw(0.0f);
  SetPitch(restPitch);

  // A bare radius of 0 marks the pair as not yet measured. Measuring has to follow the hanging-in
  // of the parts and precede the overwriting of the complex's radius; the base stands at
  // radiusBaseY just for this.
  if (radii.bare == 0.0f) {
    radii.bare = c->object.radius;
    BaseHeight() = radiusBaseY;
    radii.raised = ModelInstanceRadius(c->object.instance());
  }
  c->object.radius = radii.raised;
  BaseHeight() = restBaseY;
}

void Emplacement::Unbind() {
  if (!complex) return;
  complex->object.layout = savedLayout;
  MapObjectSetLink(&complex->object, savedLink);
  complex->boundObject = nullptr;
  if (radii_ && radii_->bare != 0.0f) complex->object.radius = radii_->bare;
  complex = nullptr;
}

// The two offsets can simply be added because Bind leaves the base's rotation at identity.
Vec3 Emplacement::Pivot() {
  const Mat34& m = *GetMatrix();
  const Vec3 offset = {parts[kBase].pos[0] + parts[kPost].pos[0], parts[kBase].pos[1] + parts[kPost].pos[1],
                       parts[kBase].pos[2] + parts[kPost].pos[2]};
  return Vec3Transform(offset, m);
}

Vec3 Emplacement::FromPivot(const Vec3& pivot, const Vec3& point) {
  Vec3 local;
  InverseRotateVector(*GetMatrix(), &local, point - pivot);
  return local;
}

Vec3 Emplacement::MuzzlePoint(const float offset[3], Vec3* direction) {
  Mat34 m;
  // Points are row vectors, so the product runs from the inside out: gun, post, base, complex.
  MatrixMultiply(&m, *ModelPartMatrix(&parts[kGun]), *ModelPartMatrix(&parts[kPost]));
  MatrixMultiply(&m, m, *ModelPartMatrix(&parts[kBase]));
  MatrixMultiply(&m, m, *GetMatrix());
  if (direction) *direction = m.Row(2);
  return Vec3Transform({offset[0], offset[1], offset[2]}, m);
}

void Emplacement::FrameUpdate() {
  if (!complex) return;
  RestorePose();
  // Aim may change the pitch, so it is put back; the parts keep the drawn pose until the next
  // RestorePose.
  const float simPitch = pitch;
  Aim(SecondsSincePose(MunitionNow()), false);
  pitch = simPitch;
}

bool Emplacement::StepPoseInTick(std::int32_t now) {
  if (!complex) return false;
  if (complex->flags & kComplexDestroyed) {
    RemoveFromPlay();
    return false;
  }
  // Without this the step would start from where the frames moved the parts and count their time
  // twice.
  RestorePose();
  Aim(SecondsSincePose(now), true);
  SavePose(now);
  return true;
}

// Works upwards only: a base already above `up` is left where it is and answers false.
bool Emplacement::RaiseBase(float up, float speed, float dt) {
  if (BaseHeight() < up) ApproachValue(&BaseHeight(), up, speed, dt);
  return BaseHeight() == up;
}

// The yaw window is symmetric, the pitch window is not: with arc 0.1 and firePitch 0.5, a pitch
// with 0.3 still to go passes and one with -0.3 does not.
bool Emplacement::TurnTowardAim(float yaw, float aimYaw, float aimPitch, float turnSpeed, float pitchSpeed, float dt,
                                float arc, float firePitch) {
  const float yawLeft = TurnToward(&yaw, aimYaw, turnSpeed, dt);
  SetYaw(yaw);
  float newPitch = pitch;
  const float pitchLeft = TurnToward(&newPitch, aimPitch, pitchSpeed, dt);
  SetPitch(newPitch);
  return -arc < yawLeft && yawLeft < arc && -arc < pitchLeft && pitchLeft < firePitch;
}

// Bind does not call this, so the pose must be saved after binding and before the first step or
// frame, or RestorePose brings back an older one.
void Emplacement::SavePose(std::int32_t now) {
  for (int i = 0; i < 4; ++i) poseParts_[i] = parts[i];
  posePitch_ = pitch;
  poseTimeMs_ = now;
}

void Emplacement::RestorePose() {
  for (int i = 0; i < 4; ++i) parts[i] = poseParts_[i];
  pitch = posePitch_;
}

void EmplacementStateHash(WorldHash& h, Emplacement* o) {
  h.U32(o->type);
  h.U32(o->handle);
  h.U8(o->poolIndex);
  h.U8(o->state);
  h.U32(o->target);
  h.F32(o->pitch);
  // The parts are hashed as they stand, so they match the tick's pose only until a FrameUpdate
  // moves them.
  for (const ModelPart& p : o->parts) {
    h.U32(p.model);
    h.Bytes(p.rot, sizeof p.rot);
    h.Bytes(p.pos, sizeof p.pos);
  }
}

// ---- The kinds' examination of their complexes ---------------------------------------

void StaggerFirstChecks(ComplexKind* kind, int interval) {
  int n = 0;
  for (Complex* c = kind->first; c; c = c->nextOfKind) ++n;
  if (n == 0) return;
  int i = 0;
  // With four complexes and an interval of 2000 the times are 10000, 10500, 11000 and 11500.
  for (Complex* c = kind->first; c; c = c->nextOfKind, ++i) c->timer = 10000 + i * (interval / n);
}

// Testing the head alone is enough while the list is in order of time, which the staggered start
// and a constant interval keep. The complex stays at the head until the caller requeues it.
Complex* DueComplex(ComplexKind* kind, int* turn) {
  Complex* c = kind->first;
  if (!c || *turn >= kind->count) return nullptr;
  if (c->timer > std::int32_t(g_worldSettings.gameTimeMs)) return nullptr;
  ++*turn;
  return c;
}

void RequeueHead(ComplexKind* kind, int interval) {
  Complex* c = kind->first;
  if (!c) return;
  kind->first = c->nextOfKind;
  // With a single complex the tail points at its own nextOfKind; left so, the append below would
  // link the complex to itself.
  if (!kind->first) kind->tail = &kind->first;
  c->nextOfKind = nullptr;
  *kind->tail = c;
  kind->tail = &c->nextOfKind;
  // Counted from the due time, not from now, so late checks do not drift: due at 10000 and
  // examined at 10040, with interval 2000 it is next due at 12000.
  c->timer += interval;
}

void DefenceComplexDestroyed(ComplexKind* kind, Complex* complex, int code, int destroyerColour) {
  if (!complex || (complex->flags & kComplexDestroyed)) return;
  // The qualified name bypasses virtual dispatch; a kind whose override calls this function would
  // otherwise recurse without end.
  kind->ComplexKind::ComplexDestroyed(complex, code, destroyerColour);
  kind->MoveToSecondList(complex);
}

Emplacement* IdleEmplacementOrReport(ObjectManager* manager) {
  auto* e = static_cast<Emplacement*>(ManagerIdleObject(manager));
  if (!e) ConsolePrintf("Internal Error AquiredTarget()\n");
  return e;
}
