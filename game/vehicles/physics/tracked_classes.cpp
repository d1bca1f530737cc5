// The parameter sets of the two tracked classes, the set-up of their track record and
// the row rotations the step turns its predicted poses with.
#include <cmath>

#include "game/core/data/db_schema.h"
#include "game/vehicles/core/ground_vehicle.h"
#include "game/vehicles/physics/track_step_common.h"
#include "game/vehicles/physics/tracked_body.h"

using trackstep::KeysOf;

namespace {

TrackKeys AsvKeys() { return KeysOf(g_worldSettings.obj_asv); }
TrackKeys TankKeys() { return KeysOf(g_worldSettings.obj_tank); }

// The frame of a tread phase: its whole part, masked; 0 for a phase that is not a
// number. Phases are kept small enough to truncate (see WrapTreadPhase).
int TreadFrame(float phase, int mask) {
  if (!(phase == phase)) return 0;
  return int(phase) & mask;
}

// A tread phase kept below 2^16 in size by whole turns of 256 frames, which leave the
// low eight bits of its frame number as they were.
float WrapTreadPhase(float phase) {
  if (!(std::fabs(phase) < 65536.0f)) return phase == phase ? std::fmod(phase, 256.0f) : 0.0f;
  return phase;
}

}  // namespace

const TrackedClass kAsvTracks = {0.85f, TrackRiseBaseline::kOwnPoint, TrackRunOverRule::kRammedBuilding, &AsvKeys};
const TrackedClass kTankTracks = {0.75f, TrackRiseBaseline::kIndex, TrackRunOverRule::kModelEntry, &TankKeys};

void TrackedBodySetUp(TrackedBody* body, const TrackedClass* trackedClass, float minX, float maxX, float minZ,
                      float maxZ, float wheelOffset, const ModelBox& wheelBox) {
  body->trackedClass = trackedClass;
  body->wheelBox = wheelBox;
  const float y = -wheelOffset;
  const Vec3 points[kTrackPoints] = {{minX, y, maxZ}, {minX, y, 0.0f}, {minX, y, minZ},
                                     {maxX, y, minZ}, {maxX, y, 0.0f}, {maxX, y, maxZ}};
  for (int k = 0; k < kTrackPoints; ++k) body->contactPoints[k] = points[k];
  TrackedBodyReset(body);
}

void GroundContactStateReset(GroundContactState* state) {
  state->lateralSliding = state->longitudinalSliding = 0;
  state->lastGround = GroundInfo{};
  state->lastGround.part = -1;
  state->hitComplex = state->prevHitComplex = nullptr;
  state->hitBuilding = 0;
  state->prevHitObject = nullptr;
  state->pushingOut = 0;
}

void TrackedBodyReset(TrackedBody* body) {
  for (float& h : body->contactHeights) h = 0.0f;
  GroundContactStateReset(body);
}

void TurnRowsAboutUp(Mat34* m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const Vec3 r0 = m->Row(0), r2 = m->Row(2);
  m->SetRow(0, r0 * c - r2 * s);
  m->SetRow(2, r2 * c + r0 * s);
}

void RotateRowsYZ(Mat34* m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const Vec3 r1 = m->Row(1), r2 = m->Row(2);
  m->SetRow(1, r1 * c + r2 * s);
  m->SetRow(2, r2 * c - r1 * s);
}

void RotateRowsXY(Mat34* m, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const Vec3 r0 = m->Row(0), r1 = m->Row(1);
  m->SetRow(0, r1 * s + r0 * c);
  m->SetRow(1, r1 * c - r0 * s);
}

void TrackedTreadStep(const GroundVehicle* vehicle, float phase[2], std::uint32_t* modelWord, float dt, float speed,
                      float blur, int length, TreadBlurRule rule) {
  const TrackedBody& body = *vehicle->tracks;
  const float turn = (body.contactPoints[5].x - body.contactPoints[0].x) * vehicle->yawRate;
  const float rates[2] = {(-vehicle->spin - turn) * speed, (turn - vehicle->spin) * speed};
  int frames[2];
  for (int i = 0; i < 2; ++i) {
    phase[i] = WrapTreadPhase(phase[i] + rates[i] * dt);
    const float r = rule == TreadBlurRule::kLeftTread ? rates[0] : rates[i];
    const int blurBit = r > blur || r < -blur ? 8 : 0;
    frames[i] = (TreadFrame(phase[i], length) | blurBit) & 0xF;
  }
  *modelWord = (*modelWord & 0x00FFFFFFu) | (std::uint32_t(frames[0] * 16 + frames[1]) << 24);
}
