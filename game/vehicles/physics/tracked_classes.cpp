// The parameter sets of the two tracked classes, the set-up of their track record and
// the row rotations the step turns its predicted poses with.
#include <cmath>

#include "game/core/db_schema.h"
#include "game/vehicles/physics/tracked_body.h"

namespace {

template <typename Section>
TrackKeys KeysOf(const Section& s) {
  return {s.strength,
          s.runover_strength,
          s.ramming_strength,
          s.ramfactor,
          s.ground_crunch_speed,
          s.ground_smash_speed,
          s.ground_thump_speed,
          s.ground_thump_damage_factor,
          s.sunken_height,
          s.min_ramming_speed,
          s.min_delayed_collision_speed,
          s.vehicle_self_ramfactor,
          s.vehicle_other_ramfactor,
          s.ram_stopping_speed,
          s.downhill_ground_hit_avoidance,
          s.flat_ground_hit_avoidance,
          s.max_rise_angle_factor,
          s.min_ground_hit_speed,
          s.push_out_speed};
}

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

void TrackedBodyReset(TrackedBody* body) {
  for (float& h : body->contactHeights) h = 0.0f;
  body->lateralSliding = body->longitudinalSliding = 0;
  body->lastGround = GroundInfo{};
  body->lastGround.part = -1;
  body->hitComplex = body->prevHitComplex = nullptr;
  body->hitBuilding = 0;
  body->prevHitObject = nullptr;
  body->pushingOut = 0;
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
