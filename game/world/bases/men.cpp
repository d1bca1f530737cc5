/*
 * Keeps a pool of men built at game start and sends idle ones out of buildings. BuildMen fills the
 * pool, ManSpawnFromBuilding picks an idle man of the right colour, and ManStart puts him on the
 * ground and into play. From then on TickUpdate decides his heading and speeds once a tick, and
 * FrameUpdate carries his position along with those speeds and picks the run model. Death has no
 * flag of its own: a man is dead while his part shows the dead model, so code that changes the
 * model also changes his state. The radius and foot offset are shared by all men and are set in
 * the constructor.
 */
#include "game/world/bases/men.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/world/ground/ground.h"
#include "game/world/ground/model_boxes.h"
#include "game/world/ground/segment_cast.h"
#include "game/core/sound/sound_manager.h"
#include "game/players/participant.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"
#include "game/core/data/db_schema.h"

ManManager g_men;

namespace {

// Both stay 0 until the first man is constructed, so ManRadius and ManFootOffset mean nothing
// before that.
float s_manRadius = 0.0f;
float s_footOffset = 0.0f;

const auto& Settings() { return g_worldSettings.obj_man; }

ModelHandle Standing() { return Settings().model; }
ModelHandle DeadModel() { return Settings().model_dead; }

// The turn by heading h about the vertical axis, into a matrix's rotation.
void SetTurn(float* rot, float h) {
  // The third row (rot[6] to rot[8]) is the way he faces: heading 0 looks along +z, a quarter turn
  // along +x. Heading() reads the angle back from the same row.
  const float c = std::cos(h), s = std::sin(h);
  rot[0] = c, rot[1] = 0, rot[2] = -s;
  rot[3] = 0, rot[4] = 1, rot[5] = 0;
  rot[6] = s, rot[7] = 0, rot[8] = c;
}

float TickSeconds() { return float(g_worldSettings.tickMs) * 0.001f; }

}  // namespace

float ManRadius() { return s_manRadius; }
float ManFootOffset() { return s_footOffset; }

std::int32_t ManRunModel(int frame) {
  const auto& m = Settings();
  // The settings' numbering has gaps at 13 and 23, so a frame number is not always a model number:
  // frame 13 is model_14 and frame 22 is model_24.
  const ModelHandle table[kManRunModels] = {
      m.model_0,  m.model_1,  m.model_2,  m.model_3,  m.model_4,  m.model_5,  m.model_6,
      m.model_7,  m.model_8,  m.model_9,  m.model_10, m.model_11, m.model_12, m.model_14,
      m.model_15, m.model_16, m.model_17, m.model_18, m.model_19, m.model_20, m.model_21,
      m.model_22, m.model_24, m.model_25, m.model_26, m.model_27, m.model_28, m.model_29};
  return frame >= 0 && frame < kManRunModels ? table[frame] : Standing();
}

// The lower bound keeps FrameUpdate from dividing by zero frames, the upper one keeps its frame
// inside the table of ManRunModel.
int ManFramesPerCycle() { return std::clamp(int(Settings().frames), 1, kManRunModels); }

Man::Man(int index, int colour) {
  type = kObjectMan;
  // A radius of 0 means not measured yet, so later men skip the loop.
  if (s_manRadius == 0.0f) {
    const auto& m = Settings();
    for (ModelHandle h : {m.model, m.model_0, m.model_1, m.model_2, m.model_3, m.model_4, m.model_5, m.model_6,
                          m.model_7, m.model_8, m.model_9, m.model_10})
      s_manRadius = std::max(s_manRadius, ModelRadiusOf(h));
  }
  // The box's lowest point is below the origin, so a min.y of -0.9 gives an offset of 0.9.
  s_footOffset = -ModelBoxOf(Standing()).min.y;
  instance.layout = "*";
  instance.radius = s_manRadius;
  instance.colour = std::uint8_t(colour);
  instance.team = 0;
  instance.flags = 0;
  instance.parts[0].model = std::uint32_t(Standing());
  poolIndex = std::uint8_t(index);
}

Mat34* Man::GetMatrix() { return reinterpret_cast<Mat34*>(instance.parts[0].rot); }

bool Man::Dead() const { return instance.parts[0].model == std::uint32_t(DeadModel()); }

float Man::Heading() const { return std::atan2(instance.parts[0].rot[6], instance.parts[0].rot[8]); }

void Man::SetHeading(float h) { SetTurn(instance.parts[0].rot, h); }

Man* Man::ManStart(const Vec3& point, const Vec3& from, int thinkDelay) {
  ModelPart& part = instance.parts[0];
  // A reused man may still show the dead model from his last time in play; this makes him alive
  // again.
  part.model = std::uint32_t(Standing());
  const MapData* map = TerrainBoundMap();
  part.pos[0] = point.x;
  // The height of the point counts only when no map is bound; otherwise he stands on the terrain.
  part.pos[1] = (map ? TerrainHeight(map, point.x, point.z) : point.y) + s_footOffset;
  part.pos[2] = point.z;
  SetHeading(std::atan2(point.x - from.x, point.z - from.z));
  runDistance = 0.0f;
  thinkCountdown = std::int16_t(std::clamp(thinkDelay, -32768, 32767));
  farTimer = 0;
  speed = 0.0f;
  verticalSpeed = 0.0f;
  ObjectEnterPlay(this);
  return this;
}

// Tries one tick of movement at the current speeds, turned by the given angle. Success changes
// only the rotation and reports the height to reach; the position is left to FrameUpdate, so a
// failed try leaves him untouched.
bool Man::TryStep(float turn, float* outY) {
  const float t = TickSeconds();
  Mat34 m = *GetMatrix();
  if (turn != 0.0f) SetTurn(m.m, Heading() + turn);
  const Vec3 p = Position();
  const Vec3 c{p.x + speed * t * m[6], p.y + verticalSpeed * t, p.z + speed * t * m[8]};
  m.SetTranslation(c);
  GroundInfo info{};
  const float g = GroundContact(m, &ModelBoxOf(Standing()), &info, 0, 0) + s_footOffset;
  const float up = Settings().up_max * t;
  // One tick may climb up_max * t and drop twice that: with up_max 10 and a tick of 0.1 s, ground
  // from 2 below to 1 above his origin is accepted. The negated test also refuses a height that is
  // not a number.
  if (!(g >= p.y - 2.0f * up && g <= p.y + up)) return false;
  if (turn != 0.0f) std::copy(m.m, m.m + 9, instance.parts[0].rot);
  *outY = std::max(g, c.y);
  return true;
}

void Man::DyingStep() {
  if (Dead()) return;
  // Read first, because the matrix is handed to SweepObjects below and the heading is turned back
  // in afterwards.
  const float h = Heading();
  speed = 0.0f;
  ModelPart& part = instance.parts[0];
  part.model = std::uint32_t(DeadModel());
  SweepObjects(Position(), &ModelBoxOf(DeadModel()), GetMatrix()->m);
  part.pos[1] += BottomOffset();
  MatrixRotateYaw(GetMatrix(), h);
}

void Man::TickUpdate() {
  const int T = int(g_worldSettings.tickMs);
  const float t = TickSeconds();
  ModelPart& part = instance.parts[0];
  // The whole man is then below height 0, since his radius reaches no higher.
  if (part.pos[1] < -s_manRadius) {
    RemoveFromPlay();
    return;
  }
  // Thinking waits until the countdown has reached minus one tick. With 100 ms ticks a delay of
  // 2000 is used up in 21 ticks and he thinks on the 22nd; after the reset to 0 he thinks on every
  // second tick.
  if (thinkCountdown > -T) {
    thinkCountdown = std::int16_t(std::max(int(thinkCountdown) - T, -32768));
  } else {
    thinkCountdown = 0;
    // Think: flee the nearest vehicle, die under it, or leave play far from all.
    float d = 0.0f;
    const Vec3 at = Position();
    Vehicle* v = FindNearestEnemyToPoint(kNoColour, at, &d);
    if (!v) {
      RemoveFromPlay();
      return;
    }
    if (!Dead() && d < Settings().run_from_distance) {
      const Vec3 raised{at.x, at.y + s_manRadius, at.z};
      // The cheap distance test comes first; the test against the vehicle's parts runs only when
      // he is within its radius.
      if (d < v->GetInstance()->radius && PointInObjectParts(raised, v)) {
        if (SoundManager* sm = SoundManager::Current())
          if (Sound* crush = g_worldSettings.sfx.man_crush) {
            const float q[3] = {raised.x, raised.y, raised.z};
            sm->PlaySoundAtPoint(crush, q);
          }
        DyingStep();
        return;
      }
      const Vec3 vp = v->GetMatrix()->Translation();
      float h = Heading();
      // The angle points from the vehicle to the man: a vehicle 10 to his -x side gives a quarter
      // turn, so he runs along +x.
      AngleApproach(&h, std::atan2(at.x - vp.x, at.z - vp.z), Settings().turn_speed, t);
      SetHeading(h);
    }
    // Dead men get here too, which is how bodies leave play. One think near a vehicle sets the
    // timer back to 0.
    if (d >= Settings().exist_distance) {
      // Held at 32767, as the 16-bit timer would otherwise wrap to a negative value.
      farTimer = std::int16_t(std::min(int(farTimer) + T, 32767));
      if (farTimer > Settings().exist_time) {
        RemoveFromPlay();
        return;
      }
    } else {
      farTimer = 0;
    }
  }
  // Movement: the heading and speeds for the frames.
  if (Dead()) {
    speed = 0.0f;
    verticalSpeed = 0.0f;
    return;
  }
  // Both speeds must be set before TryStep, which works out the next point from them.
  speed = Settings().run_speed;
  verticalSpeed += g_worldSettings.prefs.gravity * t;
  float y = 0.0f;
  bool moved = TryStep(0.0f, &y);
  if (!moved) {
    // The search widens by one step per blocked tick and tries both sides: with a check_step of
    // 0.2 the first blocked tick tries 0.2 and -0.2, the next 0.4 and -0.4. The angle is kept
    // between ticks and goes back to 0 once a step succeeds.
    turnOffset = std::min(turnOffset + Settings().check_step, Settings().check_max);
    moved = TryStep(turnOffset, &y) || TryStep(-turnOffset, &y);
  }
  if (!moved) {
    // Speed 0 makes FrameUpdate show the standing model while he waits for the next try.
    speed = 0.0f;
    verticalSpeed = 0.0f;
    return;
  }
  turnOffset = 0.0f;
  // Replaces the falling speed by the one that brings him to the found height in one tick: 0.5 up
  // in 0.1 s gives 5 per second.
  verticalSpeed = t > 0.0f ? (y - part.pos[1]) / t : 0.0f;
}

void Man::FrameUpdate() {
  if (Dead()) return;
  ModelPart& part = instance.parts[0];
  // An exact comparison is enough, since TickUpdate stores a plain 0 when he is blocked.
  if (speed == 0.0f) {
    part.model = std::uint32_t(Standing());
    return;
  }
  const float s = g_worldSettings.stepSeconds;
  const float d = s * speed;
  runDistance += d;
  part.pos[0] += d * part.rot[6];
  part.pos[1] += s * verticalSpeed;
  part.pos[2] += d * part.rot[8];
  const int frames = ManFramesPerCycle();
  const float runDist = Settings().run_dist;
  // run_dist is the length of one full cycle: with run_dist 2 and 10 frames, 3.3 covered gives 16,
  // which is frame 6. The remainder is taken before the conversion to int, so a long run cannot
  // overflow it.
  const double cycle = runDist > 0.0f ? std::floor(double(runDistance) / double(runDist) * frames) : 0.0;
  const int frame = std::isfinite(cycle) ? int(std::fmod(cycle, double(frames))) : 0;
  part.model = std::uint32_t(ManRunModel(std::clamp(frame, 0, frames - 1)));
}

int Man::TakeDamage(int amount, int, GameObject*) {
  // More than 3 tears him apart, even when he is already dead, and returns 1; anything less only
  // leaves a body and returns 0.
  if (amount > 3) {
    const Vec3 at = Position();
    const float throwSpeed = float(std::clamp(amount, 4, 30));
    for (int kind : {14, 14, 15, 15, 16, 16}) SpawnDebrisPyro(at, {0, 1, 0}, 1.0f, throwSpeed, kind);
    RemoveFromPlay();
    return 1;
  }
  DyingStep();
  return 0;
}

Result BuildMen() {
  g_men.ClearAll();
  g_men.firstSlot = g_objectTable.nextSlot;
  int index = 0;
  for (Participant* p = GameFirstParticipant(); p; p = GameNextParticipant(p)) {
    for (int k = 0; k < kMenPerParticipant; ++k, ++index) {
      Man* man = new (std::nothrow) Man(index, p->colour);
      // A man the pool did not take is deleted here, and the ones added before him go with
      // ClearAll, so a failure leaves no partial pool.
      if (!g_men.AddObject(man)) {
        delete man;
        g_men.ClearAll();
        return kResultOutOfMemory;
      }
    }
  }
  // Taken out of the list before being added, so that building again for a new game does not link
  // the same node twice.
  ListNodeUnlink(&g_men.listLink);
  g_managerList.AddTail(&g_men.listLink);
  g_manManager = &g_men;
  return kResultOk;
}

Man* ManSpawnFromBuilding(Complex* complex, int building, float leastHeading, float greatestHeading) {
  if (!complex) return nullptr;
  Man* man = nullptr;
  // The idle list ends in a node without a successor that is not a man, so the loop stops before
  // touching it.
  for (ListNode* n = g_men.idle.first(); n->next; n = n->next) {
    Man* m = n->Owner<Man>();
    if (m->instance.colour == complex->object.colour) {
      man = m;
      break;
    }
  }
  if (!man) return nullptr;
  if (building < 1 || building > ComplexBuildingCount(complex)) return nullptr;
  const Building* b = ComplexBuilding(complex, building - 1);
  const ModelPart* parts = MapObjectGetLink(&complex->object);
  if (!b || !parts) return nullptr;
  const Mat34 m = *MapObjectMatrix(&complex->object);
  // Random() & 255 gives 256 even steps that include both limits: between -0.5 and 0.5, a value of
  // 51 gives -0.3. The complex's own heading is then added.
  const float a = leastHeading + (greatestHeading - leastHeading) * float(Random() & 255) / 255.0f +
                  std::atan2(m[6], m[8]);
  const ModelPart& part = parts[building - 1];
  const Vec3 at = Vec3Transform({part.pos[0], part.pos[1], part.pos[2]}, m);
  // He starts one model radius out from the building's centre instead of inside it.
  const float r = ModelRadiusOf(ModelHandle(b->model & kModelHandleMask));
  Vec3 out;
  VectorFromAngles(&out, 0.0f, a, r);
  // The angle above only sets where he starts; he faces away from the complex's origin. For the
  // first 2000 ms he neither flees nor can be crushed, as both belong to thinking.
  return man->ManStart({at.x + out.x, at.y + out.y, at.z + out.z}, m.Translation(), 2000);
}
