/*
 * Throws one model piece out of an explosion and moves it frame by frame until it ends.
 * Construction picks a model of the kind, then Start places it, Launch sets velocity, drag and
 * tumbling, and TrailSmoke leaves the first puff. Update flies the piece against the terrain
 * height and, when it touches down, ends it, breaks it up or runs Launch again for a weaker
 * bounce. A piece that found no model carries modelIndex_ -1, and Start and Update both turn back
 * on it at once.
 */
#include "game/world/effects/blasts/debris_pyro.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/app/game_commands.h"
#include "game/core/screen/screen_binding.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/core/pyro_list.h"

namespace {

// The four models of each kind, and the throw speeds of the ordinary pieces.
#define DEBRIS_KIND(section, key, k) \
  &g_worldSettings.section.key##k##00, &g_worldSettings.section.key##k##01, &g_worldSettings.section.key##k##02, \
      &g_worldSettings.section.key##k##03
#define DEBRIS_TABLE(section, key)                                                                              \
  DEBRIS_KIND(section, key, 01), DEBRIS_KIND(section, key, 02), DEBRIS_KIND(section, key, 03),                 \
      DEBRIS_KIND(section, key, 04), DEBRIS_KIND(section, key, 05), DEBRIS_KIND(section, key, 06),             \
      DEBRIS_KIND(section, key, 07), DEBRIS_KIND(section, key, 08), DEBRIS_KIND(section, key, 09),             \
      DEBRIS_KIND(section, key, 10), DEBRIS_KIND(section, key, 11), DEBRIS_KIND(section, key, 12),             \
      DEBRIS_KIND(section, key, 13), DEBRIS_KIND(section, key, 14), DEBRIS_KIND(section, key, 15),             \
      DEBRIS_KIND(section, key, 16), DEBRIS_KIND(section, key, 17), DEBRIS_KIND(section, key, 18),             \
      DEBRIS_KIND(section, key, 19), DEBRIS_KIND(section, key, 20), DEBRIS_KIND(section, key, 21),             \
      DEBRIS_KIND(section, key, 22), DEBRIS_KIND(section, key, 23), DEBRIS_KIND(section, key, 24),             \
      DEBRIS_KIND(section, key, 25), DEBRIS_KIND(section, key, 26), DEBRIS_KIND(section, key, 27),             \
      DEBRIS_KIND(section, key, 28), DEBRIS_KIND(section, key, 29), DEBRIS_KIND(section, key, 30),             \
      DEBRIS_KIND(section, key, 31), DEBRIS_KIND(section, key, 32), DEBRIS_KIND(section, key, 33),             \
      DEBRIS_KIND(section, key, 34), DEBRIS_KIND(section, key, 35), DEBRIS_KIND(section, key, 36),             \
      DEBRIS_KIND(section, key, 37), DEBRIS_KIND(section, key, 38), DEBRIS_KIND(section, key, 39),             \
      DEBRIS_KIND(section, key, 40), DEBRIS_KIND(section, key, 41), DEBRIS_KIND(section, key, 42),             \
      DEBRIS_KIND(section, key, 43), DEBRIS_KIND(section, key, 44), DEBRIS_KIND(section, key, 45)

// The tables hold addresses of settings, so a value is read when a piece is made, not when the
// table is built. Model n of a kind sits at (kind - 1) * 4 + n: kind 3, model 1 is entry 9.
ModelHandle* const kNastyModels[kDebrisKinds * kDebrisModelsPerKind] = {DEBRIS_TABLE(pyro_nasty, model)};
ModelHandle* const kEasterModels[kDebrisKinds * kDebrisModelsPerKind] = {DEBRIS_TABLE(pyro_easter, model)};
float* const kNastySpeeds[kDebrisKinds * kDebrisModelsPerKind] = {DEBRIS_TABLE(pyro_nasty, vel)};

#undef DEBRIS_TABLE
#undef DEBRIS_KIND

// Does no range check: the kind must be 1..45, which DebrisModelCount tests before it calls this.
ModelHandle* const* ModelsOfKind(int kind) {
  return (g_easterBits ? kEasterModels : kNastyModels) + (kind - 1) * kDebrisModelsPerKind;
}

ModelHandle Nasty(int kind, int n) { return *kNastyModels[(kind - 1) * kDebrisModelsPerKind + n]; }

// Pieces that trail no smoke: a few kinds' models and the first model of kinds 29..45.
bool TrailsSmoke(ModelHandle model) {
  // Handles are compared, not indices. An unset entry is 0 and cannot match, because a piece that
  // got this far has a nonzero model.
  for (const ModelHandle quiet : {Nasty(15, 0), Nasty(16, 0), Nasty(17, 0), Nasty(23, 0), Nasty(23, 1), Nasty(27, 0)})
    if (model == quiet) return false;
  for (int kind = 29; kind <= kDebrisKinds; ++kind)
    if (model == Nasty(kind, 0)) return false;
  return true;
}

// The model the piece takes: with one model that one, otherwise a random one.
int ChooseModel(int kind) {
  const int count = DebrisModelCount(kind);
  // No models gives -1, the mark for a piece that never appears; one model gives index 0 without
  // drawing a random number.
  if (count <= 1) return count - 1;
  return PyroRandom() % count;
}

}  // namespace

int DebrisModelCount(int kind) {
  if (kind < 1 || kind > kDebrisKinds) return 0;
  ModelHandle* const* models = ModelsOfKind(kind);
  int count = 0;
  while (count < kDebrisModelsPerKind && *models[count] != 0) ++count;
  return count;
}

PyroDebris::PyroDebris(const Vec3& point, float s, int kind, int choice) : modelIndex_(choice) {
  scale = s;
  if (choice >= 0) model = *ModelsOfKind(kind)[choice];
}

PyroDebris::PyroDebris(const Vec3& point, const Vec3& direction, float s, float speed, int kind)
    : PyroDebris(point, s, kind, ChooseModel(kind)) {
  throwSpeed = speed;
  position = point;
  Start(direction);
}

PyroDebris::PyroDebris(const Vec3& point, const Vec3& direction, float s, int kind)
    : PyroDebris(point, s, kind, ChooseModel(kind)) {
  // Small pieces fly faster: at scale 0.25 the database speed is divided by 0.5 and so doubles.
  // The floor of 1e-6 keeps a zero scale from dividing by zero. The speeds come from pyro_nasty
  // even while the easter models are shown.
  if (modelIndex_ >= 0)
    throwSpeed = *kNastySpeeds[(kind - 1) * kDebrisModelsPerKind + modelIndex_] / std::sqrt(std::max(s, 1e-6f));
  position = point;
  Start(direction);
}

// Needs position, scale, model and throwSpeed set beforehand. The part must be placed before
// TrailSmoke, which takes the puff's point from it.
void PyroDebris::Start(const Vec3& direction) {
  if (modelIndex_ < 0) return;  // a kind without models makes no piece
  LiftOntoGround(model, scale);
  part(0)->model = std::uint32_t(model);
  model_.radius = PyroModelRadius(model) * scale;
  PlacePart0();
  Launch(direction);
  for (int i = 0; i < 3; ++i) tumble[i] = tumbleRate[i];
  TrailSmoke();
}

void PyroDebris::Launch(const Vec3& direction) {
  const ModelBox* box = g_screenApi.RModelMVBOX ? g_screenApi.RModelMVBOX(model) : nullptr;
  float size = 0.0f;
  // The thinnest side of the scaled box counts as the size; without a box the size is 0 and the
  // piece lands with its centre at ground height.
  if (box)
    size = std::min({box->max.x - box->min.x, box->max.y - box->min.y, box->max.z - box->min.z}) * scale;
  halfSize = size / 2.0f;
  // Thin pieces may spin faster: size 0 allows up to 0.00628 radians a millisecond, about a turn a
  // second, and from size 10 on the limit stays at a tenth of that.
  const float maxRate = std::max(0.0f, (10.0f - size) * 0.005654862f * 0.1f) + 0.000628318f;
  for (float& rate : tumbleRate) rate = float(PyroRandom() & 255) / 256.0f * maxRate;
  // Drag grows with the square of the size, from 0.0001 at size 0 to the cap of 0.002 at size 10.
  drag = std::min(size * size * 0.0019f * 0.01f, 0.0019f) + 0.0001f;
  // Each axis of the direction is shifted by -0.20 to 0.19, so pieces thrown the same way spread
  // out.
  const float jx = float(PyroRandom() % 40 - 20) / 100.0f;
  const float jy = float(PyroRandom() % 40 - 20) / 100.0f;
  const float jz = float(PyroRandom() % 40 - 20) / 100.0f;
  // Turns units a second into the units a millisecond that velocity is kept in.
  const float k = throwSpeed * 0.001f;
  velocity = {(direction.x + jx) * k, (direction.y + jy) * k, (direction.z + jz) * k};
}

void PyroDebris::TrailSmoke() {
  const Vec3 at{part(0)->pos[0], part(0)->pos[1], part(0)->pos[2]};
  if (TrailsSmoke(model)) SpawnSmokePyro(at, scale, int(scale * 2000.0f), 0, 0, 5.0f, nullptr);
  // The next puff is due 200 to 249 ms on; the time moves even for a model that trails no smoke.
  nextSmoke = PyroNow() + 200 + PyroRandom() % 50;
}

int PyroDebris::Update() {
  if (modelIndex_ < 0) return 1;
  const std::int32_t now = PyroNow();
  const float dt = float(g_worldSettings.frameMs);
  for (int i = 0; i < 3; ++i) tumble[i] += dt * tumbleRate[i];
  float* t = part(0)->pos;
  const Vec3 d{dt * velocity.x, dt * velocity.y, dt * velocity.z};
  t[0] += d.x, t[1] += d.y, t[2] += d.z;
  // Drag takes a share dt * drag of the velocity: at 20 ms and drag 0.002 that is 4 percent.
  velocity.x -= d.x * drag;
  velocity.y -= d.y * drag;
  velocity.z -= d.z * drag;
  // The factor turns gravity from units per second squared into units per millisecond squared. It
  // is added after the move, so it first acts on the next frame's step.
  velocity.y += dt * g_worldSettings.prefs.gravity * 0.000001f;

  std::uint8_t surface = 0;
  const MapData* map = TerrainBoundMap();
  // Without a bound map the ground is a plane at height 0.
  const float h = map ? TerrainHeight(map, t[0], t[2], &surface) : 0.0f;
  if (t[1] - halfSize > h) {
    if (now > nextSmoke) TrailSmoke();
    return 0;
  }
  // On these two surfaces at height 0 or below the piece neither bounces nor breaks: it ends in a
  // blast.
  if (h <= 0.0f && (surface == 3 || surface == 4)) {
    SpawnBlastPyro({t[0], t[1], t[2]}, 2.0f * scale, 1500);
    return 1;
  }
  // The gap of 0.1 puts the piece back above the height tested above, so the same contact is not
  // counted again on the next frame.
  t[1] = std::max(h, 0.0f) + 0.1f + halfSize;
  ++bounces;
  position = {t[0], t[1], t[2]};
  startTime = now;
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  // A bounce mirrors the vertical part of the flight direction; a piece with no speed goes
  // straight up, which also avoids dividing by zero.
  const Vec3 reflected = speed > 0.0f ? Vec3{velocity.x / speed, -velocity.y / speed, velocity.z / speed} : Vec3{0, 1, 0};
  if (scale > 0.5f) {
    // The big plates break into three smaller pieces on landing.
    if (model == Nasty(1, 0) || model == Nasty(1, 2))
      for (int n = 0; n < 3; ++n) SpawnDebrisPyro(position, velocity, scale / 2.0f, throwSpeed, 1);
    return 1;
  }
  // The fourth landing ends the piece, so it bounces at most three times.
  if (bounces > 3) return 1;
  // The bounce speed comes from the throw speed, not from the speed at impact: 10 becomes 4, then
  // 1.6, then 0.64. Launch also draws new tumble rates, while the angles carry on from where they
  // are.
  throwSpeed *= 0.4f;
  Launch(reflected);
  return 0;
}

int PyroDebris::PrepareDraw(const ViewCamera*) {
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, tumble[0], tumble[1], tumble[2]);
  PyroSetRotation(part(0), m, scale);
  model_.flags |= kInstanceNoPartCull;
  return 1;
}
