/*
 * Makes short-lived smoke and flame sprites, and the emitters that release them at intervals. An
 * emitter's constructor places it and emits once; its Update then emits whenever the clock passes
 * nextEmission, and returns 1 when the emitter is over. A sprite moves, recolours and fades in
 * Update, while PrepareDraw works out its present size and turns it towards the camera. Times are
 * in milliseconds and rates per second, hence the factors of 0.001. Random factors come from
 * PyroRandom in a set sequence, so adding, dropping or reordering a draw changes the values that
 * later draws receive.
 */
#include "game/world/effects/blasts/smoke_pyros.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "game/core/data/db_schema.h"
#include "game/core/screen/screen_binding.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/objects/object_table.h"

namespace {

constexpr float kDegree = kPi / 180.0f;

// "!15*" "!15*" "!14*" ... "!0*" "!0*", then "!24*" four times down to "!17*" four times.
const char* const kSmokeLayouts[64] = {
    "!15*", "!15*", "!14*", "!14*", "!13*", "!13*", "!12*", "!12*", "!11*", "!11*", "!10*", "!10*", "!9*",
    "!9*",  "!8*",  "!8*",  "!7*",  "!7*",  "!6*",  "!6*",  "!5*",  "!5*",  "!4*",  "!4*",  "!3*",  "!3*",
    "!2*",  "!2*",  "!1*",  "!1*",  "!0*",  "!0*",  "!24*", "!24*", "!24*", "!24*", "!23*", "!23*", "!23*",
    "!23*", "!22*", "!22*", "!22*", "!22*", "!21*", "!21*", "!21*", "!21*", "!20*", "!20*", "!20*", "!20*",
    "!19*", "!19*", "!19*", "!19*", "!18*", "!18*", "!18*", "!18*", "!17*", "!17*", "!17*", "!17*",
};

// The index is held to 0..4, so -1 would give the first model and 7 the last. Callers that get an
// index from SmokeFrame must therefore test for -1 themselves before asking for a model.
ModelHandle SmokeModel(int i) {
  const auto& s = g_worldSettings.pyro_smoke;
  const ModelHandle models[] = {s.model00, s.model01, s.model02, s.model03, s.model04};
  return models[std::clamp(i, 0, 4)];
}


const char* const kSparkLayouts[32] = {
    "!25*", "!26*", "!27*", "!28*", "!29*", "!30*", "!31*", "!32*", "!33*", "!34*", "!35*",
    "!36*", "!37*", "!38*", "!39*", "!40*", "!41*", "!42*", "!43*", "!44*", "!45*", "!46*",
    "!47*", "!48*", "!49*", "!50*", "!51*", "!52*", "!53*", "!54*", "!55*", "!56*",
};

// A zero vector comes back as zero instead of being divided by its length, so a jet given no
// direction stays where it is. For example (3, 0, 4) becomes (0.6, 0, 0.8).
Vec3 Normalised(float dx, float dy, float dz) {
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (length == 0.0f) return {0, 0, 0};
  return {dx / length, dy / length, dz / length};
}

// The spin of a puff or spark: an angle, a rate about pi a second, a direction; drawn
// in this order.
void StartSpin(float* angle, float* rate, std::uint8_t* direction) {
  *angle = float(PyroRandom() % 360) * kDegree;
  *rate = kPi + float(PyroRandom() % 80 - 40) * kDegree;
  *direction = std::uint8_t(PyroRandom() & 1);
}

void Spin(float* angle, float rate, std::uint8_t direction, float dt) {
  *angle += (direction ? 1.0f : -1.0f) * dt * rate * 0.001f;
}

// The transparency of an effect fading from `fadeStart` to its end (0 opaque).
std::uint32_t FadeAlpha(std::int32_t now, std::int32_t fadeStart, std::int32_t endTime) {
  // The second test also keeps the division below from meeting a zero span. With a fade from 7000
  // to 8000, a time of 7500 gives 500 * 255 / 1000 = 127; the minimum holds late times at 255, so
  // the value still fits the top byte of the model word.
  if (now <= fadeStart || endTime <= fadeStart) return 0;
  return std::uint32_t(std::min<std::int64_t>(255, std::int64_t(now - fadeStart) * 255 / (endTime - fadeStart)));
}


// A growing sprite's part: the billboard with its spin, scaled, at its translation.
void DrawSpinningSprite(ModelPart* part, const ViewCamera* camera, float s, float spinAngle) {
  float heading = 0, pitch = 0;
  PyroBillboardAngles(camera->frame.matrix, &heading, &pitch);
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, pitch, heading, spinAngle);
  PyroSetRotation(part, m, s);
}

// Runs from 0 at the start to 1 at the end and is not held there, so a late draw gives slightly
// more than 1. A life of no length counts as finished, which avoids dividing by zero.
float Progress(const Pyro& p, std::int32_t now) {
  return p.endTime > p.startTime ? float(now - p.startTime) / float(p.endTime - p.startTime) : 1.0f;
}

// Handle 0 means nothing was attached, so a free effect is not ended by this test. The handle is
// looked up afresh on each call, which shows when the object has left without touching a stored
// pointer.
bool ObjectGone(const Pyro& p) { return p.attachedHandle != 0 && !ObjectByHandle(p.attachedHandle); }

// The frame of a smoke sequence at `now` (-1 once it has ended): the database's frame
// count, held to the section's five models.
int SmokeFrame(Pyro& p, std::int32_t now) {
  // The count is read again on each update, so a changed setting reaches puffs already in play. It
  // is held to 5 because SmokeModel has five entries.
  p.frameCount = std::int16_t(std::clamp<int>(g_worldSettings.pyro_smoke.frames, 0, 5));
  return p.FrameIndex(now);
}

}  // namespace

// Each table entry covers eight shades, and ramp 1 starts 32 entries further on. Shade 100 gives
// index 12, "!9*" on ramp 0, and index 44, "!21*" on ramp 1.
const char* SmokeLayout(unsigned shade, unsigned ramp) {
  return kSmokeLayouts[std::min(shade >> 3, 31u) + 32 * std::min(ramp, 1u)];
}

PyroSmoke::PyroSmoke(const Vec3& point, float s, int duration, std::uint16_t start, std::uint16_t end,
                     std::uint16_t rampIndex, float riseSpeed, GameObject* object)
    : rise(riseSpeed), shadeStart(start), shadeEnd(end), ramp(rampIndex) {
  scale = s;
  endTime = startTime + duration;
  Place(point, object);
  // Only a free puff is lifted clear of the ground; one attached to an object keeps the place it
  // was given. The test has to follow Place, which takes the object.
  if (attachedHandle == 0) LiftOntoGround(SmokeModel(0), scale);
  endScale = 5.0f * scale;
  // An eighth of the life: a puff of 5400 ms starts to fade 675 ms before its end.
  fadeStart = endTime - (duration >> 3);
  frameCount = g_worldSettings.pyro_smoke.frames;
  heading = g_worldSettings.world.wind_angle + float(PyroRandom() % 20 - 10) * kDegree;
  StartSpin(&spinAngle, &spinRate, &spinDirection);
  model_.layout = SmokeLayout(shadeStart, ramp);
  part(0)->model = std::uint32_t(SmokeModel(0));
}

int PyroSmoke::Update() {
  const std::int32_t now = PyroNow();
  const float dt = float(g_worldSettings.frameMs);
  const int i = SmokeFrame(*this, now);
  // The end of the frame sequence is what ends the puff; endTime is not tested here.
  if (i < 0) return 1;
  const ModelHandle model = SmokeModel(i);
  // The radius comes from the final size, so it need not follow the growth worked out in
  // PrepareDraw.
  model_.radius = PyroModelRadius(model) * endScale * 1000.0f;
  // The word is rebuilt from the bare handle each time, with the transparency in its top byte.
  // Or-ing onto last frame's word would mix the old transparency with the new one.
  part(0)->model = (std::uint32_t(model) & kModelHandleMask) | (FadeAlpha(now, fadeStart, endTime) << 24);
  if (shadeEnd != shadeStart && endTime > startTime) {
    // The sum is signed and 64 bits wide so that a shade can fall as well as rise. From 255 to 0,
    // halfway through 1000 ms, it gives -255 * 500 / 1000 + 255 = 128.
    const auto shade = std::uint16_t((std::int64_t(shadeEnd) - shadeStart) * (now - startTime) /
                                         (endTime - startTime) + shadeStart);
    model_.layout = SmokeLayout(shade, ramp);
  }
  // The change of -10 to +9 degrees is added to the last heading, so the puff wanders instead of
  // shaking about one fixed direction.
  heading += float(PyroRandom() % 20 - 10) * kDegree;
  // The wind acts at 70 to 129 percent of its speed, drawn anew each frame. A wind speed of 10, a
  // factor of 100 percent and a 20 ms frame move the puff 0.2 units.
  const float h = float(70 + PyroRandom() % 60) * g_worldSettings.world.wind_speed * 0.01f * dt;
  position.x += std::cos(heading) * h * 0.001f;
  position.z += std::sin(heading) * h * 0.001f;
  // The climb has its own draw, so gusts sideways and upwards are independent.
  position.y += float(70 + PyroRandom() % 60) * rise * 0.01f * dt * 0.001f;
  Spin(&spinAngle, spinRate, spinDirection, dt);
  return 0;
}



int PyroSmoke::PrepareDraw(const ViewCamera* camera) {
  // Size grows linearly with age: as endScale is five times scale, a puff halfway through its life
  // is drawn at three times its first size.
  DrawSpinningSprite(part(0), camera, scale + (endScale - scale) * Progress(*this, PyroNow()), spinAngle);
  // Update moves only position, so the part has to be placed again before each draw.
  PlacePart0();
  model_.flags |= kInstanceNoPartCull;
  return 1;
}

const char* SparkLayout(unsigned shade) { return kSparkLayouts[std::min(shade >> 3, 31u)]; }

// --- Smoke source -----------------------------------------------------------------

PyroSmokeSource::PyroSmokeSource(const Vec3& point, float s, int duration, GameObject* object) {
  scale = s;
  endTime = startTime + duration;
  Place(point, object);
  // Emitting comes last because it reads the scale, the end time and the placement set above.
  Emit();
}

PyroSmokeSource::PyroSmokeSource(const Vec3& point, float s, int duration, const std::uint32_t* word) {
  scale = s;
  endTime = startTime + duration;
  Place(point, nullptr);
  Emit();
  watched = word;
  // The value at creation is the reference for later comparisons. The word is read through the
  // pointer on every update, so it must outlive the source; a null pointer means nothing is
  // watched.
  if (watched) watchedValue = *watched;
}

void PyroSmokeSource::Emit() {
  const std::int32_t now = PyroNow();
  Vec3 at;
  // If no position can be found, this puff is skipped but the next emission is still scheduled
  // below, so the source simply tries again later.
  if (WorldPosition(&at)) {
    // The shade follows the source's age, not the puff's: at 3000 ms of a 6000 ms life, new puffs
    // get shade 127.
    const auto shade = std::uint16_t(endTime > startTime ? std::int64_t(now - startTime) * 255 / (endTime - startTime)
                                                         : 0);
    // Swings between 3 and 7 every two seconds, reaching 7 when now % 2000 is 500 and 3 when it is
    // 1500. It uses the game clock, so sources of equal scale pulse together.
    const float pulse = 2.0f * std::sin(2.0f * kPi * float(now % 2000) / 2000.0f) + 5.0f;
    SpawnSmokePyro(at, scale, int(scale * 5400.0f), shade, 0, pulse * scale, nullptr);
  }
  // The gap is 200 to 249 ms before scaling; a larger interval scale means fewer puffs.
  nextEmission = now + std::int32_t(float(200 + PyroRandom() % 50) * g_pyroEmitIntervalScale);
}

// The tests for ending come before the emission, so a source that is over releases nothing more.
// At most one puff leaves per update, however long the frame was.
int PyroSmokeSource::Update() {
  const std::int32_t now = PyroNow();
  if (now > endTime) return 1;
  if (watched && *watched != watchedValue) return 1;
  if (ObjectGone(*this)) return 1;
  if (now > nextEmission) Emit();
  return 0;
}

// --- Smoke jet --------------------------------------------------------------------

PyroSmokeJet::PyroSmokeJet(const Vec3& point, float s, float end, int duration, float dx, float dy, float dz,
                           float jetSpeed)
    : endScale(end), direction(Normalised(dx, dy, dz)), speed(jetSpeed) {
  scale = s;
  endTime = startTime + duration;
  fadeStart = endTime - (duration >> 3);
  StartSpin(&spinAngle, &spinRate, &spinDirection);
  Place(point, nullptr);
  LiftOntoGround(SmokeModel(0), scale);
  part(0)->model = std::uint32_t(SmokeModel(0));
  // The part is placed just this once. Update then moves the part's own translation and leaves
  // position alone, which is why PrepareDraw does not place it again.
  PlacePart0();
}

int PyroSmokeJet::Update() {
  const std::int32_t now = PyroNow();
  const float dt = float(g_worldSettings.frameMs);
  const int i = SmokeFrame(*this, now);
  if (i < 0) return 1;
  const ModelHandle model = SmokeModel(i);
  model_.radius = PyroModelRadius(model) * endScale * 10.0f;
  part(0)->model = (std::uint32_t(model) & kModelHandleMask) | (FadeAlpha(now, fadeStart, endTime) << 24);
  const float d = dt * speed * 0.001f;
  part(0)->pos[0] += direction.x * d;
  part(0)->pos[1] += direction.y * d;
  part(0)->pos[2] += direction.z * d;
  // The loss is proportional to the distance covered, so the speed decays by about five percent a
  // second: at speed 100, a 20 ms frame covers 2 units and leaves 99.9.
  speed -= d * 0.05f;
  Spin(&spinAngle, spinRate, spinDirection, dt);
  return 0;
}

int PyroSmokeJet::PrepareDraw(const ViewCamera* camera) {
  DrawSpinningSprite(part(0), camera, scale + (endScale - scale) * Progress(*this, PyroNow()), spinAngle);
  model_.flags |= kInstanceNoPartCull;
  return 1;
}

// --- Smoke-jet source -------------------------------------------------------------

PyroSmokeJetSource::PyroSmokeJetSource(const Vec3& point, float s, float end, int duration, float dx, float dy,
                                       float dz, float jetSpeed, GameObject* object)
    : endScale(end), speed(jetSpeed) {
  scale = s;
  Place(point, object);
  if (attachedHandle == 0) PyroLiftOntoGround(this, SmokeModel(0), 1.0f);
  // Must be set before Emit, which aims the first three jets with it.
  direction = Normalised(dx, dy, dz);
  endTime = startTime + duration;
  Emit();
}

void PyroSmokeJetSource::Emit() {
  Vec3 at;
  const bool placed = WorldPosition(&at);
  // The factors are drawn even when the source has no position or the list is full, so each
  // emission uses up the same number of draws here.
  for (int n = 0; n < 3; ++n) {
    // The random factors are drawn in a fixed order: x, y, z, then the speed.
    const float fx = float(100 + PyroRandom() % 40) / 100.0f;
    const float fy = float(100 + PyroRandom() % 40) / 100.0f;
    const float fz = float(100 + PyroRandom() % 40) / 100.0f;
    const float fs = float(100 + PyroRandom() % 20) / 100.0f;
    // The jet normalises its direction again, so the axis factors of 1.00 to 1.39 bend the path
    // without changing the speed; fs alone does that. A zero component stays zero.
    if (placed && PyroListHasRoom())
      PyroListAdd(new (std::nothrow) PyroSmokeJet(at, scale, endScale, 1000, direction.x * fx, direction.y * fy,
                                                  direction.z * fz, speed * fs));
  }
  nextEmission = PyroNow() + 80 + PyroRandom() % 40;
}

int PyroSmokeJetSource::Update() {
  const std::int32_t now = PyroNow();
  if (now > endTime) return 1;
  if (ObjectGone(*this)) return 1;
  if (now > nextEmission) Emit();
  return 0;
}

// --- Flame spark ------------------------------------------------------------------

PyroFlameSpark::PyroFlameSpark(const Vec3& point, float startScale, float end, int life, std::uint16_t start,
                               std::uint16_t finish, std::uint16_t rampIndex, float dx, float dy, float dz,
                               float sparkSpeed)
    : endScale(end), direction(Normalised(dx, dy, dz)), speed(sparkSpeed), shadeStart(start), shadeEnd(finish),
      ramp(rampIndex) {
  scale = startScale;
  endTime = startTime + life;
  fadeStart = endTime - (life >> 2);
  // Colours start to change after the first eighth: a life of 3200 ms changes colour from 400 ms
  // and fades from 2400 ms.
  colourStart = startTime + (life >> 3);
  // 40 degrees a second, give or take five.
  turnRate = (40.0f + float(PyroRandom() % 20 - 10) * 0.5f) * kDegree;
  StartSpin(&spinAngle, &spinRate, &spinDirection);
  // The spark ramp has one row: the ramp picks nothing.
  model_.layout = SparkLayout(shadeStart);
  const ModelHandle model = g_worldSettings.pyro_fire.model00;
  part(0)->model = std::uint32_t(model);
  position = point;
  PlacePart0();
  model_.radius = PyroModelRadius(model) * endScale * 10.0f;
}

int PyroFlameSpark::Update() {
  const std::int32_t now = PyroNow();
  const float dt = float(g_worldSettings.frameMs);
  part(0)->model = (std::uint32_t(g_worldSettings.pyro_fire.model00) & kModelHandleMask) |
                   (FadeAlpha(now, fadeStart, endTime) << 24);
  if (now >= endTime) return 1;
  if (shadeEnd != shadeStart && now > colourStart && endTime > colourStart) {
    const std::int64_t shade =
        (std::int64_t(shadeEnd) - shadeStart) * (now - colourStart) / (endTime - colourStart) + shadeStart;
    // Held to range while still signed, because a negative shade turned unsigned would become huge
    // and select the last colour. From 0 to 255 over a 3200 ms life, age 1800 gives 127, which is
    // "!40*".
    model_.layout = SparkLayout(unsigned(std::clamp<std::int64_t>(shade, 0, 255)));
  }
  // Upward pitch is negative here, so straight up is -pi/2 and turning upwards means subtracting.
  float p = -std::atan2(direction.y, std::sqrt(direction.x * direction.x + direction.z * direction.z));
  const float h = std::atan2(direction.x, direction.z);
  if (p > -kPi / 2) p = std::max(p - dt * turnRate * 0.001f, -kPi / 2);  // turning towards straight up
  // The jitter multiplies the angles by 0.90 to 1.09, so it grows with the angle: a pitch of -45
  // degrees may become -40.5, while a heading of 0 is not disturbed.
  const float jitterP = float(90 + PyroRandom() % 20) / 100.0f;
  const float jitterH = float(90 + PyroRandom() % 20) / 100.0f;
  VectorFromAngles(&direction, p * jitterP, h * jitterH, 1.0f);
  const float d = dt * speed * 0.001f;
  part(0)->pos[0] += direction.x * d;
  part(0)->pos[1] += direction.y * d;
  part(0)->pos[2] += direction.z * d;
  Spin(&spinAngle, spinRate, spinDirection, dt);
  return 0;
}

int PyroFlameSpark::PrepareDraw(const ViewCamera* camera) {
  DrawSpinningSprite(part(0), camera, scale + (endScale - scale) * Progress(*this, PyroNow()), spinAngle);
  model_.flags |= kInstanceNoPartCull;
  return 1;
}

// When the list is full the spark is dropped and the caller is not told.
void SpawnFlameSparkPyro(const Vec3& point, float startScale, float endScale, int life, std::uint16_t shadeStart,
                         std::uint16_t shadeEnd, std::uint16_t ramp, const Vec3& direction, float speed) {
  if (PyroListHasRoom())
    PyroListAdd(new (std::nothrow) PyroFlameSpark(point, startScale, endScale, life, shadeStart, shadeEnd, ramp,
                                                  direction.x, direction.y, direction.z, speed));
}

// --- Fire -------------------------------------------------------------------------

PyroFire::PyroFire(const Vec3& point, float s, int duration, GameObject* attachedTo) : object(attachedTo) {
  scale = s;
  Place(point, attachedTo);
  endTime = startTime + duration;
  // The first spark leaves while sparkDirection still has its default, straight up. The
  // constructors that take a direction store it after this one returns, so it applies from the
  // second spark on.
  Emit();
}

PyroFire::PyroFire(const Vec3& point, const Vec3& dir, float s, int duration, GameObject* attachedTo)
    : PyroFire(point, s, duration, attachedTo) {
  sparkDirection = dir;
}

// The cast picks the constructor taking an object; a bare nullptr would fit the watched-word
// constructor equally well and not compile.
PyroFire::PyroFire(const Vec3& point, float s, int duration, const std::uint32_t* word)
    : PyroFire(point, s, duration, static_cast<GameObject*>(nullptr)) {
  watched = word;
  if (watched) watchedValue = *watched;
}

PyroFire::PyroFire(const Vec3& point, const Vec3& dir, float s, int duration, const std::uint32_t* word)
    : PyroFire(point, s, duration, word) {
  sparkDirection = dir;
}

// At scale 1 a spark lives 2640 to 3927 ms, starts at 0.80 to 1.19 and grows towards 2.40 to 3.57.
// The draws come before the position test, so they are used up even when no spark is made.
void PyroFire::Emit() {
  // The random factors are drawn in a fixed order: life, speed, start and end scale.
  const float life = 3300.0f * scale * float(80 + PyroRandom() % 40) / 100.0f;
  const float speed = 2.0f * float(80 + PyroRandom() % 40) / 100.0f;
  const float startScale = scale * float(80 + PyroRandom() % 40) / 100.0f;
  const float endScale = 3.0f * scale * float(80 + PyroRandom() % 40) / 100.0f;
  Vec3 at;
  if (WorldPosition(&at)) SpawnFlameSparkPyro(at, startScale, endScale, int(life), 0, 255, 0, sparkDirection, speed);
  nextEmission = PyroNow() + 300 + PyroRandom() % 50;
}

int PyroFire::Update() {
  const std::int32_t now = PyroNow();
  // Only running out of time leaves something behind; a changed word or a vanished object ends the
  // fire without it.
  if (now > endTime) {
    Vec3 at;
    // The time test comes before the object test, so the object may already be gone here. Its
    // stored pointer is passed on only if the handle still finds it.
    if (WorldPosition(&at)) SpawnGlowPyro(at, scale, 2000, ObjectGone(*this) ? nullptr : object);
    return 1;
  }
  if (watched && *watched != watchedValue) return 1;
  if (ObjectGone(*this)) return 1;
  if (now > nextEmission) Emit();
  return 0;
}

void SpawnPyroAt(const Vec3& point, float scale, int duration, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroFire(point, scale, duration, object));
}
