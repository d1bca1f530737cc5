// Propeller wash: an emitter that lays lines of eddies on the water behind a PT boat
// (kind 0), behind a ground vehicle driving through water (kinds 1 and 2, one for each
// of two water surfaces and speed bands) or at the carrier's screws (kind 3); and the
// eddy itself, a flat foam ring that turns, grows and fades where it was laid.
#pragma once

#include <cstdint>

#include "game/world/effects/core/pyro.h"

class Vehicle;

enum WashKind : std::int32_t {
  kWashPtBoat = 0,
  kWashShallow = 1,  // surface kind 3, speeds 10 to 50
  kWashDeep = 2,     // surface kind 4, speeds 2 to 10
  kWashCarrier = 3,
};

// The carrier's state while it sinks: its wash ends.
inline constexpr std::uint8_t kCarrierSinking = 16;

class PyroWash : public Pyro {
 public:
  // Kinds 0..2 behind a vehicle (null: a wash at a fixed point). A kind outside 0..2 is
  // taken as kind 0.
  PyroWash(const Vec3& point, float startSize, float endSize, int kind, Vehicle* owner);
  // The carrier's wash (kind 3): `carrierState` is the carrier's state byte, read
  // while the wash lives; the wash ends when it reads kCarrierSinking or when the
  // carrier has left play.
  PyroWash(const Vec3& point, float startSize, float endSize, GameObject* carrier, const std::uint8_t* carrierState);
  int Update() override;
  ModelInstance* GetInstance() override { return nullptr; }

  float startSize = 0, endSize = 0;
  std::int32_t kind = kWashPtBoat;
  Vehicle* owner = nullptr;
  GameObject* carrier = nullptr;
  const std::uint8_t* carrierState = nullptr;
  Vec3 lastPoint{};  // where the last eddies were laid; its height is always 0.1
  std::int32_t nextEmission = 0;

 private:
  void Start(const Vec3& point);
  void Emit();
};

class PyroEddy : public ModelPyro<1> {
 public:
  PyroEddy(const Vec3& point, float startSize, float endSize, int lifetime, const Vec3& direction, float speed,
           float spinScale);
  int Update() override;
  int PrepareDraw(const ViewCamera* camera) override;

  float startSize = 0, endSize = 0;
  std::int32_t fadeStart = 0;
  Vec3 direction{};
  float speed = 0;
  float turnAngle = 0;  // radians
  float turnRate = 0;   // radians a second
  std::uint8_t turnForwards = 0;
};

// The frame counts of the eddy and whirlpool sequences, held to the models there are.
int EddyFrameCount();

void SpawnEddyPyro(const Vec3& point, float startSize, float endSize, int lifetime, float dx, float dy, float dz,
                   float speed, float spinScale);
