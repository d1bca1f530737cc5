// The parameter sets of the two tracked classes, the set-up of their track record and
// the row rotations the step turns its predicted poses with.
#include <cmath>

#include "game/core/data/db_schema.h"
#include "game/vehicles/physics/track_step_common.h"
#include "game/vehicles/physics/tracked_body.h"

using trackstep::KeysOf;

namespace {

TrackKeys AsvKeys() { return KeysOf(g_worldSettings.obj_asv); }
TrackKeys TankKeys() { return KeysOf(g_worldSettings.obj_tank); }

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
