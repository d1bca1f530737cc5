/*
 * Plays explosions as sprite sequences, with one shared class driven by a constant table row for
 * each kind. A row points at the section's model keys and frame counts and chooses the ground
 * lift, smoke frame, radius rule and facing. The constructor places the effect, Update then picks
 * the current models, scales and radius from the elapsed time, and PrepareDraw turns those parts
 * toward each view without advancing the effect. The delayed blast has no model: it spawns a fire
 * explosion when built and a shock wave from its Update once the delay is over.
 */
#include "game/world/effects/blasts/explosion_pyros.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "common/math/math3d.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/objects/object_table.h"

namespace {

// The models and scales of each section, by frame: the keys of a sequence are numbered
// from 00 in the section, FRAME_KEYS_n(section, key, d) the addresses of the first n
// keys of the tens digit d (model00..model09 is FRAME_KEYS_10(section, model, 0)).
#define FRAME_KEY(sec, key, d, e) &g_worldSettings.sec.key##d##e
// Each macro lists the one before it plus one more key, so the addresses come out in frame order:
// FRAME_KEYS_3(pyro_dust, model, 2) gives model20, model21 and model22. A gap or a swap here would
// change the order of the animation.
#define FRAME_KEYS_1(sec, key, d) FRAME_KEY(sec, key, d, 0)
#define FRAME_KEYS_2(sec, key, d) FRAME_KEYS_1(sec, key, d), FRAME_KEY(sec, key, d, 1)
#define FRAME_KEYS_3(sec, key, d) FRAME_KEYS_2(sec, key, d), FRAME_KEY(sec, key, d, 2)
#define FRAME_KEYS_4(sec, key, d) FRAME_KEYS_3(sec, key, d), FRAME_KEY(sec, key, d, 3)
#define FRAME_KEYS_5(sec, key, d) FRAME_KEYS_4(sec, key, d), FRAME_KEY(sec, key, d, 4)
#define FRAME_KEYS_6(sec, key, d) FRAME_KEYS_5(sec, key, d), FRAME_KEY(sec, key, d, 5)
#define FRAME_KEYS_7(sec, key, d) FRAME_KEYS_6(sec, key, d), FRAME_KEY(sec, key, d, 6)
#define FRAME_KEYS_8(sec, key, d) FRAME_KEYS_7(sec, key, d), FRAME_KEY(sec, key, d, 7)
#define FRAME_KEYS_9(sec, key, d) FRAME_KEYS_8(sec, key, d), FRAME_KEY(sec, key, d, 8)
#define FRAME_KEYS_10(sec, key, d) FRAME_KEYS_9(sec, key, d), FRAME_KEY(sec, key, d, 9)

// The length of each array is also the upper limit for its frame count, through std::size in the
// rows below. Scale arrays are indexed by the same frame as their models and must be as long.
ModelHandle* const kFlakModels[] = {FRAME_KEYS_10(pyro_flack_explosion, model, 0),
                                    FRAME_KEYS_10(pyro_flack_explosion, model, 1)};
float* const kFlakScales[] = {FRAME_KEYS_10(pyro_flack_explosion, scale, 0),
                              FRAME_KEYS_10(pyro_flack_explosion, scale, 1)};
ModelHandle* const kFireModels[] = {FRAME_KEYS_10(pyro_fire_explosion, model, 0),
                                    FRAME_KEYS_10(pyro_fire_explosion, model, 1),
                                    FRAME_KEYS_9(pyro_fire_explosion, model, 2)};
ModelHandle* const kFireTopModels[] = {FRAME_KEYS_10(pyro_fire_explosion, tmodel, 0),
                                       FRAME_KEYS_10(pyro_fire_explosion, tmodel, 1),
                                       FRAME_KEYS_3(pyro_fire_explosion, tmodel, 2)};
ModelHandle* const kDustModels[] = {FRAME_KEYS_10(pyro_dust, model, 0), FRAME_KEYS_10(pyro_dust, model, 1),
                                    FRAME_KEYS_3(pyro_dust, model, 2)};
ModelHandle* const kDustTopModels[] = {FRAME_KEYS_10(pyro_dust, tmodel, 0), FRAME_KEYS_10(pyro_dust, tmodel, 1),
                                       FRAME_KEYS_1(pyro_dust, tmodel, 2)};
ModelHandle* const kDirtModels[] = {FRAME_KEYS_4(pyro_dirt, model, 0)};
ModelHandle* const kSmall1Models[] = {FRAME_KEYS_4(pyro_small1, model, 0)};
ModelHandle* const kSmall2Models[] = {FRAME_KEYS_7(pyro_small2, model, 0)};
ModelHandle* const kShockModels[] = {FRAME_KEYS_7(pyro_shock, model, 0)};
float* const kShockScales[] = {FRAME_KEYS_7(pyro_shock, scale, 0)};
ModelHandle* const kShockTopModels[] = {FRAME_KEYS_10(pyro_shock, tmodel, 0), FRAME_KEYS_1(pyro_shock, tmodel, 1)};
float* const kShockTopScales[] = {FRAME_KEYS_10(pyro_shock, tscale, 0), FRAME_KEYS_1(pyro_shock, tscale, 1)};

}  // namespace

// How Update sets the radius from the frame's model: times the effect's scale, ten times that for
// flak, twice that for kDouble, the model's own radius for kUnscaled, or times the frame's own
// scale for the shock wave.
enum class ExplosionRadius : std::uint8_t { kScaled, kFlak, kDouble, kUnscaled, kShock };
// How PrepareDraw turns an effect without a direction: upright or flat sprite by the view's pitch,
// a sprite turned in both heading and pitch, or the shock wave's heading only with its ring laid
// flat.
enum class ExplosionFacing : std::uint8_t { kSideOrTop, kFullBillboard, kShock };

// One member of the family: its sequences and how it differs from the fire explosion.
struct ExplosionKind {
  ModelHandle* const* models;
  // Number of entries in models; it bounds the count read through frames.
  int modelKeys;
  // Points into the settings, so the count is read again on each update.
  const std::int16_t* frames;
  float* const* scales;  // per-frame part scales, or null
  ModelHandle* const* topModels;  // the second sequence, or null
  int topModelKeys;
  // The second sequence has its own count and runs over the same lifetime, so the two may change
  // frames at different moments.
  const std::int16_t* topFrames;
  float* const* topScales;
  // When false the lift uses the model's box at scale 1, whatever the scale of the effect.
  bool liftScaled;       // the ground lift scales the model's box
  int smokeFrame;        // the frame that leaves a smoke puff, -1 none
  ExplosionRadius radius;
  ExplosionFacing facing;
  bool endsWithObject;   // an attached effect ends when its object has gone
};

namespace {

WorldSettings& W = g_worldSettings;

// Rows are filled by position, so a new field in ExplosionKind has to be added at the same place
// in each row.
const ExplosionKind kFlak{kFlakModels, int(std::size(kFlakModels)), &W.pyro_flack_explosion.frames, kFlakScales,
                          nullptr, 0, nullptr, nullptr, true, -1, ExplosionRadius::kFlak,
                          ExplosionFacing::kFullBillboard, false};
const ExplosionKind kFire{kFireModels, int(std::size(kFireModels)), &W.pyro_fire_explosion.frames, nullptr,
                          kFireTopModels, int(std::size(kFireTopModels)), &W.pyro_fire_explosion.tframes, nullptr,
                          true, 8, ExplosionRadius::kScaled, ExplosionFacing::kSideOrTop, false};
const ExplosionKind kDust{kDustModels, int(std::size(kDustModels)), &W.pyro_dust.frames, nullptr,
                          kDustTopModels, int(std::size(kDustTopModels)), &W.pyro_dust.tframes, nullptr,
                          true, 5, ExplosionRadius::kDouble, ExplosionFacing::kSideOrTop, false};
const ExplosionKind kDirt{kDirtModels, int(std::size(kDirtModels)), &W.pyro_dirt.frames, nullptr, nullptr, 0,
                          nullptr, nullptr, true, -1, ExplosionRadius::kUnscaled, ExplosionFacing::kFullBillboard,
                          false};
// The only row with an unscaled ground lift, and the only one that ends along with the object it
// is attached to.
const ExplosionKind kSmall1{kSmall1Models, int(std::size(kSmall1Models)), &W.pyro_small1.frames, nullptr, nullptr, 0,
                            nullptr, nullptr, false, 2, ExplosionRadius::kScaled, ExplosionFacing::kFullBillboard,
                            true};
const ExplosionKind kSmall2{kSmall2Models, int(std::size(kSmall2Models)), &W.pyro_small2.frames, nullptr, nullptr, 0,
                            nullptr, nullptr, true, 5, ExplosionRadius::kScaled, ExplosionFacing::kFullBillboard,
                            false};
const ExplosionKind kShock{kShockModels, int(std::size(kShockModels)), &W.pyro_shock.frames, kShockScales,
                           kShockTopModels, int(std::size(kShockTopModels)), &W.pyro_shock.tframes, kShockTopScales,
                           true, -1, ExplosionRadius::kShock, ExplosionFacing::kShock, false};

// The frames of a sequence as the database gives them, never more than its model keys
// (a larger count would index past the section).
std::int16_t FramesOf(const std::int16_t* frames, int keys) {
  // A count of 35 for the 29 fire models becomes 29, and a negative one becomes 0.
  return std::int16_t(std::clamp<int>(*frames, 0, keys));
}


Mat34 AnglesMatrix(float pitch, float heading, float roll) {
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, pitch, heading, roll);
  return m;
}

// The smoke puff the explosions leave once at their smoke frame.
void LeaveSmokePuff(const Vec3& at) { SpawnSmokePyro(at, 1.0f, 2000, 0, 0, 5.0f, nullptr); }

}  // namespace

// The order matters: scale comes before the lift that uses it, Place before the test of
// attachedHandle, and the lift before WorldPosition, so that drawn_ starts at the lifted point.
PyroExplosion::PyroExplosion(const ExplosionKind& kind, const Vec3& point, float s, int duration,
                             GameObject* object)
    : kind_(&kind) {
  scale = s;
  endTime = startTime + duration;
  // Two parts are laid out only when there is a second sequence.
  model_.layout = kind.topModels ? "*t" : "*";
  if (kind.facing == ExplosionFacing::kShock) model_.flags = kInstanceNoPartCull;
  Place(point, object);
  // Only a free effect is raised onto the ground; an attached one takes its place from its object.
  if (attachedHandle == 0) LiftOntoGround(*kind.models[0], kind.liftScaled ? scale : 1.0f);
  models_[0] = std::uint32_t(*kind.models[0]);
  models_[1] = kind.topModels ? std::uint32_t(*kind.topModels[0]) : 0;
  part(0)->model = models_[0];
  part(1)->model = models_[1];
  WorldPosition(&drawn_);
  part(0)->pos[0] = drawn_.x, part(0)->pos[1] = drawn_.y, part(0)->pos[2] = drawn_.z;
}

// The direction is stored after the shared constructor has run, which is early enough because
// PrepareDraw is what reads it. The flag is what selects the directional drawing there.
PyroExplosion::PyroExplosion(const ExplosionKind& kind, const Vec3& point, const Vec3& dir, float s, int duration,
                             GameObject* object)
    : PyroExplosion(kind, point, s, duration, object) {
  direction = dir;
  flags |= kPyroDirectional;
}

int PyroExplosion::Update() {
  const ExplosionKind& k = *kind_;
  // Rows without this flag play on to their end at the last known position.
  if (k.endsWithObject && attachedHandle != 0 && !ObjectByHandle(attachedHandle)) return 1;
  const std::int32_t now = PyroNow();
  WorldPosition(&drawn_);  // an object that has gone leaves the last position

  // FrameIndex works from the frameCount member, so it must be set for a sequence before each
  // call; the second sequence overwrites it further down.
  frameCount = FramesOf(k.frames, k.modelKeys);
  const int i = FrameIndex(now);
  if (i < 0) return 1;
  // A frame usually spans several updates; smokeDone keeps the puff from being left again on each
  // of them.
  if (i == k.smokeFrame && !smokeDone) {
    LeaveSmokePuff(drawn_);
    smokeDone = 1;
  }
  // The index is held to the last key, so it stays inside the array whatever FrameIndex returns
  // above it.
  const ModelHandle model = *k.models[std::min(i, k.modelKeys - 1)];
  models_[0] = std::uint32_t(model);
  part(0)->model = models_[0];
  // partScale already includes the effect's scale: a frame scale of 3 at scale 0.5 gives 1.5. Rows
  // without scales leave it at 1, which is why the drawing code must choose between the two.
  if (k.scales) partScale[0] = *k.scales[std::min(i, k.modelKeys - 1)] * scale;
  switch (k.radius) {
    case ExplosionRadius::kScaled: model_.radius = PyroModelRadius(model) * scale; break;
    case ExplosionRadius::kFlak: model_.radius = PyroModelRadius(model) * scale * 10.0f; break;
    case ExplosionRadius::kDouble: model_.radius = 2.0f * PyroModelRadius(model) * scale; break;
    case ExplosionRadius::kUnscaled: model_.radius = PyroModelRadius(model); break;
    case ExplosionRadius::kShock: model_.radius = PyroModelRadius(model) * partScale[0]; break;
  }
  if (!k.topModels) return 0;

  frameCount = FramesOf(k.topFrames, k.topModelKeys);
  const int j = FrameIndex(now);
  // Either sequence running out ends the whole effect.
  if (j < 0) return 1;
  const ModelHandle top = *k.topModels[std::min(j, k.topModelKeys - 1)];
  models_[1] = std::uint32_t(top);
  part(1)->model = models_[1];
  if (k.topScales) partScale[1] = *k.topScales[std::min(j, k.topModelKeys - 1)] * scale;
  // The radius must cover the larger part. For the shock wave, a first model of radius 4 at 2
  // gives 8 and a second of radius 5 at 3 gives 15, so 15 stays. The doubled radius of kDouble is
  // kept without looking at the second model.
  if (k.radius == ExplosionRadius::kShock)
    model_.radius = std::max(model_.radius, PyroModelRadius(top) * partScale[1]);
  else if (k.radius != ExplosionRadius::kDouble)
    model_.radius = std::max(model_.radius, PyroModelRadius(top) * scale);
  return 0;
}

// Called for a view after Update has set models_, drawn_ and the scales. Returns 0 when this view
// should not show the effect, 1 when it should.
int PyroExplosion::PrepareDraw(const ViewCamera* camera) {
  const ExplosionKind& k = *kind_;
  const Mat34& c = camera->frame.matrix;
  // Each view chooses its parts anew from the frame's models.
  part(0)->model = models_[0];
  // Without this reset, a part hidden for one view would stay hidden in the next. It is 0 for
  // kinds with one sequence.
  part(1)->model = models_[1];
  const float ownScale = k.scales ? partScale[0] : scale;
  if (flags & kPyroDirectional) {
    // A directional effect is dropped from views for which its direction does not count as
    // visible, and it shows only its first part.
    if (!PyroDirectionVisible(c, drawn_, direction)) return 0;
    Mat34 m = kMat34Identity;
    MatrixFromDirection(&m, direction);
    PyroSetRotation(part(0), m, k.facing == ExplosionFacing::kShock ? partScale[0] : scale);
    part(1)->model = 0;
  } else {
    float heading = 0, pitch = 0;
    PyroBillboardAngles(c, &heading, &pitch);
    switch (k.facing) {
      case ExplosionFacing::kSideOrTop:
        // From the side the upright sprite shows, from steeply above or below the flat one.
        if (pitch > -kPi / 4 && pitch < kPi / 4) part(1)->model = 0;
        else part(0)->model = 0;
        // Set even when the first part's model is hidden, since the second part is placed relative
        // to it.
        PyroSetRotation(part(0), AnglesMatrix(0, heading, 0), scale);
        break;
      case ExplosionFacing::kFullBillboard:
        // Flak grows and shrinks with its frame's scale here, while the other kinds facing this
        // way keep the effect's scale throughout.
        PyroSetRotation(part(0), AnglesMatrix(pitch, heading, 0), ownScale);
        break;
      case ExplosionFacing::kShock:
        PyroSetRotation(part(0), AnglesMatrix(0, heading, 0), partScale[0]);
        break;
    }
  }
  // The parts sit at the position of the last Update, so all views of a frame agree.
  part(0)->pos[0] = drawn_.x, part(0)->pos[1] = drawn_.y, part(0)->pos[2] = drawn_.z;
  model_.flags |= kInstanceNoPartCull;
  if (k.topModels) {
    // The second part lies flat under the first; the shock ring faces the camera from
    // whichever side it is seen.
    const float tilt = (k.facing == ExplosionFacing::kShock && drawn_.y > c[10]) ? kPi / 2 : -kPi / 2;
    // Scale 1 and position 0 are relative to the first part, which already carries the effect's
    // size and place.
    PyroSetRotation(part(1), AnglesMatrix(tilt, 0, 0), 1.0f);
    part(1)->pos[0] = part(1)->pos[1] = part(1)->pos[2] = 0.0f;
  }
  return 1;
}

namespace {

// The kind of each member, by its ExplosionKindId.
const ExplosionKind* const kKinds[] = {&kFire, &kFlak, &kDust, &kDirt, &kSmall1, &kSmall2, &kShock};
// Checks only the number of rows; their order must be kept in step with ExplosionKindId by hand,
// as the enum value is the index.
static_assert(std::size(kKinds) == std::size_t(ExplosionKindId::kShock) + 1);

}  // namespace

template <ExplosionKindId Id>
PyroExplosionOf<Id>::PyroExplosionOf(const Vec3& p, float s, int d, GameObject* o)
    : PyroExplosion(*kKinds[int(Id)], p, s, d, o) {}
template <ExplosionKindId Id>
PyroExplosionOf<Id>::PyroExplosionOf(const Vec3& p, const Vec3& dir, float s, int d, GameObject* o)
    : PyroExplosion(*kKinds[int(Id)], p, dir, s, d, o) {}

// The template constructors are defined in this source file, so each kind has to be instantiated
// here for other sources to link; a new kind needs a line too.
template class PyroExplosionOf<ExplosionKindId::kFire>;
template class PyroExplosionOf<ExplosionKindId::kFlak>;
template class PyroExplosionOf<ExplosionKindId::kDust>;
template class PyroExplosionOf<ExplosionKindId::kDirt>;
template class PyroExplosionOf<ExplosionKindId::kSmall1>;
template class PyroExplosionOf<ExplosionKindId::kSmall2>;
template class PyroExplosionOf<ExplosionKindId::kShock>;

// Having no model of its own, it is lifted by the first fire explosion model, so both blasts start
// from the height that model needs. The fire explosion is spawned without the object and stays
// where it was set off, even if the object moves on.
PyroDelayedBlast::PyroDelayedBlast(const Vec3& point, float s, int delay, GameObject* object) {
  scale = s;
  Place(point, object);
  if (attachedHandle == 0) PyroLiftOntoGround(this, W.pyro_fire_explosion.model00, scale);
  endTime = startTime + delay;
  Vec3 at;
  if (WorldPosition(&at)) SpawnFireExplosionPyro(at, scale, 1300, nullptr);
}

// As above, but the direction and its flag are set as well, so that the fire explosion and the
// later shock wave both face the same way.
PyroDelayedBlast::PyroDelayedBlast(const Vec3& point, const Vec3& dir, float s, int delay, GameObject* object) {
  scale = s;
  direction = dir;
  flags |= kPyroDirectional;
  Place(point, object);
  if (attachedHandle == 0) PyroLiftOntoGround(this, W.pyro_fire_explosion.model00, scale);
  endTime = startTime + delay;
  Vec3 at;
  if (WorldPosition(&at)) SpawnFireExplosionDirPyro(at, direction, scale, 1300, nullptr);
}

int PyroDelayedBlast::Update() {
  // With a delay of 500 the effect still waits at exactly 500 ms and fires on the first update
  // after that.
  if (PyroNow() <= endTime) return 0;
  Vec3 at;
  // The position is taken anew, so the shock wave appears where the object is now. If no position
  // can be had, the effect ends without one.
  if (WorldPosition(&at)) {
    if (flags & kPyroDirectional) SpawnShockDirPyro(at, direction, scale, 1000, nullptr);
    else SpawnShockPyro(at, scale, 1000, nullptr);
  }
  return 1;
}

void SpawnFireExplosionDirPyro(const Vec3& point, const Vec3& direction, float scale, int duration,
                               GameObject* object) {
  // The room test comes first, so with a full list no effect is built at all. The nothrow form
  // yields null instead of an exception when memory runs out.
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroFireExplosion(point, direction, scale, duration, object));
}

void SpawnShockDirPyro(const Vec3& point, const Vec3& direction, float scale, int duration, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroShock(point, direction, scale, duration, object));
}
