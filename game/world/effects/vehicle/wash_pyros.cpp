/*
 * Lays foam on the water in two stages. PyroWash follows a vehicle, a carrier or a fixed point:
 * Start makes the first emission, and Update calls Emit until nextEmission is no longer in the
 * past. Emit works out the place and strength for the kind and spawns eddies no farther than one
 * spacing from lastPoint. A PyroEddy is attached to nothing, so it turns, grows and fades on its
 * own after the wash has ended.
 */
#include "game/world/effects/vehicle/wash_pyros.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"
#include "interface/vehicle.h"

namespace {

constexpr int kEddyModels = 4;
constexpr float kWaterLine = 0.1f;

float Radians(float degrees) { return degrees * (kPi / 180.0f); }

ModelHandle EddyModel(int frame) {
  const auto& s = g_worldSettings.pyro_prop_wash;
  const ModelHandle models[kEddyModels] = {s.model00, s.model01, s.model02, s.model03};
  return models[std::clamp(frame, 0, kEddyModels - 1)];
}

// The transparency byte of a fade from opaque at `fadeStart` to clear at `end`.
std::uint32_t Fade(std::int32_t now, std::int32_t fadeStart, std::int32_t end) {
  // The second test also keeps the division from seeing 0. With fadeStart 1000 and end 2000, now
  // 1500 gives 500 * 255 / 1000 = 127.
  if (now <= fadeStart || end <= fadeStart) return 0;
  return std::uint32_t(std::min<std::int64_t>(255, std::int64_t(now - fadeStart) * 255 / (end - fadeStart)));
}

}  // namespace

int EddyFrameCount() { return std::clamp<int>(g_worldSettings.pyro_prop_wash.frames, 1, kEddyModels); }

PyroWash::PyroWash(const Vec3& point, float startSize, float endSize, int kind, Vehicle* owner)
    : startSize(startSize), endSize(endSize), kind(kind >= kWashPtBoat && kind <= kWashDeep ? kind : kWashPtBoat),
      owner(owner) {
  Start(point);
}

PyroWash::PyroWash(const Vec3& point, float startSize, float endSize, GameObject* carrier,
                   const std::uint8_t* carrierState)
    : startSize(startSize), endSize(endSize), kind(kWashCarrier), carrier(carrier), carrierState(carrierState) {
  Start(point);
}

void PyroWash::Start(const Vec3& point) {
  Place(point, kind == kWashCarrier ? carrier : static_cast<GameObject*>(owner));
  lastPoint = point;
  // For a carrier, position is a point in the carrier's frame, so it is turned into world space
  // here as in Emit.
  if (kind == kWashCarrier && carrier && carrier->GetMatrix()) FrameTransformPoint(*carrier->GetMatrix(), &lastPoint, position);
  lastPoint.y = kWaterLine;
  flags |= kPyroKeep;
  // Set before Emit, which leaves nextEmission alone when it has not yet caught up with the
  // object.
  nextEmission = PyroNow();
  Emit();
}

int PyroWash::Update() {
  const std::int32_t now = PyroNow();
  startTime = now;
  if (kind == kWashCarrier) {
    // A carrier out of play (sailed away) no longer stirs the water: its handle has
    // moved on, and its matrix stays where it left.
    if (!ObjectByHandle(attachedHandle)) return 1;
    if (carrierState && *carrierState == kCarrierSinking) return 1;
  } else if (owner) {
    // The handle is tested before owner is read, because an object that leaves play gets a new
    // generation and the old handle no longer finds it.
    if (!ObjectByHandle(attachedHandle)) return 1;
    if (owner->deathTime >= 0) return 0;  // dying: no more eddies
  }
  while (nextEmission < now && PyroListHasRoom()) Emit();
  return 0;
}

// Makes one step of the line. If the object is more than a spacing away, the eddies go one spacing
// on from lastPoint and nextEmission stays in the past, so Update's loop calls again. With spacing
// 4 and a move of 10 the eddies land at 4, 8 and 10, and the third call sets the next time.
void PyroWash::Emit() {
  const std::int32_t now = PyroNow();
  Vec3 p{};
  if (kind == kWashCarrier) {
    p = position;
  } else if (!WorldPosition(&p)) {
    nextEmission = now + 40;  // its object has no matrix now: try again later
    return;
  }
  float h = 0.0f;
  if (GameObject* o = attachedHandle ? ObjectByHandle(attachedHandle) : nullptr) {
    // Elements 6 and 8 are x and z of the matrix's third row. A row of (0, 0, 1) gives heading 0,
    // which fits the sin and cos offset below.
    if (const Mat34* m = o->GetMatrix()) h = std::atan2((*m)[6], (*m)[8]);
  }
  float s = 1.0f;
  bool lay = true;
  if (kind == kWashCarrier) {
    const Mat34* m = carrier ? carrier->GetMatrix() : nullptr;
    if (m) FrameTransformPoint(*m, &p, position);
  } else if (owner) {
    if (kind == kWashPtBoat) {
      // A boat without a participant counts as idling at throttle 0.
      const Participant* participant = owner->OwnerParticipant();
      const float throttle = participant ? participant->input.throttle : 0.0f;
      // Throttle 0 gives 0.5 and full throttle 1 gives 1. The factor lengthens the eddies' life
      // and does not change their size.
      s = (throttle + 1.0f) * 0.5f;
    } else {
      const bool shallow = kind == kWashShallow;
      const float bottom = shallow ? 10.0f : 2.0f, top = shallow ? 50.0f : 10.0f;
      const std::uint8_t surface = TerrainSurfaceKind(TerrainBoundMap(), p.x, p.z);
      const float v = std::min(owner->Speed(), top);
      // Written as a negated comparison so that a speed that is not a number lays nothing either.
      if (surface != (shallow ? 3 : 4) || !(v >= bottom) || owner->EmitsTrail() == 0) {
        lay = false;
      } else {
        // Shallow at speed 30 gives 20 / 40 * 0.3 = 0.15, deep at speed 6 gives 4 / 8 = 0.5. The
        // cap at top keeps the factor from growing further.
        s = (v - bottom) / (top - bottom) * (shallow ? 0.3f : 1.0f);
      }
    }
  }
  // Moves the point 5 units back against the heading, for boats and for washes without an owner.
  if (kind == kWashPtBoat || (!owner && kind != kWashCarrier)) {
    p.x -= 5.0f * std::sin(h);
    p.z -= 5.0f * std::cos(h);
  }
  p.y = kWaterLine;
  // Stays true when nothing is laid, so the timer still advances and lastPoint follows the
  // vehicle. The line then resumes at the vehicle instead of filling the gap.
  bool caughtUp = true;
  if (lay) {
    float spacing = g_worldSettings.pyro_prop_wash.space_between_eddies;
    if (kind == kWashCarrier) spacing *= 1000.0f;
    const float dx = p.x - lastPoint.x, dz = p.z - lastPoint.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // A spacing of 0 or below (a damaged database) never holds the line back.
    if (spacing > 0.0f && d > spacing) {
      p.x = lastPoint.x + dx * (spacing / d);
      p.z = lastPoint.z + dz * (spacing / d);
      caughtUp = false;
    }
    for (int i = 0; i < 3; ++i) {
      if (kind == kWashCarrier) {
        // Speed 0 makes the direction (0, 1, 0) irrelevant: the eddy stays where it is laid.
        SpawnEddyPyro(p, startSize, endSize, 20000, 0, 1, 0, 0, 0.25f);
      } else {
        // At factor 0.5 this is 350 to 449 ms, at factor 0 a flat 200 ms.
        const int lifetime = int((300.0f + float(PyroRandom() % 200)) * s + 200.0f);
        SpawnEddyPyro(p, startSize, endSize, lifetime, 0, 1, 0, 0, 1.0f);
      }
    }
  }
  lastPoint = p;
  if (caughtUp) nextEmission = now + (kind == kWashCarrier ? 500 + PyroRandom() % 500 : 40 + PyroRandom() % 30);
}

PyroEddy::PyroEddy(const Vec3& point, float startSize, float endSize, int lifetime, const Vec3& d, float speed,
                   float spinScale)
    : startSize(startSize), endSize(endSize), speed(speed) {
  const std::int32_t now = PyroNow();
  Place(point, nullptr);
  endTime = now + lifetime;
  // Opaque for the first half of its life, fading over the second.
  fadeStart = endTime - lifetime / 2;
  frameCount = std::int16_t(EddyFrameCount());
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A zero direction leaves the member at its zero default, so the eddy does not drift.
  if (length > 0.0f) direction = {d.x / length, d.y / length, d.z / length};
  turnAngle = Radians(float(PyroRandom() % 360));
  // The random part runs from -40 to 39, giving 140 to 219 degrees a second before spinScale.
  turnRate = Radians(float((PyroRandom() % 80 - 40) + 180) * spinScale);
  turnForwards = std::uint8_t(PyroRandom() & 1);
  model_.flags = 0x20;
  part(0)->model = EddyModel(0);
  part(0)->pos[0] = point.x;
  part(0)->pos[1] = point.y;
  part(0)->pos[2] = point.z;
}

int PyroEddy::Update() {
  const std::int32_t now = PyroNow();
  flags |= kPyroInView;  // the list never drops an eddy for lying out of view
  const int frame = FrameIndex(now);
  if (frame < 0) return 1;
  const ModelHandle model = EddyModel(frame);
  // Taken from the final size, so the radius need not follow the growth.
  model_.radius = PyroModelRadius(model) * endSize;
  // The low bits hold the model handle and the top byte the transparency. Both are rebuilt because
  // the frame may have changed.
  part(0)->model = (std::uint32_t(model) & kModelHandleMask) | (Fade(now, fadeStart, endTime) << 24);
  const float step = float(g_worldSettings.frameMs) / 1000.0f;
  position.x += direction.x * speed * step;
  position.y += direction.y * speed * step;
  position.z += direction.z * speed * step;
  part(0)->pos[0] = position.x;
  part(0)->pos[1] = position.y;
  part(0)->pos[2] = position.z;
  turnAngle += (turnForwards ? 1.0f : -1.0f) * step * turnRate;
  return 0;
}

int PyroEddy::PrepareDraw(const ViewCamera*) {
  PyroSetFlatSpin(part(0), startTime, endTime, startSize, endSize, turnAngle);
  return 1;
}

void SpawnEddyPyro(const Vec3& point, float startSize, float endSize, int lifetime, float dx, float dy, float dz,
                   float speed, float spinScale) {
  if (PyroListHasRoom())
    PyroListAdd(new (std::nothrow) PyroEddy(point, startSize, endSize, lifetime, {dx, dy, dz}, speed, spinScale));
}
