// Wrecks.
#include "game/world/objects/hulk.h"

#include <cmath>
#include <cstring>
#include <new>

#include "common/math/random.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/ground.h"
#include "game/world/ground/model_boxes.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/game_object.h"
#include "game/world/munitions/munitions.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"

HulkManager g_hulks;

namespace {

// Carriers this near the wreck are tested against its box.
constexpr float kCarrierSearchRadius = 128.0f;
// Each bomb of a crash takes this much off the (negative) strength; each ASV shell 4.
constexpr int kBombStrength = 64;
constexpr int kShellStrength = 4;

// The frame turned by the three rates over dt: pitch about the right row, roll about
// the forward row, turn about the up row.
void Turn(Mat34* m, const Vec3& rates, float dt) {
  // Pitch and roll work on copies of the rows. Each new row waits in a temporary because its
  // partner must still be computed from the old one. Roll starts from the rows that pitch left, so
  // swapping the two gives another pose.
  Vec3 right = m->Row(0), up = m->Row(1), forward = m->Row(2);
  if (const float a = rates.x * dt; a != 0.0f) {
    const float c = std::cos(a), s = std::sin(a);
    const Vec3 u = up * c + forward * s;
    forward = forward * c - up * s;
    up = u;
  }
  if (const float a = rates.y * dt; a != 0.0f) {
    const float c = std::cos(a), s = std::sin(a);
    const Vec3 r = right * c + up * s;
    up = up * c - right * s;
    right = r;
  }
  m->SetRow(0, right);
  m->SetRow(1, up);
  m->SetRow(2, forward);
  if (const float a = rates.z * dt; a != 0.0f) MatrixRotateYaw(m, a);
}

}  // namespace

Hulk::Hulk(int index) {
  type = kObjectHulk;
  poolIndex = std::uint8_t(index);
  instance.layout = "*";
  instance.flags = 0;
  instance.colour = kNoColour;
  instance.team = kNoColour;
}

// The cast relies on the part keeping its rotation and position back to back: elements 9 to 11 of
// the matrix are read as the position.
Mat34* Hulk::GetMatrix() { return reinterpret_cast<Mat34*>(instance.parts[0].rot); }

Result BuildHulkPool(ObjectManager* manager) {
  if (!manager) manager = &g_hulks;
  // Set before the build, so after a failed build the world's wreck manager is still this one,
  // with an empty pool.
  g_wreckManager = manager;
  return ObjectPoolBuild(
      manager, kHulkPoolSize, [](int index, void*) -> GameObject* { return new (std::nothrow) Hulk(index); },
      nullptr);
}

Hulk* SpawnHulk(ObjectManager* manager, const ModelInstance& head, const ModelPart& part, int strength, int mode,
                const Vec3& velocity, const Vec3& rates) {
  if (!manager) manager = &g_hulks;
  // The head of the active list has been in play longest, since wrecks join at the tail. Damage
  // equal to its own strength removes it whatever the sign: below 0 any amount does, otherwise
  // `amount >= strength` holds. It then goes to the idle list, where the next line finds it.
  if (manager->idle.empty())
    if (GameObject* oldest = manager->ManagerFirstObject())
      oldest->TakeDamage(static_cast<Hulk*>(oldest)->strength, 0, nullptr);
  auto* h = static_cast<Hulk*>(ManagerIdleObject(manager));
  if (!h) return nullptr;
  h->instance.next = head.next;
  h->instance.radius = head.radius;
  h->instance.colour = head.colour;
  h->instance.team = head.team;
  h->instance.flags = head.flags;
  h->instance.reserved = head.reserved;
  h->instance.parts[0] = part;
  h->instance.layout = "*";
  h->strength = strength;
  h->nextCheck = std::int32_t(g_worldSettings.gameTimeMs) + std::int32_t(g_worldSettings.obj_hulk.checktime);
  h->mode = mode;
  h->velocity = velocity;
  h->rates = rates;
  ObjectEnterPlay(h);
  return h;
}

// With strength 100, a hit of 30 leaves 70 and answers 0; a further hit of 70 removes the wreck
// and answers 1.
int Hulk::TakeDamage(int amount, int, GameObject*) {
  if (strength < 0) {
    RemoveFromPlay();
    return 0;
  }
  if (amount >= strength) {
    RemoveFromPlay();
    return 1;
  }
  strength -= amount;
  return 0;
}

// The tick removes the wreck or updates its velocity and pitch rate; it is FrameUpdate that moves
// the matrix.
void Hulk::TickUpdate() {
  const float dt = float(g_worldSettings.stepMs) * 0.001f;
  const std::int32_t now = std::int32_t(g_worldSettings.gameTimeMs);
  const Vec3 position = Position();

  // A ground wreck that no vehicle is near disappears.
  if ((mode == kHulkAtRest || mode == kHulkTumbling) && now > nextCheck) {
    float distance = 0.0f;
    if (!FindNearestEnemyToPoint(kNoColour, position, &distance) ||
        distance > float(g_worldSettings.obj_hulk.max_view_distance)) {
      RemoveFromPlay();
      return;
    }
    nextCheck = now + std::int32_t(g_worldSettings.obj_hulk.checktime);
  }
  if (mode == kHulkAtRest) return;
  if (CrashAhead(dt)) Crash();
}

bool Hulk::CrashAhead(float dt) {
  const Mat34& m = *GetMatrix();
  // Falling aircraft pitch nose-down, the faster the more upright they are.
  if (mode != kHulkTumbling) rates.x = -m[4] * g_worldSettings.obj_hulk.pitch_accel;
  velocity.y += g_worldSettings.prefs.gravity * dt;

  // The pose one step ahead, built on a copy with the motion FrameUpdate applies, so that ground
  // contact is found before the wreck has moved into it. The carrier and vehicle tests below use
  // the present pose.
  Mat34 ahead = m;
  ahead.SetTranslation(m.Translation() + velocity * dt);
  Turn(&ahead, rates, dt);

  const ModelBox& box = ModelBoxOf(ModelHandle(instance.parts[0].model & kModelHandleMask));
  GroundInfo info{};
  const float ground = GroundContact(ahead, &box, &info, 0, 0);
  if (info.kind != kGroundTerrain) return true;
  if (ground > ahead[10]) return true;
  const Vec3 position = Position();
  const float point[3] = {position.x, position.y, position.z};
  if (GameObject* carrier = ManagerNearestObject(g_carrierManager, point, kCarrierSearchRadius))
    if (SegmentHitsShipHull(m, &box, carrier, nullptr)) return true;
  if (Vehicle* v = FindNearestEnemyToPoint(instance.team, position, nullptr))
    if (SegmentHitsObjectParts(m, &box, v, nullptr, Vec3{})) return true;
  return false;
}

void Hulk::Crash() {
  // Every machine runs its own wreck, so its shells are local and owned by no one.
  const Vec3 position = Position();
  // Traced from -100: one bomb brings the strength to -36, then the loop below fires ten ASV
  // shells, the ninth reaching 0 and the tenth 4. From 0 the loop still fires one.
  if (strength < -kBombStrength) {
    LaunchMortarShell(g_mortarShellManager, position, velocity, nullptr, kMortarBomb, 1);
    strength += kBombStrength;
  }
  if (strength > 0) {
    RemoveFromPlay();
    return;
  }
  const Mat34& m = *GetMatrix();
  const Vec3 right = m.Row(0), up = m.Row(1);
  do {
    // Each shell starts 0 to 0.63 units out along the right and up rows, which spreads the burst.
    const float r1 = float(Random() & 63) * 0.01f;
    const float r2 = float(Random() & 63) * 0.01f;
    LaunchMortarShell(g_mortarShellManager, position + right * r1 + up * r2, velocity, nullptr, kMortarAsv, 1);
    strength += kShellStrength;
  } while (strength <= 0);
  RemoveFromPlay();
}

// Applies the motion in every mode: a wreck at rest stays put only if it was spawned with zero
// velocity and rates, since TickUpdate returns for it before changing either.
void Hulk::FrameUpdate() {
  const float dt = float(g_worldSettings.stepMs) * 0.001f;
  Mat34* m = GetMatrix();
  m->SetTranslation(m->Translation() + velocity * dt);
  Turn(m, rates, dt);
}
