#include "game/world/effects/vehicle/engine_flame_pyro.h"

#include <cmath>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"
#include "game/core/data/db_schema.h"

namespace {

ModelHandle FlameModel(int kind) {
  switch (kind) {
    case kFlameJetDown: return g_worldSettings.obj_jet.model_down_flame;
    case kFlameHeliExhaust: return g_worldSettings.obj_heli.model_exhaust_flame;
    case kFlameMissile: return g_worldSettings.obj_missile.std_model_flame;
    case kFlameRocket: return g_worldSettings.obj_rocket.std_model_flame;
    default: return g_worldSettings.obj_jet.model_jet_flame;
  }
}

}  // namespace

PyroEngineFlame::PyroEngineFlame(const Vec3& point, float scale, int kind, Vehicle* owner, const float* flameLength)
    : owner(owner), vehicle(owner), flameLength(flameLength) {
  Start(point, scale, kind);
}

PyroEngineFlame::PyroEngineFlame(const Vec3& point, float scale, int kind, GameObject* munition,
                                 const float* flameLength)
    : owner(munition), flameLength(flameLength) {
  Start(point, scale, kind);
}

void PyroEngineFlame::Start(const Vec3& point, float s, int k) {
  kind = (k >= kFlameJetMain && k <= kFlameRocket) ? k : kFlameJetMain;
  scale = s;
  Place(point, owner);
  model_.flags |= 4;
  const ModelHandle model = FlameModel(kind);
  part(0)->model = model;
  // The jet's and the helicopter's flames stay for the vehicle's whole flight.
  if (kind <= kFlameHeliExhaust) flags |= kPyroKeep;
  model_.radius = PyroModelRadius(model) * scale * 8.0f;
}

int PyroEngineFlame::Update() {
  // A flame placed without an owner has nothing to burn on.
  if (attachedHandle == 0 || !ObjectByHandle(attachedHandle)) return 1;
  if (kind == kFlameJetDown && vehicle && vehicle->HitPoints() < 1) return 1;
  startTime = PyroNow();
  return 0;
}

int PyroEngineFlame::PrepareDraw(const ViewCamera*) {
  GameObject* object = attachedHandle ? ObjectByHandle(attachedHandle) : nullptr;
  const Mat34* m = object ? object->GetMatrix() : nullptr;
  if (!m) return 0;
  const Mat34& M = *m;
  const bool down = kind == kFlameJetDown;
  // The flame's axis: the owner's forward row, or its up row for the down flame.
  const float ax = down ? M[3] : M[6], ay = down ? M[4] : M[7], az = down ? M[5] : M[8];
  const float pitch = -std::atan2(ay, std::sqrt(ax * ax + az * az));
  const float heading = std::atan2(ax, az);
  const float roll = down ? 0.0f : std::atan2(M[1], M[4]);
  const float L = flameLength ? *flameLength : 0.0f;
  const float offset = down ? 0.0f : 0.2f;
  // Up to 24 per cent of flicker, drawn anew every frame and for every view. Drawing
  // has a generator of its own: how many views draw the flame must not change the
  // simulation's sequence.
  static RandomGenerator s_flicker;
  const float r = float(s_flicker.Next() % 25);
  const float length = (1.0f + r / 100.0f) * L * 0.9f + offset;
  Mat34 rotation = kMat34Identity;
  MatrixFromAngles(&rotation, pitch, heading, roll);
  ModelPart* p = part(0);
  for (int i = 0; i < 9; ++i) p->rot[i] = rotation[i] * (i < 6 ? scale : length);
  model_.flags |= 4;
  Vec3 w;
  if (!WorldPosition(&w)) return 0;
  p->pos[0] = w.x;
  p->pos[1] = w.y;
  p->pos[2] = w.z;
  return 1;
}
