// Carriers: construction at the buoys, the manager, the requests of the aircraft and
// the PT boat, the lift frame and boat pose, retrieval and damage.
#include "game/world/carriers/carrier.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/console/console_output.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/colour_machines.h"
#include "game/net/object_records.h"
#include "game/net/player_roster.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/vehicles/core/vehicle_base.h"
#include "game/world/carriers/carrier_tables.h"
#include "game/world/effects/core/pyro_list.h"
#include "game/world/effects/vehicle/wash_pyros.h"
#include "game/world/game_object.h"
#include "game/world/model_instance.h"
#include "game/world/munitions/munition_common.h"
#include "game/world/objects/object_table.h"
#include "game/world/units/units.h"
#include "interface/map_data.h"
#include "interface/player.h"

CarrierManager g_carriers;
CarrierHullCorners g_carrierHullCorners{};

namespace {

// One count for the "CD:" and "cd:" damage lines, from program start.
int s_damageLines = 0;

// The tie points of the PT boat are pulled onto the bay path at this speed.
constexpr float kTieSpeed = 10.0f;
// Bearings of the carrier's centre from a returning boat that the bay accepts.
constexpr float kRetrieveBearingMin = -0.7853982f;
// The window runs from -45 to 65 degrees, so it is wider on the positive side.
constexpr float kRetrieveBearingMax = 1.134464f;

Vec3 V(const float v[3]) { return {v[0], v[1], v[2]}; }

void PartSetOffset(ModelPart& part, const Vec3& offset) {
  part.pos[0] = offset.x;
  part.pos[1] = offset.y;
  part.pos[2] = offset.z;
}

// A part's rotation about the vertical axis by `angle` (identity for 0).
void PartSetYawRotation(ModelPart& part, float angle) {
  Mat34 m = kMat34Identity;
  MatrixFromAngles(&m, 0.0f, angle, 0.0f);
  // Only the nine rotation values are copied, so an offset set earlier stays.
  for (int i = 0; i < 9; ++i) part.rot[i] = m[i];
}

// Participants are indexed by colour. Without a game, or for a colour outside the table, the
// result is null, and callers must allow for it.
Participant* ParticipantOfColour(int colour) {
  if (!g_currentGame || colour < 0 || colour >= kMaxParticipants) return nullptr;
  return &g_currentGame->participants[colour];
}

}  // namespace

// ---- Construction --------------------------------------------------------------------

Carrier::Carrier(const Buoy& record, int index) {
  const auto& s = CarrierSettings();
  type = kObjectCarrierType;
  poolIndex = std::uint8_t(index);
  instance.colour = record.owner;
  // The team stays unset until the carrier is taken; CarriersRetireUnowned looks for exactly this
  // value.
  instance.team = kNoColour;
  instance.flags = kInstanceFixedDetail;
  instance.layout = kCarrierLayoutNormal;

  for (int i = 0; i <= kCarrierPartInterior; ++i) {
    ModelPart& p = instance.parts[i];
    p.model = std::uint32_t(s.*kCarrierPartTable[i].model);
    PartSetYawRotation(p, 0.0f);
    // The radar's place comes from the settings, that of the other parts from the table.
    PartSetOffset(p, i == kCarrierPartRadar ? V(s.radar_loc) : kCarrierPartTable[i].offset);
  }
  Vec3 p0 = {float(record.x), 0.0f, float(record.z)};
  // The buoy supplies only x and z; the height is the bottom offset alone, without a look at the
  // terrain.
  p0.y = BottomOffset();
  Matrix().SetTranslation(p0);

  for (int k = 0; k < kCarrierCannons; ++k) {
    const CarrierMountEntry& e = kCarrierMountTable[k];
    // Each mount takes two neighbouring parts, so cannon 1 starts two parts after cannon 0.
    CannonMountInit(&cannons[k], this, &instance.parts[kCarrierPartCannons + 2 * k], s.*e.baseModel, e.baseOffset,
                    s.model_gun, e.gunOffset, &g_worldSettings.gun_carrier, &e.limits);
  }
  for (int k = 0; k < kCarrierLaunchers; ++k) {
    // The launchers' entries follow the cannons' in the same table.
    const CarrierMountEntry& e = kCarrierMountTable[kCarrierCannons + k];
    GunMountInit(&launchers[k], this, &instance.parts[kCarrierPartLaunchers + 2 * k], s.*e.baseModel,
                 e.baseOffset, s.model_sam, e.gunOffset, &g_worldSettings.sam_carrier, &e.limits);
  }
  // Measured before the lift doors get their models, so the doors do not count in the radius.
  instance.radius = ModelInstanceRadius(GetInstance());
  // The bay takes the interior's rotation and offset but starts without a model.
  instance.parts[kCarrierPartBay] = instance.parts[kCarrierPartInterior];
  instance.parts[kCarrierPartBay].model = 0;
  for (int k = 0; k < kCarrierLiftDoors; ++k) {
    ModelPart& door = instance.parts[kCarrierPartLiftDoors + k];
    door.model = std::uint32_t(s.model_door);
    PartSetOffset(door, kCarrierDoorTable[k].base);
    PartSetYawRotation(door, kCarrierDoorTable[k].yaw);
  }

  // The position must be set by now, as the first target and the heading are worked out from it.
  // With no next buoy the carrier faces away from the map's centre and its speed is 0.
  RetargetFromBuoy(BuoyAt(record.next));
  speed = buoy ? s.speed : 0.0f;
  const Vec3 p = Position();
  SetHullHeading(std::atan2(targetPoint.x - p.x, targetPoint.z - p.z));
  headingTarget = Heading();
  nextRetarget = 0;
  state = kCarrierIdle;
  cargo = 0;

  // These corners are shared by all carriers; each constructor writes the same values, as they
  // come from the one base model in the settings.
  const ModelBox& box = ModelBoxOf(s.model_base);
  g_carrierHullCorners.front = {box.min.x, 0.0f, box.min.z};
  g_carrierHullCorners.back = {box.min.x, 0.0f, box.max.z};
  g_carrierHullCorners.side = {box.max.x, 0.0f, box.max.z};
  sinkDepth[0] = sinkDepth[1] = sinkDepth[2] = 0.0f;
  liftVoice = nullptr;
  live = 1;
  nextSend = 0;
  synced = 0;
  strength = float(s.strength);
}

Carrier::~Carrier() {
  // Covers a carrier destroyed while still in play; RemoveFromPlay clears the pointer, so the
  // voice is not released twice.
  if (liftVoice) g_soundManager.SoundVoiceRelease(liftVoice);
  liftVoice = nullptr;
}

Mat34* Carrier::GetMatrix() { return reinterpret_cast<Mat34*>(instance.parts[kCarrierPartHull].rot); }

// The third row is the hull's forward direction, so the velocity always follows the heading.
Vec3 Carrier::Velocity() { return Matrix().Row(2) * speed; }

void Carrier::SetHullHeading(float heading) {
  Mat34& m = Matrix();
  // Kept aside and put back, because the matrix is rebuilt from the angles.
  const Vec3 t = m.Translation();
  MatrixFromAngles(&m, 0.0f, heading, 0.0f);
  m.SetTranslation(t);
}

const Buoy* Carrier::BuoyAt(int index) {
  const MapData* map = TerrainBoundMap();
  // An index outside the map's buoys gives null, which callers take as the end of the chain. The
  // pointer leads into the bound map's own array and is good only as long as that array is.
  if (!map || !map->buoys || index < 0 || index >= map->buoyCount) return nullptr;
  return &map->buoys[index];
}

int Carrier::BuoyIndex() const {
  const MapData* map = TerrainBoundMap();
  if (!buoy || !map || !map->buoys) return kNoBuoy;
  const std::ptrdiff_t i = buoy - map->buoys;
  return i >= 0 && i < map->buoyCount ? int(i) : kNoBuoy;
}

// Aims 256 cells beyond the carrier, straight away from the map's centre. On a map of 128 by 128
// cells of size 8 the centre is (512, 512); a carrier at x 512, z 100 gets a target at z 100 -
// 2048 = -1948.
void Carrier::TargetFarPoint() {
  const MapData* map = TerrainBoundMap();
  const float cell = map && map->cellSize > 0.0f ? map->cellSize : 1.0f;
  const Vec3 p = Position();
  Vec3 c = {0.0f, p.y, 0.0f};
  if (map) {
    c.x = float(map->width) * cell * 0.5f;
    c.z = float(map->height) * cell * 0.5f;
  }
  Vec3 u = p - c;
  const float length = Vec3Length(u);
  // Exactly at the centre there is no direction, so the target becomes the carrier's own position
  // instead of a division by zero.
  u = length > 0.0f ? u * (1.0f / length) : Vec3{};
  targetPoint = p + u * (cell * 256.0f);
  targetPoint.y = p.y;
}

void Carrier::RetargetFromBuoy(const Buoy* next) {
  buoy = next;
  if (buoy) {
    targetPoint = {float(buoy->x), Position().y, float(buoy->z)};
  } else {
    TargetFarPoint();
  }
}

void Carrier::StartWash() {
  // With the list full there is simply no wash; the caller is not told.
  if (!PyroListHasRoom()) return;
  const auto& s = CarrierSettings();
  const Vec3 at = Vec3Transform(V(s.loc_prop_wash), Matrix());
  PyroListAdd(new (std::nothrow) PyroWash(at, s.prop_wash_start_size, s.prop_wash_end_size, this, &state));
}

void Carrier::RemoveFromPlay() {
  // The mounts and the voice are let go before the base class takes the carrier out of play.
  for (CannonMount& m : cannons) m.MountRelease();
  for (LauncherMount& m : launchers) m.MountRelease();
  if (liftVoice) g_soundManager.SoundVoiceRelease(liftVoice);
  liftVoice = nullptr;
  GameObject::RemoveFromPlay();
}

int Carrier::IsLocal() {
  // A colour beyond the table uses the entry of kNoColour. A table value of 0 stands for this
  // machine.
  const std::uint8_t colour = instance.colour < kColourMachineEntries ? instance.colour : kNoColour;
  return g_colourMachineTable[colour] == 0 ? 1 : 0;
}

// ---- The manager -----------------------------------------------------------------------

void CarrierManager::FrameAll() {
  // Worked out in double, since a float would lose whole milliseconds of the clock in a long
  // session and the radar would turn in jerks. All carriers share this one matrix, so it is made
  // before their frames run.
  const float angle =
      float(double(MunitionNow()) * double(g_worldSettings.radar.spin1_speed) * 0.001);
  radarRotation = kMat34Identity;
  MatrixFromAngles(&radarRotation, 0.0f, angle, 0.0f);
  ObjectManager::FrameAll();
}

// Turns any object pointer, null included, into a carrier or null. The functions below that take a
// GameObject rely on it, so a wrong object is turned away and not cast.
Carrier* AsCarrier(GameObject* object) {
  return object && object->type == kObjectCarrierType && object->manager == &g_carriers
             ? static_cast<Carrier*>(object)
             : nullptr;
}

Carrier* CarrierByPoolIndex(int poolIndex) {
  if (poolIndex < 0 || poolIndex >= g_carriers.count) return nullptr;
  // Works because BuildCarriers numbers the carriers in the order they are added, beginning at
  // firstSlot.
  const std::uint32_t slot = g_carriers.firstSlot + std::uint32_t(poolIndex);
  if (slot >= std::uint32_t(kObjectTableSize)) return nullptr;
  return AsCarrier(g_objectTable.slots[slot]);
}

Carrier* CarrierOfColour(int colour) {
  if (colour < 0 || colour >= kMaxParticipants) return nullptr;
  for (int i = 0; i < g_carriers.count; ++i)
    if (Carrier* c = CarrierByPoolIndex(i); c && c->instance.colour == colour) return c;
  return nullptr;
}

Result BuildCarriers(ObjectManager* manager) {
  auto* m = manager ? dynamic_cast<CarrierManager*>(manager) : &g_carriers;
  if (!m) return kResultFail;
  m->ClearAll();
  // Read after ClearAll and before the first carrier is added, as CarrierByPoolIndex counts from
  // this slot.
  m->firstSlot = g_objectTable.nextSlot;
  m->sentInTick = 0;
  const MapData* map = TerrainBoundMap();
  bool served[kMaxParticipants] = {};
  int index = 0;
  const int buoys = map && map->buoys ? map->buoyCount : 0;
  for (int i = 0; i < buoys; ++i) {
    const Buoy& record = map->buoys[i];
    // Only the first buoy a colour owns starts a carrier: owners 0, 0, 1 give carriers at the
    // first and third buoy, with pool indices 0 and 1.
    if (record.owner >= kMaxParticipants || served[record.owner]) continue;
    Participant* p = ParticipantOfColour(record.owner);
    auto* c = new (std::nothrow) Carrier(record, index);
    if (!c || !m->AddObject(c)) {
      // Undoes everything: the refused carrier, those already added, and the participants'
      // pointers, which would otherwise lead to carriers that have left the pool.
      delete c;
      m->ClearAll();
      if (g_currentGame)
        for (Participant& q : g_currentGame->participants) q.carrier = nullptr;
      return kResultOutOfMemory;
    }
    // Counts only carriers that were added, not buoys, so the pool index and the slot stay in
    // step.
    ++index;
    served[record.owner] = true;
    if (p) p->carrier = c;
    ObjectEnterPlay(c);
    c->StartWash();
  }
  const float range = g_worldSettings.sam_carrier.range;
  // Kept squared so that distances can be compared without a square root.
  m->coverRangeSquared = range * range;
  // Unlinked first so that a second build does not link the manager twice.
  ListNodeUnlink(&m->listLink);
  g_managerList.AddTail(&m->listLink);
  g_carrierManager = m;
  for (int i = 0; i < m->count; ++i)
    if (Carrier* c = CarrierByPoolIndex(i)) c->nextSend = MunitionNow();
  return kResultOk;
}

// With no carrier in play the answer is 1, as there is nothing to wait for.
int CarriersSynced() {
  for (GameObject* o = g_carriers.ManagerFirstObject(); o; o = g_carriers.ManagerNextObject(o))
    if (Carrier* c = AsCarrier(o); c && !c->synced) return 0;
  return 1;
}

void CarriersRetireUnowned(ObjectManager* manager) {
  ObjectManager* m = manager ? manager : &g_carriers;
  for (GameObject* o = m->ManagerFirstObject(); o; o = m->ManagerNextObject(o)) {
    Carrier* c = AsCarrier(o);
    // A sinking carrier goes on sinking.
    if (c && c->instance.team == kNoColour && c->state != kCarrierSunk) c->state = kCarrierSailingAway;
  }
}

// ---- Requests of the aircraft and the PT boat ----------------------------------------

namespace {

int Request(GameObject* carrier, GameObject* object, CarrierState next, std::int32_t timer) {
  Carrier* c = AsCarrier(carrier);
  // A carrier does one job at a time: unless it is idle the request returns 0 and changes nothing.
  if (!c || c->state != kCarrierIdle) return 0;
  // The cargo is kept as a handle, not a pointer, so it can be looked up again after the object is
  // gone. Without an object the old cargo stays.
  if (object) c->cargo = object->handle;
  c->timer = timer;
  c->state = next;
  return 1;
}

}  // namespace

bool CarrierIsIdle(GameObject* carrier) {
  const Carrier* c = AsCarrier(carrier);
  // A null or foreign object counts as idle here, although Request refuses it, so an idle answer
  // does not promise that a request will be accepted.
  return !c || c->state == kCarrierIdle;
}

int CarrierRequestLaunch(GameObject* carrier, GameObject* aircraft) {
  return Request(carrier, aircraft, kCarrierLaunchRequested, 0);
}

int CarrierRequestLanding(GameObject* carrier, GameObject* aircraft) {
  // The landing starts with the whole door time on the timer; launch and boat release start at 0.
  return Request(carrier, aircraft, kCarrierLandingRequested, CarrierSettings().door_time);
}

int CarrierRequestBoatRelease(GameObject* carrier, GameObject* boat) {
  return Request(carrier, boat, kCarrierReleaseRequested, 0);
}

void CarrierLiftFrame(GameObject* carrier, Mat34* out) {
  Carrier* c = AsCarrier(carrier);
  if (!out) return;
  if (!c) {
    *out = kMat34Identity;
    return;
  }
  Mat34 lift;
  const ModelPart& part = c->instance.parts[kCarrierPartLift];
  for (int i = 0; i < 9; ++i) lift[i] = part.rot[i];
  lift.SetTranslation(V(part.pos));
  // Element 10 is the height in the translation row. A negative timer puts the lift at its bottom,
  // whatever the part's own offset says.
  if (c->timer < 0) lift[10] = kCarrierLiftBottomY;
  // The lift's offset is relative to the hull, so its frame is applied first and the hull's after
  // it.
  MatrixMultiply(out, lift, c->Matrix());
}

Vec3 CarrierVelocity(GameObject* carrier) {
  Carrier* c = AsCarrier(carrier);
  return c ? c->Velocity() : Vec3{};
}

namespace {

// The boat's tie points on the retrieve path at f (1 outside the bay, 0 inside).
void RetrievePath(Carrier* c, float f, float length, Vec3* front, Vec3* back) {
  const auto& s = CarrierSettings();
  const Vec3 r = V(s.ptboat_retrieve);
  // The square makes the boat slow down as it comes in: at f 1 it is the full offset away, at 0.5
  // only a quarter of it, at 0 it lies at the back point.
  const Vec3 p = V(s.ptboat_back) + r * (f * f);
  const float rl = Vec3Length(r);
  // The boat comes in bow first: its front is at the path point and its back lies one boat length
  // further out.
  const Vec3 u = rl > 0.0f ? r * (1.0f / rl) : Vec3{};
  *front = Vec3Transform(p, c->Matrix());
  *back = Vec3Transform(p + u * length, c->Matrix());
  // The heights come from the boat's settings, not from the hull's frame.
  front->y = g_worldSettings.obj_ptboat.fronty;
  back->y = g_worldSettings.obj_ptboat.backy;
}

}  // namespace

void CarrierBoatPose(GameObject* carrier, float length, Vec3* front, Vec3* back) {
  Carrier* c = AsCarrier(carrier);
  Vec3 f{}, b{};
  // For anything but a carrier both points stay at zero.
  if (c) {
    const auto& s = CarrierSettings();
    switch (c->state) {
      case kCarrierBoatTying: {
        Vec3 tf, tb;
        RetrievePath(c, 1.0f, length, &tf, &tb);
        GameObject* boat = ObjectByHandle(c->cargo);
        const Mat34* bm = boat ? boat->GetMatrix() : nullptr;
        // If the boat no longer exists, the outer end of the path is given and the timer is left
        // alone.
        if (!bm) {
          f = tf;
          b = tb;
          break;
        }
        // Starts from where the boat's tie points are now, so each call pulls them a little
        // further and the boat does not jump.
        f = Vec3Transform(V(g_worldSettings.obj_ptboat.loc_tie_front), *bm);
        b = Vec3Transform(V(g_worldSettings.obj_ptboat.loc_tie_back), *bm);
        const float dt = MunitionStepSeconds();
        ApproachValue(&f.x, tf.x, kTieSpeed, dt);
        ApproachValue(&f.z, tf.z, kTieSpeed, dt);
        ApproachValue(&b.x, tb.x, kTieSpeed, dt);
        ApproachValue(&b.z, tb.z, kTieSpeed, dt);
        // Asking for the pose has a side effect: once all four coordinates have arrived, timer 1
        // marks the boat as tied. The exact comparison needs ApproachValue to end precisely on its
        // target.
        if (f.x == tf.x && f.z == tf.z && b.x == tb.x && b.z == tb.z) c->timer = 1;
        f.y = g_worldSettings.obj_ptboat.fronty;
        b.y = g_worldSettings.obj_ptboat.backy;
        break;
      }
      case kCarrierBoatDrawingIn: {
        // The share runs from 1 to 0 as the timer falls: with a retrieve_time of 4000, a timer of
        // 2000 gives 0.5, a quarter of the offset. A negative timer counts as 0, since squaring it
        // would push the boat out again.
        const float t = s.retrieve_time > 0 ? float(std::max(c->timer, 0)) / float(s.retrieve_time) : 0.0f;
        RetrievePath(c, t, length, &f, &b);
        break;
      }
      case kCarrierBayClosing: RetrievePath(c, 0.0f, length, &f, &b); break;
      default: {
        Vec3 p = V(s.ptboat_back);
        const Vec3 release = V(s.ptboat_release);
        if (c->state == kCarrierReleasing) {
          // Here the share grows with the timer, and its square makes the boat start slowly: half
          // the time covers a quarter of the way. Without a release time the boat is at the end at
          // once.
          const float t = s.release_time > 0 ? float(c->timer) / float(s.release_time) : 1.0f;
          if (t > 0.0f) p = p + release * (t * t);
        } else if (c->state == kCarrierReleaseDoorClosing) {
          // Holds the boat at the outer end while the door closes.
          p = p + release;
        }
        const float rl = Vec3Length(release);
        const Vec3 u = rl > 0.0f ? release * (1.0f / rl) : Vec3{};
        b = Vec3Transform(p, c->Matrix());
        // The other way round from retrieval: the back is at the path point and the front lies
        // further out, so the boat leaves bow first.
        f = Vec3Transform(p + u * length, c->Matrix());
        break;
      }
    }
  }
  if (front) *front = f;
  if (back) *back = b;
}

int CarrierTryRetrieveBoat(GameObject* carrier, GameObject* boat, const Vec3& velocity) {
  Carrier* c = AsCarrier(carrier);
  // The boat is accepted only while the bay waits for it; each test below can refuse it without
  // changing any state.
  if (!c || !boat || c->state != kCarrierBayWaiting) return 0;
  const Mat34* bm = boat->GetMatrix();
  if (!bm) return 0;
  const auto& s = CarrierSettings();
  // The speed is taken relative to the carrier, so a boat keeping pace with a moving carrier
  // counts as slow.
  if (!(Vec3Length(velocity - c->Velocity()) < s.max_return_speed)) return 0;
  const Vec3 tie = Vec3Transform(V(g_worldSettings.obj_ptboat.loc_tie_front), *bm);
  Vec3 local;
  // Measured in the carrier's frame, so the accepted spot turns and moves with it.
  FrameWorldToLocal(c->Matrix(), &local, tie);
  const float r = s.retrieve_radius;
  if (!(Vec3LengthSq(local - V(s.retrieve_loc)) < r * r)) return 0;
  Vec3 centre;
  // The carrier's centre seen from the boat: bearing 0 is dead ahead, so a boat lying in the right
  // place but turned away is refused.
  FrameWorldToLocal(*bm, &centre, c->Position());
  const float bearing = std::atan2(centre.x, centre.z);
  if (!(bearing > kRetrieveBearingMin && bearing < kRetrieveBearingMax)) return 0;
  c->state = kCarrierBoatTying;
  // Must start at 0, because CarrierBoatPose sets it to 1 when the boat is tied.
  c->timer = 0;
  c->cargo = boat->handle;
  return 1;
}

// ---- Damage ----------------------------------------------------------------------------

int Carrier::TakeDamage(int amount, int, GameObject* attacker) {
  if (g_currentGame && g_currentGame->imperviousCarrier) return 0;
  // Without an attacker the last colour is kept: CarrierApplyForwardedHit sets it just before
  // calling with null.
  if (attacker) {
    const ModelInstance* i = attacker->GetInstance();
    g_lastAttackerColour = i ? i->colour : kNoColour;
  }
  if (IsLocal()) {
    // Hits on a carrier that has already lost its strength do nothing, so the loss and the credit
    // are given once.
    if (strength <= 0.0f) {
      g_lastAttackerColour = kNoColour;
      return 0;
    }
    strength -= float(amount);
    ConsolePrintf("CD: %3d,(%4d)", amount, s_damageLines++);
    // The hit that uses up the strength counts the loss: strength 5 hit for 8 falls to -3 and is
    // then set to 0.
    if (strength <= 0.0f) {
      if (Participant* p = ParticipantOfColour(instance.colour)) ParticipantLoseCarrier(p);
      strength = 0.0f;
      // Sinking a carrier of one's own colour earns no flag.
      if (g_lastAttackerColour != instance.colour) RosterSetFlag(g_lastAttackerColour, kRosterFlagSankCarrier);
    }
    // Cleared so that a later hit without an attacker is not credited to this one.
    g_lastAttackerColour = kNoColour;
    return 1;
  }
  // A carrier simulated elsewhere keeps its strength here; the hit is sent to its machine, with
  // the flag bit in the index marking it as a carrier. The result is 0, since nothing was taken
  // here.
  if (const std::uint32_t machine = OwnerMachine()) {
    ConsolePrintf("cd: %3d,(%4d)", amount, s_damageLines++);
    NetSendObjectCommand(machine, std::uint8_t(poolIndex | kCarrierCommandFlag), g_lastAttackerColour, amount);
  }
  g_lastAttackerColour = kNoColour;
  return 0;
}

int CarrierApplyForwardedHit(int objectIndex, int attackerColour, int amount) {
  // An index without the flag bit is not meant for a carrier, and 0 leaves it to the caller.
  if (!(objectIndex & kCarrierCommandFlag)) return 0;
  Carrier* c = CarrierByPoolIndex(objectIndex & ~kCarrierCommandFlag & 0xFF);
  // A hit for a carrier this machine does not simulate would only be sent on again.
  if (!c || !c->IsLocal()) return 0;
  // A colour outside the participants' range becomes kNoColour before it is stored.
  g_lastAttackerColour = attackerColour >= 0 && attackerColour < kMaxParticipants ? std::uint8_t(attackerColour)
                                                                                   : kNoColour;
  return c->TakeDamage(amount, 0, nullptr);
}
