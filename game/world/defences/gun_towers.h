// Gun-tower bursts (object type 5): while a gun tower fires, a burst object is bound
// to its complex. It keeps its muzzle on the face of the tower that looks toward the
// target, turns its firing direction after the target every tick and fires a
// machine-gun burst of fixed length. A burst is not started when another complex
// stands in the line of fire.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "common/result.h"
#include "game/world/munitions/machine_gun_burst.h"
#include "interface/complex_head.h"
#include "interface/game_object.h"

class Vehicle;

class GuntowerBurst : public GameObject {
 public:
  explicit GuntowerBurst(int index);
  ~GuntowerBurst() override;
  ModelInstance* GetInstance() override;
  Mat34* GetMatrix() override { return &muzzleFrame; }
  void RemoveFromPlay() override;
  void TickUpdate() override;

  Complex* complex = nullptr;
  std::int16_t timeLeft = 0;
  ObjectHandle target = 0;
  MachineGunBurst gunBurst;
  Mat34 muzzleFrame = kMat34Identity;  // the muzzle point, the firing direction forward

 private:
  ModelInstanceOf<1> idle_{};
};

class GuntowerManager : public ObjectManager {
 public:
  GuntowerManager() { type = 5; }
};

extern GuntowerManager g_guntowerManager;

// The face row (0..9) that fires at a target at bearing `degrees` from the tower (0
// straight ahead along its z axis, positive toward its +x side): rows 0..3 for a
// four-sided tower, 4..9 for a six-sided one.
int GuntowerFaceRow(bool fourSided, float bearing);
// The ends of a face row's muzzle segment in the complex's frame (row 0..9).
void GuntowerFaceSegment(int row, Vec3* lo, Vec3* hi);
// Binds the first idle burst to the complex and starts it at the target: the burst,
// or null when none is idle or another complex blocks the line of fire.
GuntowerBurst* GuntowerStartBurst(Complex* complex, Vehicle* target);
