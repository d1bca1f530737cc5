/*
 * Scatters copies of one effect over the surface of a model. Points and normals are picked in the
 * model's own frame, moved into the world by the part's matrix, and then used to make one piece
 * each, in that order, because the pieces take world coordinates. The two entry points differ in
 * where the matrix comes from and in what fires and smoke sources are tied to: the building's
 * model word or the object. If no points are found, nothing is made.
 */
#include "game/world/effects/bursts/effect_bursts.h"

#include <algorithm>
#include <new>

#include "common/math/math3d.h"
#include "common/writers/model_layout.h"
#include "game/core/screen/screen_binding.h"
#include "game/vehicles/effect_spawners.h"
#include "game/world/effects/blasts/debris_pyro.h"
#include "game/world/effects/blasts/explosion_pyros.h"
#include "game/world/effects/blasts/smoke_pyros.h"
#include "game/world/effects/core/pyro_list.h"
#include "interface/game_object.h"
#include "interface/model.h"

namespace {

// The burst's points and their normals, in the model's frame until placed.
struct BurstPoints {
  Vec3 points[kBurstMaxPoints];
  Vec3 normals[kBurstMaxPoints];
  int count = 0;
};

// Up to `count` (at most 32) points on the model's polygons of the surface kind.
void PickPoints(ModelHandle model, int surfaceKind, int count, BurstPoints* out) {
  // Cleared first, so that each early return leaves an empty burst.
  out->count = 0;
  count = std::min(count, kBurstMaxPoints);
  if (count <= 0 || !model || !g_screenApi.RModelPyroPointList) return;
  // The callee fills both arrays as plain runs of floats, which relies on Vec3 being three floats
  // without padding.
  const int n = g_screenApi.RModelPyroPointList(model, surfaceKind, count, &out->points[0].x, &out->normals[0].x);
  // The returned number later bounds the loops over these fixed arrays, so a negative or excessive
  // one is held to what was asked for.
  out->count = std::clamp(n, 0, count);
}

// Points take the whole matrix, normals only its rotation: a direction must not be shifted by the
// part's position.
void Place(const Mat34& m, BurstPoints* p) {
  TransformPoints(m, p->points, p->points, p->count);
  RotateVectors(m, p->normals, p->normals, p->count);
}

template <class T, class... Args>
void Add(Args&&... args) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) T(std::forward<Args>(args)...));
}

int Lifetime(int time) { return time == 0 ? kBurstLongLife : time; }

// One explosion piece of sub-kind 1..5: directional along v on surface kind 0.
void Explosion(int subKind, const Vec3& at, const Vec3& v, float scale, bool directional) {
  switch (subKind) {
    case 1:
      if (directional) SpawnFireExplosionDirPyro(at, v, scale, 1300, nullptr);
      else SpawnFireExplosionPyro(at, scale, 1300, nullptr);
      break;
    case 2:
      if (directional) Add<PyroSmall1>(at, v, scale, 500, nullptr);
      else SpawnSmall1Pyro(at, scale, 500, nullptr);
      break;
    case 3:
      if (directional) Add<PyroSmall2>(at, v, scale, 700, nullptr);
      else SpawnSmall2Pyro(at, scale, 700, nullptr);
      break;
    case 4:
      if (directional) Add<PyroDelayedBlast>(at, v, scale, 1000, nullptr);
      else SpawnDelayedBlastPyro(at, scale, 1000, nullptr);
      break;
    case 5:
      if (directional) Add<PyroFlak>(at, v, scale, 750, nullptr);
      else Add<PyroFlak>(at, scale, 750, nullptr);
      break;
    default:
      break;
  }
}

void Puff(int subKind, const Vec3& at, float scale) {
  switch (subKind) {
    case 1: SpawnSmokePyro(at, scale, 8000, 0, 0, 5.0f, nullptr); break;
    case 2: SpawnDustPyro(at, scale, 1000, nullptr); break;
    case 3: SpawnDirtPyro(at, scale, 1000, nullptr); break;
    default: break;
  }
}

// The pieces of a placed burst. A building burst passes the watched model word, an
// object burst its object.
void Pieces(char letter, int subKind, float scale, int time, const BurstPoints& pts, int surfaceKind,
            const std::uint32_t* watched, GameObject* object) {
  const bool surface0 = surfaceKind == 0;
  for (int i = 0; i < pts.count; ++i) {
    const Vec3& p = pts.points[i];
    const Vec3& v = pts.normals[i];
    // One normal's length off the surface, so the piece does not start inside it: (10, 0, 5) with
    // normal (0, 1, 0) gives (10, 1, 5).
    const Vec3 out{p.x + v.x, p.y + v.y, p.z + v.z};
    switch (letter) {
      case 'E':
        Explosion(subKind, out, v, scale, surface0);
        break;
      case 'F':
        // Letter and sub-kind are the same for each point, so an unsuitable one ends the whole
        // burst.
        if (subKind != 1) return;
        // An object's fire goes with the object. A building's fire watches the model word, and
        // leans along the normal only on surface kind 0; on other kinds it burns straight up from
        // the point itself.
        if (object)
          Add<PyroFire>(out, v, scale, Lifetime(time), object);
        else
          Add<PyroFire>(surface0 ? out : p, surface0 ? v : Vec3{0, 1, 0}, scale, Lifetime(time), watched);
        break;
      case 'N':
        if (DebrisModelCount(subKind) == 0) return;
        Add<PyroDebris>(p, v, scale, subKind);
        break;
      case 'P': {
        if (subKind < 1 || subKind > 3) return;
        // The sub-kind doubles as a size factor: scale 2 with sub-kind 3 gives 6.
        const float size = scale * float(subKind);
        if (object)
          SpawnGlowPyro(out, size, Lifetime(time), object);
        else
          Add<PyroSmokeSource>(out, size, Lifetime(time), watched);
        break;
      }
      case 'S':
        Puff(subKind, out, scale);
        break;
      default:
        return;
    }
  }
}

}  // namespace

void EffectBurstA(char letter, int subKind, const Mat34& complexMatrix, const ModelPart* buildingPart, float scale,
                  int time, const std::uint32_t* buildingModel, int surfaceKind, int count) {
  if (!buildingPart || !buildingModel) return;
  count = std::min(count, kBurstMaxPoints);
  // Debris keeps at least one piece however small the scale: 10 points at 0.05 come to 0 and are
  // raised to 1. PickPoints applies the limit of 32 again, which matters when the scale is above
  // 1.
  if (letter == 'N') count = std::max(1, int(float(count) * g_pyroPieceScale));
  BurstPoints pts;
  PickPoints(ModelHandle(*buildingModel & kModelHandleMask), surfaceKind, count, &pts);
  if (pts.count == 0) return;
  Mat34 m;
  // Reads the part's rotation and the translation after it as one matrix, so those members of
  // ModelPart must stay adjacent and in this order.
  MatrixMultiply(&m, *reinterpret_cast<const Mat34*>(buildingPart->rot), complexMatrix);
  Place(m, &pts);
  // Fires and smoke sources keep this pointer and end when the word changes, so it must stay valid
  // for as long as they live.
  Pieces(letter, subKind, scale, time, pts, surfaceKind, buildingModel, nullptr);
}

void EffectBurstB(char letter, int subKind, float scale, int time, GameObject* object, ModelPart* part,
                  int surfaceKind, int count) {
  if (!object || !part) return;
  BurstPoints pts;
  PickPoints(ModelHandle(part->model & kModelHandleMask), surfaceKind, count, &pts);
  if (pts.count == 0) return;
  PartIterator it;
  // The walk builds up each part's matrix on the way, so it has to stop exactly at the wanted part
  // for it.combined to belong to it.
  PartIteratorStart(&it, object->GetInstance(), nullptr);
  while (it.part && it.part != part) PartIteratorNext(&it);
  if (!it.part) return;
  Place(it.combined, &pts);
  Pieces(letter, subKind, scale, time, pts, surfaceKind, nullptr, object);
}

void SpawnDirtPyro(const Vec3& point, float scale, int lifetime, GameObject* object) {
  if (PyroListHasRoom()) PyroListAdd(new (std::nothrow) PyroDirt(point, scale, lifetime, object));
}
