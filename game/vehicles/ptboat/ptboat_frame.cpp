// The PT boat from frame to frame: it moves and turns by the rates its tick set, bobs
// on the waves and pitches its deck gun; in the carrier's bay it lies on the bay's tie
// points. Also its explosion and the flag it takes aboard.
#include <algorithm>
#include <cmath>

#include "common/math/math3d.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/core/sound/sound_manager.h"
#include "game/vehicles/core/body_frame.h"
#include "game/vehicles/core/vehicle_settings.h"
#include "game/vehicles/effect_spawners.h"
#include "game/vehicles/ptboat/ptboat.h"
#include "game/world/bases/flag.h"
#include "game/world/carriers/carrier.h"
#include "game/world/defences/emplacement.h"
#include "game/world/objects/object_table.h"

namespace {

using namespace ptboat_settings;
Vec3 V(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

}  // namespace

float PtBoatBobAngle(const float* curve, int samples, float phase, float amplitude) {
  // The count comes from the database but the curve has 13 values; a phase outside
  // 0..1 (exactly 1 included) would index past the last of them.
  const int n = std::clamp(samples, 1, kPtBobSamples);
  if (!(phase >= 0.0f && phase < 1.0f)) phase = std::isfinite(phase) ? phase - std::floor(phase) : 0.0f;
  if (!(phase < 1.0f)) phase = 0.0f;
  const int i = std::min(int(float(n) * phase), n - 1);
  const int j = i + 1 == n ? 0 : i + 1;
  return (curve[i] + (curve[j] - curve[i]) * (phase - float(i) / float(n)) * float(n)) * amplitude;
}

void PtBoat::Bob(float dt) {
  const WorldSection_obj_ptboat& k = K();
  Mat34& m = *hull();
  const Vec3 forward = m.Row(2);
  const float h = std::atan2(forward.x, forward.z);
  const float a = std::max(Vec3Dot(velocity, forward), 2.0f) / k.speed_max;
  const float curve[kPtBobSamples] = {k.bob_curve_1, k.bob_curve_2,  k.bob_curve_3,  k.bob_curve_4, k.bob_curve_5,
                                      k.bob_curve_6, k.bob_curve_7,  k.bob_curve_8,  k.bob_curve_9, k.bob_curve_10,
                                      k.bob_curve_11, k.bob_curve_12, k.bob_curve_13};
  bobAngle = PtBoatBobAngle(curve, k.bob_curve_samples, bobPhase, a);
  // Level on its heading, then the bow lifted by the bob: roll and any other pitch do
  // not carry over from frame to frame.
  const float c = std::cos(h), s = std::sin(h);
  m.SetRow(0, {c, 0.0f, -s});
  m.SetRow(1, {0.0f, 1.0f, 0.0f});
  m.SetRow(2, {s, 0.0f, c});
  const float b = -bobAngle;
  const Vec3 up = m.Row(1), fw = m.Row(2);
  m.SetRow(1, up * std::cos(b) + fw * std::sin(b));
  m.SetRow(2, fw * std::cos(b) - up * std::sin(b));
  bobPhase += dt * k.bob_curve_scale;
  if (!(bobPhase >= 0.0f && bobPhase < 1.0f))
    bobPhase = std::isfinite(bobPhase) ? bobPhase - std::floor(bobPhase) : 0.0f;
  if (!(bobPhase < 1.0f)) bobPhase = 0.0f;
}

void PtBoat::SetGunPitch(float g) {
  gunPitch = g;
  PartSetPitch(&instance.head.parts[kPtGun], g);
}

void PtBoat::FrameUpdate() {
  const float dt = g_worldSettings.stepSeconds;
  // The wreck keeps its own look; an intact boat shows the torpedoes it has left.
  if (HullPart() == kPtIntactPart) instance.head.layout = PlayLayout();
  if (GameObject* on = ObjectByHandle(sitsOn)) {
    bobAngle = 0.0f;
    PlaceOnCarrier(on);
    sam.MountTrack();
    return;
  }
  Mat34& m = *hull();
  m.SetTranslation(m.Translation() + velocity * dt);
  if (deathTime < 0) Bob(dt);
  MatrixRotateYaw(&m, dt * turnRate);
  SetGunPitch(std::clamp(gunPitch + dt * gunPitchRate, K().gun_pitch_min, K().gun_pitch_max));
  sam.MountTrack();
}

void PtBoat::PlaceOnCarrier(GameObject* carrier) {
  Vec3 front{}, back{};
  CarrierBoatPose(carrier, g_ptBoatClass.tieDistance, &front, &back);
  front.y = std::max(front.y, K().fronty);
  back.y = std::max(back.y, K().backy);
  Mat34& m = *hull();
  MatrixFromDirection(&m, Vec3Normalize(front - back));
  m.SetTranslation(back - BodyDirectionToWorld(m, V(K().loc_tie_back)));
}

void PtBoat::Explode() {
  const Mat34& m = *hull();
  const Vec3 P = m.Translation(), X = m.Row(0), Y = m.Row(1), Z = m.Row(2);
  SpawnFireExplosionPyro(P - 2.0f * Z + Y, 6.5f, 1300, this);
  for (const Vec3& at : {P - 4.0f * Z + Y, P + 2.0f * Z + Y, P + Y}) SpawnSmokePyro(at, 4.0f, 1500, 128, 0, 5.0f, this);
  if (Sound* sound = g_worldSettings.sfx.explosion_medium2)
    if (SoundManager* sm = SoundManager::Current()) {
      const float at[3] = {P.x, P.y, P.z};
      sm->PlaySoundAtPoint(sound, at);
    }
  const Vec3 v = velocity + 4.0f * (Y + 0.4f * X + 0.4f * Z);
  SpawnDebrisPyro(P, Vec3Normalize(v), 1.0f, Vec3Length(v), 9);
  SelectHullPart(kPtWreckPart);
  instance.head.layout = kPtWreckLayout;
}

int PtBoat::AttachFlag(Flag* flag) {
  if (carriedFlag || !flag) return 0;
  carriedFlag = flag;
  FlagTakeAboard(flag, this, K().flag_offset, -1);
  return 1;
}

void PtBoat::DropFlag() { Vehicle::DropFlag(); }
