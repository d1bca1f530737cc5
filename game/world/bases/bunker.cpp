// Bunkers and their vehicle lifts.
#include "game/world/bases/bunker.h"

#include <cmath>
#include <cstring>
#include <new>

#include "common/writers/map_writer.h"
#include "common/writers/model_layout.h"
#include "common/terrain.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/ground.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/net_session.h"
#include "game/net/object_records.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/world/bases/men.h"
#include "game/world/game_object.h"
#include "game/world/map/complex.h"
#include "game/world/objects/object_table.h"
#include "interface/map_data.h"
#include "interface/player.h"
#include "interface/vehicle.h"

// Runs each bunker's lift as a small state machine. A request, from a vehicle on this machine or
// from a network record, stores the vehicle's handle, sets liftState and wakes the bunker.
// TickUpdate turns the request into motion and later finishes it, while FrameUpdate moves the lift
// in between and strikes whatever stands above it. The doors and platform are placed from the
// shared travel value, 0 in the pit and 1 at the top. BuildBunkers must have run before any
// request can find a bunker.
BunkerManager g_bunkers;

namespace {

constexpr const char* kLayoutFourParts = "*c#c2>cl^lvl^l";
constexpr const char* kLayoutFiveParts = "*c#c2>c^llllvl";
// The event a vehicle caught by a moving lift announces.
constexpr int kEventCaughtByLift = 7;
// Parts a bunker complex needs behind its link (doors and platform), and with the
// signal building.
constexpr int kBunkerParts = 4;
constexpr int kSignalBunkerParts = 5;
constexpr int kSignalBuilding = 4;

// The heading in quarter turns of a colour's bunker: byte 0 of the colour's entry of
// the map header's colour table.
std::uint8_t HeadingOfColour(int colour) {
  // Entries of the colour table are four bytes apart, so colour 3 reads byte 12 past its start.
  // Without a map or header, or with a colour out of range, the heading is 0.
  const MapData* map = TerrainBoundMap();
  if (!map || !map->header || colour < 0 || colour >= kMaxParticipants) return 0;
  return map->header[kMapHeaderColours + std::size_t(colour) * 4];
}

// The parts the complex's own layout walks (behind its link), the top part aside.
int WalkedParts(Complex* complex) {
  int count = 0;
  ObjectNodeWalk(
      complex->object.instance(), nullptr,
      [](ModelInstance*, char symbol, ModelPart*, const Mat34*, void* user) {
        if (symbol != '*') ++*static_cast<int*>(user);
        return 1;
      },
      &count);
  return count;
}

void PlayStop(Complex* complex) {
  if (Sound* s = g_worldSettings.sfx.lift_stop) {
    const Vec3 p = MapObjectMatrix(&complex->object)->Translation();
    const float point[3] = {p.x, p.y, p.z};
    g_soundManager.PlaySoundAtPoint(s, point);
  }
}

// The position of an object in play, for the kill box's x and z test.
bool InSquare(GameObject* object, const Mat34& m, float h) {
  // Height is left out on purpose of the test: both callers in KillBox want everything in the
  // square column, and an object without a matrix counts as outside. h is half the width, and the
  // edge itself is outside.
  const Mat34* om = object->GetMatrix();
  if (!om) return false;
  const Vec3 p = om->Translation();
  const Vec3 c = m.Translation();
  return std::fabs(p.x - c.x) < h && std::fabs(p.z - c.z) < h;
}

}  // namespace

Bunker::Bunker(Complex* c, int index) : complex(c) {
  type = kObjectBunker;
  complex->boundObject = this;
  // BuildBunkers has already checked that the complex has as many buildings and walked parts as
  // chosen here, which the copy below relies on.
  const bool five = ComplexBuildingCount(complex) == kSignalBunkerParts;
  const int count = five ? kSignalBunkerParts : kBunkerParts;
  complex->object.layout = five ? kLayoutFiveParts : kLayoutFourParts;
  signalBuilding = five ? ComplexBuilding(complex, kSignalBuilding) : nullptr;
  complex->object.flags = kInstanceSortEach;
  complexParts = MapObjectGetLink(&complex->object);
  // The bunker works on a copy so that the complex's own parts keep the closed position. SetLift
  // measures every placement from them, so the copy and complexParts must both be ready before it
  // is called.
  std::memcpy(parts, complexParts, sizeof(ModelPart) * std::size_t(count));
  MapObjectSetLink(&complex->object, parts);
  poolIndex = std::uint8_t(index);
  SetLift(0.0f);
  // For a bunker, state holds the heading in quarter turns, which BunkerLiftPosition turns into
  // radians.
  state = HeadingOfColour(complex->object.colour);
}

// The complex's link points into this object's parts array, so it has to be pointed back before
// that memory goes away. The bound-object word is cleared only if it still names this bunker.
Bunker::~Bunker() {
  if (complex) {
    MapObjectSetLink(&complex->object, complexParts);
    if (complex->boundObject == this) complex->boundObject = nullptr;
  }
  if (motorVoice) g_soundManager.SoundVoiceRelease(motorVoice);
  motorVoice = nullptr;
}

ModelInstance* Bunker::GetInstance() { return complex->object.instance(); }

Mat34* Bunker::GetMatrix() { return MapObjectMatrix(&complex->object); }

// Entry 0 in the colour-machine table means this machine. A colour beyond the table is never
// local.
int Bunker::IsLocal() {
  const std::uint8_t colour = complex->object.colour;
  return colour < kColourMachineEntries && g_colourMachineTable[colour] == 0 ? 1 : 0;
}

// The doors use the first half of the travel and the platform all of it. At t = 0.25 the doors are
// half open and the platform is three quarters of the pit depth down; at 0.5 the doors are fully
// open with the platform still half the depth down. Parts 2 and 3 move together, and a fifth part
// stays where it is.
void Bunker::SetLift(float t) {
  lift = t;
  if (!(t >= 0.0f)) t = 0.0f;  // NaN too
  if (t > 1.0f) t = 1.0f;
  const float doorTravel = t <= 0.5f ? 2.0f * t : 1.0f;
  const float open = doorTravel * g_worldSettings.obj_bunker.opensize;
  // Positions start from the complex's untouched parts, so repeated calls do not add up.
  const float doorLevel = complexParts[0].pos[1];
  parts[0].pos[1] = doorLevel;
  parts[0].pos[2] = complexParts[0].pos[2] + open;
  parts[1].pos[1] = doorLevel;
  parts[1].pos[2] = complexParts[1].pos[2] - open;
  const float platform = doorLevel - (1.0f - t) * g_worldSettings.obj_bunker.pit_depth;
  parts[2].pos[1] = platform;
  parts[3].pos[1] = platform;
}

void Bunker::StartMotor() {
  Sound* motor = g_worldSettings.sfx.lift_motor;
  // A voice that is already playing is kept. It is released by the first idle tick after the ride,
  // or by the destructor.
  if (motorVoice || !motor) return;
  const Vec3 p = GetMatrix()->Translation();
  g_soundManager.SoundVoiceCreateAtPoint(&motorVoice, motor, p.x, p.y, p.z, 1);
}

void Bunker::TickUpdate() {
  // The signal's form sits in the model word's part bits, from bit 16 up. Bunkers without a signal
  // building have a null pointer here and show() does nothing.
  std::uint32_t* signal = signalBuilding ? &signalBuilding->model : nullptr;
  auto show = [signal](std::uint32_t form) {
    if (signal) *signal = (*signal & ~kModelPartMask) | (form << 16);
  };
  show(0);
  switch (liftState) {
    case kLiftIdle: {
      if (motorVoice) g_soundManager.SoundVoiceRelease(motorVoice);
      motorVoice = nullptr;
      if (signal) {
        // With steps of 100 ms, a countdown from 800 shows the signal at 800 down to 400 and hides
        // it at 300 down to 100. The tick that reaches 0 puts the bunker to sleep; a wakeFlag set
        // meanwhile is kept and starts the next blink once the bunker is woken again.
        if (signalCountdown >= kBunkerSignalShownMs) show(1);
        if (signalCountdown > 0) {
          const int step = int(g_worldSettings.stepMs);
          signalCountdown = std::int16_t(step >= signalCountdown ? 0 : signalCountdown - step);
        } else if (wakeFlag) {
          wakeFlag = 0;
          signalCountdown = kBunkerSignalMs;
        }
        if (signalCountdown > 0) return;
      }
      show(0);
      ObjectSleep(this);
      return;
    }
    case kLiftRaiseRequested:
      SetLift(0.0f);
      liftState = kLiftRaising;
      StartMotor();
      return;
    case kLiftLowerRequested:
      // Only the owner's machine sends the descent. The state byte and then the vehicle reference
      // must stay in the order in which ReadState reads them.
      if (g_netGame && IsLocal()) {
        TickRecordAddObject(this);
        NetWriteU8(&g_GameBuffer, kLiftLowerRequested);
        PackObjectRef(&g_GameBuffer, liftVehicle);
      }
      SetLift(1.0f);
      liftState = kLiftLowering;
      StartMotor();
      return;
    case kLiftLowering:
      if (!(lift <= 0.0f)) return;
      SetLift(0.0f);
      // The vehicle is looked up again by handle because it may have gone during the ride.
      // liftState is still lowering during this call, so a new lift request made from inside it is
      // refused as busy.
      if (GameObject* o = ObjectByHandle(liftVehicle); o && IsVehicleType(o->type))
        static_cast<Vehicle*>(o)->RemoveAndForget();
      liftVehicle = 0;
      liftState = kLiftIdle;
      wakeFlag = 0;
      signalCountdown = 0;
      PlayStop(complex);
      return;
    case kLiftRaising:
      if (!(lift >= 1.0f)) return;
      // Detach runs while the floor still stands at the top, so a lift height read from inside it
      // is the raised one. Only afterwards does SetLift put the platform back in the pit and close
      // the doors, without a ride down.
      if (GameObject* o = ObjectByHandle(liftVehicle); o && IsVehicleType(o->type))
        static_cast<Vehicle*>(o)->Detach();
      liftVehicle = 0;
      liftState = kLiftIdle;
      wakeFlag = 0;
      signalCountdown = 0;
      SetLift(0.0f);
      PlayStop(complex);
      return;
    default:
      return;
  }
}

void Bunker::FrameUpdate() {
  if (liftState != kLiftLowering && liftState != kLiftRaising) return;
  const float speed = g_worldSettings.obj_bunker.lift_speed;
  if (!(speed > 0.0f)) return;
  // lift_speed is the time in seconds of a full travel: a 50 ms step with a speed of 2 moves the
  // lift by 0.025, so the ride takes 40 steps. The check above also keeps zero out of the
  // division.
  float dt = float(g_worldSettings.stepMs) * 0.001f / speed;
  if (liftState == kLiftLowering) dt = -dt;
  // A step of no time leaves before the kill box, so nothing is struck while the clock stands
  // still.
  if (dt == 0.0f) return;
  KillBox();
  SetLift(lift + dt);
}

// The box stands on the door level, not on the moving platform, so it is the same throughout the
// ride. Mines and men are tested by x and z alone, vehicles and wrecks by their parts.
void Bunker::KillBox() {
  Mat34 m = *GetMatrix();
  m[10] += complexParts[0].pos[1];
  const float h = g_worldSettings.obj_bunker.kill_box_width * 0.5f;
  const ModelBox box{{-h, 0.0f, -h}, {h, g_worldSettings.obj_bunker.kill_height, h}};

  // Each walk fetches the next object after acting on the current one: an object taken
  // out of play sits at the end of its idle list, which ends the walk for this frame.
  if (ObjectManager* mines = g_mineManager)
    for (GameObject* o = mines->ManagerFirstObject(); o; o = mines->ManagerNextObject(o))
      if (InSquare(o, m, h)) o->RemoveFromPlay();
  if (ObjectManager* men = g_manManager)
    for (GameObject* o = men->ManagerFirstObject(); o; o = men->ManagerNextObject(o))
      if (InSquare(o, m, h)) o->TakeDamage(std::int8_t(g_worldSettings.obj_mine.damage), 0, nullptr);
  if (ObjectManager* roster = g_vehicleRoster)
    for (GameObject* o = roster->ManagerFirstObject(); o; o = roster->ManagerNextObject(o)) {
      // The vehicle riding the lift is inside the box by design and must be passed over.
      if (o->handle == liftVehicle || !IsVehicleType(o->type)) continue;
      if (!SegmentHitsObjectParts(m, &box, o, nullptr, Vec3{})) continue;
      auto* v = static_cast<Vehicle*>(o);
      // Only the machine that runs the vehicle announces the event, so it is not announced once
      // per machine. The victim's colour comes first, then the bunker's.
      if (g_netGame && v->IsLocal()) {
        const std::uint8_t colours[2] = {VehicleColour(v), complex->object.colour};
        EventAnnounce(g_netGame, kEventCaughtByLift, 0, colours, 2);
      }
      if (v->participant && v->participant->godMode) continue;
      v->Explode();
      v->OnDestroyed();
    }
  if (ObjectManager* wrecks = g_wreckManager)
    for (GameObject* o = wrecks->ManagerFirstObject(); o; o = wrecks->ManagerNextObject(o))
      if (SegmentHitsObjectParts(m, &box, o, nullptr, Vec3{}))
        o->TakeDamage(int(g_worldSettings.obj_asv.hulk_strength & 0xFF) + 1, 0, nullptr);
}

void Bunker::ReadState(NetMessageBuffer* buffer, int) {
  // Both fields are read before anything is judged, so that the buffer stands at the next record
  // even when this one is ignored, as it is while the lift is busy.
  const std::uint8_t senderState = NetReadU8(buffer);
  const ObjectHandle ref = UnpackObjectRef(buffer);
  if (NetBufferFailed(buffer) || senderState != kLiftLowerRequested || liftState != kLiftIdle) return;
  GameObject* o = ObjectByHandle(ref);
  if (!o || !IsVehicleType(o->type)) return;
  liftVehicle = o->handle;
  SetLift(1.0f);
  // From here the next tick takes the same path as a local request. It does not send the record
  // on, since TickUpdate sends only for a local bunker.
  liftState = kLiftLowerRequested;
  ObjectWake(this);
}

Result BuildBunkers() {
  g_bunkers.ClearAll();
  // The bunkers per owner colour; a bunker of no colour (16 and up) is never counted.
  int counts[kMaxParticipants] = {};
  // Counting comes first, so that all colours with duplicates are reported before a single bunker
  // is built.
  for (Complex* c = ComplexFirstOfKind(kKindBunker); c; c = ComplexNextOfKind(c)) {
    const int colour = c->object.colour;
    if (colour < kMaxParticipants) ++counts[colour];
  }
  bool twice = false;
  for (int colour = 0; colour < kMaxParticipants; ++colour)
    if (counts[colour] > 1) {
      ConsolePrintf("ERROR: Map has %d bunkers that are", counts[colour]);
      ConsolePrintf("       player color %d.", colour);
      twice = true;
    }
  if (twice) return kResultFail;

  g_bunkers.firstSlot = g_objectTable.nextSlot;
  const float a = g_worldSettings.obj_bunker.activationsize;
  int index = 0;
  for (Complex* c = ComplexFirstOfKind(kKindBunker); c; c = ComplexNextOfKind(c)) {
    const int colour = c->object.colour;
    const int x = c->object.position.x, z = c->object.position.z;
    if (colour >= kMaxParticipants) {
      ConsolePrintf("ERROR: The bunker at %d,%d has the colour %d, no player's: it is left out", x, z, colour);
      continue;
    }
    // The lift moves parts the complex must have: two doors, the platform and the
    // signal building of a five-building bunker.
    const int needed = ComplexBuildingCount(c) == kSignalBunkerParts ? kSignalBunkerParts : kBunkerParts;
    if (ComplexBuildingCount(c) < needed || WalkedParts(c) < needed) {
      ConsolePrintf("ERROR: The bunker at %d,%d has %d buildings and %d parts, fewer than %d: it is left out", x,
                    z, ComplexBuildingCount(c), WalkedParts(c), needed);
      continue;
    }
    // The bunker draws its complex from parts of its own, four or five: a building
    // beyond them (a man sent out of it, a burst on it) would take a part past them.
    if (ComplexBuildingCount(c) > needed) {
      ConsolePrintf("ERROR: The bunker at %d,%d has %d buildings, more than its %d parts: it is left out", x, z,
                    ComplexBuildingCount(c), needed);
      continue;
    }
    Bunker* b = new (std::nothrow) Bunker(c, index);
    // One bunker that cannot be added fails the whole build, and those added before it are cleared
    // too.
    if (!g_bunkers.AddObject(b)) {
      delete b;
      g_bunkers.ClearAll();
      return kResultOutOfMemory;
    }
    ObjectSleep(b);
    if (g_currentGame) {
      Participant& p = g_currentGame->participants[colour];
      p.bunker = b;
      const ModelBox& box = c->box;
      // The box is a square of side a centred on the complex: with x from 100 to 140 and a = 20 it
      // runs from 110 to 130. Height keeps the complex's full range. Flags are captured inside
      // this box.
      p.bunkerBox[0] = (box.min.x + box.max.x - a) * 0.5f;
      p.bunkerBox[1] = box.min.y;
      p.bunkerBox[2] = (box.min.z + box.max.z - a) * 0.5f;
      p.bunkerBox[3] = (box.min.x + box.max.x + a) * 0.5f;
      p.bunkerBox[4] = box.max.y;
      p.bunkerBox[5] = (box.min.z + box.max.z + a) * 0.5f;
    }
    // Bunkers left out above do not use up an index, so pool indexes have no gaps.
    ++index;
  }
  // Unlinking first allows a rebuild, when the manager is already in the list, without linking it
  // twice.
  ListNodeUnlink(&g_bunkers.listLink);
  g_managerList.AddTail(&g_bunkers.listLink);
  return kResultOk;
}

Bunker* AsBunker(GameObject* object) {
  // The manager is checked as well as the type, so the cast is made only for objects of this pool.
  return object && object->type == kObjectBunker && object->manager == &g_bunkers ? static_cast<Bunker*>(object)
                                                                                    : nullptr;
}

int BunkerLiftRaise(GameObject* object, Vehicle* vehicle) {
  Bunker* b = AsBunker(object);
  if (!b || b->liftState != kLiftIdle) return 0;
  // Without a vehicle the handle stays 0, as every finished ride leaves it, and the lift makes an
  // empty trip.
  if (vehicle) b->liftVehicle = vehicle->handle;
  b->liftState = kLiftRaiseRequested;
  ObjectWake(b);
  return 1;
}

int BunkerLiftLower(GameObject* object, Vehicle* vehicle) {
  Bunker* b = AsBunker(object);
  if (!b || b->liftState != kLiftIdle) return 0;
  if (vehicle) b->liftVehicle = vehicle->handle;
  // The floor goes to the top now rather than at the next tick, so the lift position and height
  // read right after the call are already those of the raised platform.
  b->SetLift(1.0f);
  b->liftState = kLiftLowerRequested;
  ObjectWake(b);
  return 1;
}

void BunkerWake(GameObject* object) {
  Bunker* b = AsBunker(object);
  if (!b || b->liftState != kLiftIdle) return;
  ObjectWake(b);
  b->wakeFlag = 1;
}

Vec3* BunkerLiftPosition(GameObject* object, float offset, Vec3* out, float* heading) {
  // Callers that pass no out share this point, and the next such call overwrites it.
  static Vec3 point;
  Vec3* p = out ? out : &point;
  Bunker* b = AsBunker(object);
  *p = {};
  if (heading) *heading = 0.0f;
  if (!b) return p;
  *p = b->GetMatrix()->Translation();
  // The platform's height is relative to the bunker, so the matrix's height is added.
  // BunkerLiftHeight computes the same sum.
  p->y += b->parts[2].pos[1] + offset;
  if (heading) *heading = float(b->state) * kHalfPi;
  return p;
}

float BunkerLiftHeight(GameObject* object, float offset) {
  Bunker* b = AsBunker(object);
  if (!b) return 0.0f;
  return (*b->GetMatrix())[10] + b->parts[2].pos[1] + offset;
}
