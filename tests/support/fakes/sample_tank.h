// The sample data's tank as the game hands it to a screen module: part handles and
// a seven-part instance placed in the world.
#pragma once

#include <cstdint>

#include "common/math/math3d.h"
#include "interface/game_object.h"
#include "interface/model.h"

namespace testsupport {

// Parts of the sample tank, as its description lists them.
enum TankPart { kHull = 0, kTurret = 1, kGun = 2, kStripe = 3, kTracks = 4, kCupola = 5, kLamps = 6 };

// A part handle: the model's number, the part and its effect byte.
inline std::uint32_t Handle(int model, int part, int effect = 0) {
  return std::uint32_t(model) | std::uint32_t(part) << 16 | std::uint32_t(effect) << 24;
}

// Gives a part its handle and places it at `at`, turned by `yaw` about the vertical.
inline void Place(ModelPart& p, std::uint32_t model, float yaw, Vec3 at) {
  p.model = model;
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, 0.0f, yaw, 0.0f);
  m.SetTranslation(at);
  for (int i = 0; i < 9; ++i) p.rot[i] = m[i];
  for (int i = 0; i < 3; ++i) p.pos[i] = m[9 + i];
}

// A tank instance: hull, turret on it, gun and cupola on the turret, stripe, tracks
// and lamps on the hull.
struct SampleTank {
  ModelInstanceOf<7> record{};
  void Build(int model, int owner, float yaw, Vec3 at, float turretYaw,
             std::uint8_t flags = kInstanceDecalPart3) {
    record.layout = "!27^*t(tt)ttt";
    record.radius = 6.0f;
    record.colour = std::uint8_t(owner);
    record.team = 16;
    record.flags = flags;
    Place(record.parts[0], Handle(model, kHull), yaw, at);
    Place(record.parts[1], Handle(model, kTurret), turretYaw, {0, 1.4f, 0.5f});
    Place(record.parts[2], Handle(model, kGun), 0, {0, 0.45f, -1.4f});
    Place(record.parts[3], Handle(model, kCupola, 0x50), 0, {0, 0, 0});
    Place(record.parts[4], Handle(model, kStripe), 0, {0, 0, 0});
    Place(record.parts[5], Handle(model, kTracks, 0x35), 0, {0, 0, 0});
    Place(record.parts[6], Handle(model, kLamps), 0, {0, 0, 0});
  }
  ModelInstance* instance() { return record.instance(); }
};

// The sample tank as a world object of the tank type: its instance is the tank's.
class SampleTankObject : public GameObject {
 public:
  SampleTankObject() { type = 16; }
  ModelInstance* GetInstance() override { return tank.instance(); }
  SampleTank tank;
};

}  // namespace testsupport
