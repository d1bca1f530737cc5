// Gun-tower bursts, their manager and pool, and the gun towers' kind.
#include "game/world/defences/gun_towers.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/segment_cast.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/core/vehicle_roster.h"
#include "game/world/defences/defence_kinds.h"
#include "game/world/defences/defences.h"
#include "game/world/defences/emplacement.h"
#include "game/world/map/complex.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/objects/object_table.h"
#include "interface/vehicle.h"

GuntowerManager g_guntowerManager;

namespace {

const WorldFields_obj_guntower& S() { return g_worldSettings.obj_guntower; }

// The segment of each face on which a muzzle is placed, in the complex's frame.
struct FaceRow {
  // The two ends of a line, not sorted bounds: the front face of a four-sided tower runs from x
  // 1.792, y 2.682 down to x -1.792, y 2.269.
  Vec3 lo, hi;
};
// GuntowerFaceRow answers indices into this table, so the order of the rows must not change
// without it.
const FaceRow kFaces[10] = {
    {{1.792f, 2.682f, 2.845f}, {-1.792f, 2.269f, 2.845f}},    // four-sided: front (+z)
    {{2.856f, 2.682f, -1.781f}, {2.856f, 2.269f, 1.781f}},    // right (+x)
    {{1.792f, 2.682f, -2.845f}, {-1.792f, 2.269f, -2.845f}},  // back (-z)
    {{-2.856f, 2.682f, -1.781f}, {-2.856f, 2.269f, 1.781f}},  // left (-x)
    {{-0.919f, 0.456f, 2.134f}, {1.059f, 0.793f, 2.134f}},    // six-sided: front
    {{1.359f, 0.456f, 1.948f}, {2.343f, 0.793f, 0.221f}},     // front right
    {{1.359f, 0.456f, -1.948f}, {2.343f, 0.793f, -0.221f}},   // back right
    {{-0.919f, 0.456f, -2.134f}, {1.059f, 0.793f, -2.134f}},  // back
    {{-1.359f, 0.456f, 1.948f}, {-2.343f, 0.793f, 0.221f}},   // front left
    {{-1.359f, 0.456f, -1.948f}, {-2.343f, 0.793f, -0.221f}}, // back left
};

// An angle in degrees as the float nearest to its radians, which is what atan2 gives
// for a direction exactly at that angle.
constexpr float Deg(double degrees) { return float(degrees * 3.14159265358979323846 / 180.0); }

Vec3 Translation(GameObject* o) { return o->GetMatrix()->Translation(); }

}  // namespace

int GuntowerFaceRow(bool fourSided, float a) {
  if (fourSided) {
    // Each bound belongs to one face only: exactly 45 degrees goes to the right, -45 to the left,
    // and 135 and -135 both fall through to the back.
    if (-Deg(45) < a && a < Deg(45)) return 0;
    if (Deg(45) <= a && a < Deg(135)) return 1;
    if (-Deg(135) < a && a <= -Deg(45)) return 3;
    return 2;
  }
  if (-Deg(30) < a && a < Deg(30)) return 4;
  if (Deg(30) <= a && a < Deg(90)) return 5;
  if (Deg(90) <= a && a < Deg(120)) return 6;
  if (-Deg(90) < a && a <= -Deg(30)) return 9;
  if (-Deg(120) < a && a <= -Deg(90)) return 8;
  return 7;
}

void GuntowerFaceSegment(int row, Vec3* lo, Vec3* hi) {
  // A row outside the table falls back to row 0.
  const FaceRow& f = kFaces[row >= 0 && row < 10 ? row : 0];
  *lo = f.lo;
  *hi = f.hi;
}

GuntowerBurst::GuntowerBurst(int index) {
  type = 5;
  poolIndex = std::uint8_t(index);
  idle_.colour = kNoColour;
  idle_.team = kNoColour;
  MachineGunBurstInit(&gunBurst);
}

GuntowerBurst::~GuntowerBurst() {
  // The complex may be bound to another object by now, so its pointer is cleared only if it still
  // names this burst.
  if (complex && complex->boundObject == this) complex->boundObject = nullptr;
  MachineGunBurstFree(&gunBurst);
}

ModelInstance* GuntowerBurst::GetInstance() { return complex ? complex->object.instance() : idle_.instance(); }

// The tie is cut on both sides: KindTick skips a tower whose boundObject is set, so one left
// behind would keep the tower from firing again.
void GuntowerBurst::RemoveFromPlay() {
  if (complex) {
    complex->boundObject = nullptr;
    complex = nullptr;
  }
  MachineGunBurstStop(&gunBurst);
  GameObject::RemoveFromPlay();
}

void GuntowerBurst::TickUpdate() {
  if (!complex) return;
  if (complex->flags & kComplexDestroyed) {
    RemoveFromPlay();
    return;
  }
  timeLeft = std::int16_t(timeLeft - MunitionStepMs());
  // A burst with exactly 0 left still gets its step. With 100 ms and ticks of 40 it steps at 60
  // and 20 left, and the third tick, at -20, removes it.
  if (timeLeft < 0) {
    RemoveFromPlay();
    return;
  }
  // When the target is gone the burst keeps its last direction and fires on until its time is up.
  // The line of fire is not tested again after the start.
  if (Vehicle* v = ResolveVehicle(target)) {
    const Vec3 direction = Vec3NormalizeOr(Translation(v) - muzzleFrame.Translation(), muzzleFrame.Row(2));
    MatrixFromDirection(&muzzleFrame, direction);
  }
  MachineGunBurstStep(&gunBurst, 1);
}

GuntowerBurst* GuntowerStartBurst(Complex* c, Vehicle* vehicle) {
  // The burst is only looked up here and stays in its list until the start is certain, so the
  // early returns have nothing to put back in the manager.
  auto* b = static_cast<GuntowerBurst*>(ManagerIdleObject(&g_guntowerManager));
  if (!c || !vehicle || !b) return nullptr;
  b->complex = c;
  c->boundObject = b;

  const Mat34 M = *MapObjectMatrix(&c->object);
  const Vec3 t = Translation(vehicle);
  const Vec3 d = t - M.Translation();
  // The dot products give the target's direction in the tower's own axes, so a turned tower picks
  // its face as an unturned one does: a target straight along its +x axis gives 90 degrees and row
  // 1.
  const float bearing = std::atan2(Vec3Dot(d, M.Row(0)), Vec3Dot(d, M.Row(2)));
  const char* name = ComplexName(c);
  // The fifth letter of the complex's name, in either case, selects the four-sided table rows; the
  // length test keeps the index inside the name.
  const bool fourSided = std::strlen(name) >= 5 && std::tolower(static_cast<unsigned char>(name[4])) == 't';
  const FaceRow& face = kFaces[GuntowerFaceRow(fourSided, bearing)];

  // One of 256 steps from 0 to 255/256, used for all three coordinates, so the muzzle lies on the
  // line between the ends: 0.5 on the front face gives (0, 2.4755, 2.845).
  const float r = float(Random() & 0xFF) / 256.0f;
  const Vec3 muzzle = Vec3Transform(face.lo + r * (face.hi - face.lo), M);
  const Vec3 v = t - muzzle;
  const float length = Vec3Length(v);
  MatrixFromDirection(&b->muzzleFrame, Vec3NormalizeOr(v, M.Row(2)));
  // Set after the direction, so that the matrix ends up at the muzzle whatever the call above does
  // to its position.
  b->muzzleFrame.SetTranslation(muzzle);

  SegmentQuery q{};
  const Vec3 direction = b->muzzleFrame.Row(2);
  // The cast reaches just as far as the target, and only a hit on a complex cancels the burst.
  // Both halves of the binding are then undone, leaving tower and burst free for a later check.
  if (SegmentCastAll(&q, b, muzzle, direction, length) && q.complex) {
    c->boundObject = nullptr;
    b->complex = nullptr;
    return nullptr;
  }
  b->target = vehicle->handle;
  b->timeLeft = S().burst;
  MachineGunBurstStart(&b->gunBurst, b, {0.0f, 0.0f, 0.0f}, S().range, S().speed, std::int8_t(S().damage));
  b->gunBurst.flashDistance = 0.2f;
  // The one link node serves both lists, so it has to leave its present list before it joins the
  // active one.
  ListNodeUnlink(&b->managerLink);
  g_guntowerManager.active.AddTail(&b->managerLink);
  b->awake = 1;
  return b;
}

Result BuildGuntowerPool(GuntowerManager* manager) {
  // A null manager stands for the global one, which is also the one GuntowerStartBurst draws from.
  if (!manager) manager = &g_guntowerManager;
  return ObjectPoolBuild(
      manager, S().max_active,
      [](int index, void*) -> GameObject* { return new (std::nothrow) GuntowerBurst(index); }, nullptr);
}

// ---- The gun towers' kind ---------------------------------------------------------------

int GunTowerKind::ComplexScoreValue(const Complex*) const { return g_worldSettings.score.guntower; }

Result GunTowerKind::KindStart() {
  StaggerFirstChecks(this, S().target_time);
  return ComplexKind::KindStart();
}

void GunTowerKind::KindTick() {
  int turn = 0;
  while (Complex* c = DueComplex(this, &turn)) {
    // A tower already firing, or a game with machine guns off, gets no search but is still
    // requeued.
    if (!c->boundObject && g_currentGame && g_currentGame->machineGunsOn) {
      Vec3 p;
      MapObjectPosition(&c->object, &p);
      Vehicle* found = FindNearestEnemyVehicle(c->object.team, 0, p, S().range, S().floor, S().ceiling, nullptr);
      if (found && !g_guntowerManager.idle.empty()) GuntowerStartBurst(c, found);
    }
    // Runs whatever the outcome; a complex left at the head would be handed out again and hold up
    // those behind it. A tower whose shot was blocked thus waits a full target_time.
    RequeueHead(this, S().target_time);
  }
}

// A burst still running is not stopped here; its own TickUpdate ends it on seeing
// kComplexDestroyed.
void GunTowerKind::ComplexDestroyed(Complex* complex, int code, int destroyerColour) {
  DefenceComplexDestroyed(this, complex, code, destroyerColour);
}
