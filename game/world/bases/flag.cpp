// The team flags: placing, carrying, dropping, the loose flag's motion, capture in a
// bunker, and the flag's network records.
#include "game/world/bases/flag.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/math/math3d.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/data/db_schema.h"
#include "game/world/ground/ground.h"
#include "game/world/ground/model_boxes.h"
#include "game/core/sound/music.h"
#include "game/net/colour_machines.h"
#include "game/net/transport/net_buffer.h"
#include "game/net/transport/net_packers.h"
#include "game/net/net_session.h"
#include "game/net/object_records.h"
#include "game/net/team_capture.h"
#include "game/players/session/game_session.h"
#include "game/players/participant.h"
#include "game/players/strategy.h"
#include "game/world/bases/flag_tower.h"
#include "game/world/game_object.h"
#include "game/world/objects/object_table.h"
#include "interface/player.h"
#include "interface/vehicle.h"

// Moves the team flags between hiding out of play, lying loose and riding on a vehicle.
// FlagPlaceInPlay starts a round; while a flag is loose its ticks look for a jeep or boat touching
// it and then for a bunker box around it, and its frames let it fall, float and drift.
// FlagTakeAboard and FlagDrop set and clear the carrier that the frames follow. In a network game
// the machine behind carrierColour owns the flag and reports it, and the others follow through
// ReadState. A capture takes the flag out of play, and the host picks its next tower.
FlagManager g_flags;

namespace {

// The height of the model's origin above its lowest point, shared by all flags and set by the
// constructor. Added to a surface height it gives the origin's height for a flag standing there.
float s_bottomOffset = 0.0f;

std::int32_t Now() { return std::int32_t(g_worldSettings.gameTimeMs); }

// The part bits are cleared because FrameUpdate keeps the wave frame in them.
ModelHandle FlagModel() { return ModelHandle(g_worldSettings.obj_flag.model & kModelHandleMask & ~kModelPartMask); }

// The turn by heading h about the vertical axis, into a matrix's rotation.
void SetTurn(Mat34* m, float h) {
  // Elements 6 and 8 become the sine and cosine of the heading, which is why FlagDrop can read it
  // back with atan2. The translation is left alone.
  const float c = std::cos(h), s = std::sin(h);
  (*m)[0] = c, (*m)[1] = 0, (*m)[2] = -s;
  (*m)[3] = 0, (*m)[4] = 1, (*m)[5] = 0;
  (*m)[6] = s, (*m)[7] = 0, (*m)[8] = c;
}

// The jeep body's box serves for the touch test of both kinds that carry flags.
bool Touches(Vehicle* v, const Vec3& flagPosition, float radius) {
  const Mat34* m = v->GetMatrix();
  if (!m) return false;
  // The flag is brought into the vehicle's own space, where the body box is aligned with the axes
  // however the vehicle is turned.
  Mat34 inverse;
  MatrixInvertRigid(&inverse, *m);
  Vec3 local;
  TransformPoints(inverse, &local, &flagPosition, 1);
  return SphereTouchesBox(local, radius, ModelBoxOf(g_worldSettings.obj_jeep.model_body)) != 0;
}

float Distance(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A game without a network counts as its own host.
bool Host() { return !g_netGame || NetSessionHost(); }

}  // namespace

float FlagBottomOffset() { return s_bottomOffset; }

Flag::Flag(int team, int index) {
  type = kObjectFlag;
  poolIndex = std::uint8_t(index);
  instance.layout = "*";
  instance.radius = ModelRadiusOf(FlagModel());
  instance.colour = instance.team = std::uint8_t(team);
  instance.flags = 0;
  instance.parts[0].model = std::uint32_t(FlagModel());
  *GetMatrix() = kMat34Identity;
  s_bottomOffset = -ModelBoxOf(FlagModel()).min.y;
}

void Flag::SetPosition(const Vec3& p) {
  instance.parts[0].pos[0] = p.x;
  instance.parts[0].pos[1] = p.y;
  instance.parts[0].pos[2] = p.z;
}

void Flag::GroundCheck() {
  nextGroundCheck = Now() + g_worldSettings.obj_flag.check_rate;
  const float r = instance.radius;
  groundLevel = GroundHeightAt(Position(), -r, r, nullptr) + s_bottomOffset;
  // lastDry keeps the last place with ground above zero; a flag floating on water drifts back
  // towards it.
  if (groundLevel > 0.0f) lastDry = Position();
}

int Flag::IsLocal() {
  if (!g_netGame) return 1;
  return OwnerMachine() == 0 ? 1 : 0;
}

std::uint32_t Flag::OwnerMachine() {
  // A colour outside the table falls back to the entry for no colour, so each flag has an owning
  // machine.
  return g_colourMachineTable[carrierColour < kColourMachineEntries ? carrierColour : kNoColour];
}

void Flag::RemoveFromPlay() {
  GameObject::RemoveFromPlay();
  // Clearing the time keeps TickAll from announcing the departure. FlagCheckCapture wants that
  // notice and therefore sets the time after this call.
  nextSendTime = 0;
}

// The first jeep or boat that touches the flag ends the search, whether or not it takes the flag.
// Capture is tested only in ticks when none touches it.
void Flag::TouchTest() {
  ObjectManager* roster = g_vehicleRoster;
  const Vec3 p = Position();
  for (GameObject* o = roster ? roster->ManagerFirstObject() : nullptr; o; o = roster->ManagerNextObject(o)) {
    if (o->type != kObjectJeep && o->type != kObjectPtBoat) continue;
    auto* v = static_cast<Vehicle*>(o);
    if (!Touches(v, p, instance.radius)) continue;
    if (v->handle != dropper && g_netGame && v->IsLocal()) {
      const std::uint8_t colours[2] = {instance.team, v->GetInstance()->colour};
      EventAnnounce(g_netGame, kEventFlagTaken, 0, colours, 2);
    }
    // While the vehicle that dropped the flag still touches it, the lock is renewed. With a
    // droptime of 2000 and a last touch at 10000, it is forgotten in the first tick after 12000 in
    // which no jeep or boat touches the flag.
    if (v->handle == dropper)
      dropLockEnd = Now() + g_worldSettings.obj_flag.droptime;
    else if (v->AttachFlag(this) == 1)
      carrier = v;
    return;
  }
  if (Now() > dropLockEnd) dropper = 0;
  FlagCheckCapture(this);
}

void Flag::Send() {
  if (state > 0) --state;
  TickRecordAddObject(this);
  NetWriteU8(&g_GameBuffer, carrierColour);
  PackPosition(&g_GameBuffer, Position());
  nextSendTime = Now() + kFlagSendIntervalMs;
}

void Flag::TickUpdate() {
  const std::int32_t now = Now();
  if (now >= nextGroundCheck) GroundCheck();
  if (!carrier) TouchTest();
  // Captured in the touch test: out of play, nothing more to do.
  if (!awake) return;
  if (g_netGame) {
    if (IsLocal()) {
      lastHeard = now;
      const bool recordHasFlag = TickRecordOpenType() == int(kObjectFlag);
      // A nonzero state sends at once. Otherwise the interval must have passed and the tick's
      // record must not already be on flags, which spreads the periodic reports over several
      // ticks.
      if (!carrier && !(state == 0 && (now < nextSendTime || recordHasFlag))) Send();
    } else if (NetSessionHost() && !carrier && now - lastHeard > kFlagTakeoverMs) {
      carrierColour = kNoColour;
    }
  }
  if (carrier)
    if (ObjectManager* ships = g_carrierManager) {
      const Vec3 p = Position();
      const float radius = g_worldSettings.obj_carrier.flag_radius;
      for (GameObject* s = ships->ManagerFirstObject(); s; s = ships->ManagerNextObject(s))
        if (const Mat34* m = s->GetMatrix(); m && Distance(m->Translation(), p) < radius) {
          // The loop ends here because carrier may be null after the drop.
          carrier->DropFlag();
          break;
        }
    }
}

void Flag::FrameUpdate() {
  state = 0;
  const std::int32_t now = Now();
  const std::int32_t speed = g_worldSettings.obj_flag.wave_speed;
  int frame = WaveFrame();
  // With a speed of 100, a next wave time of 1000 and now at 1250, the steps are (250 + 99) / 100
  // = 3 and the next time becomes 1300. A long gap is thus caught up without a loop.
  if (speed > 0 && now > nextWaveTime) {
    // One frame per wave step begun since the next wave time, counted at once.
    const std::int64_t steps = (std::int64_t(now) - nextWaveTime + speed - 1) / speed;
    frame = int((frame + steps) % kFlagWaveFrames);
    nextWaveTime = std::int32_t(nextWaveTime + steps * speed);
  } else if (speed <= 0) {
    // Keeping the time current while the flag does not wave avoids a jump when the speed is set
    // again.
    nextWaveTime = now;
  }
  frame %= kFlagWaveFrames;
  instance.parts[0].model = (instance.parts[0].model & ~kModelPartMask) | (std::uint32_t(frame) << 16);

  if (carrier) {
    const Mat34* cm = carrier->GetMatrix();
    if (!cm) return;
    Mat34 m = *cm;
    const float* o = carryOffset;
    const float ox = o ? o[0] : 0.0f, oy = o ? o[1] : 0.0f, oz = o ? o[2] : 0.0f;
    // The offset is measured along the carrier's own right, up and forward axes, so it must be
    // added before the flag is turned round.
    for (int k = 0; k < 3; ++k) m[9 + k] += ox * m[k] + oy * m[3 + k] + oz * m[6 + k];
    // The flag faces backward on its carrier: right and forward turned by pi.
    for (int k : {0, 1, 2, 6, 7, 8}) m[k] = -m[k];
    *GetMatrix() = m;
    return;
  }
  FlagLooseMotion(this, float(g_worldSettings.stepMs) * 0.001f);
}

void Flag::ReadState(NetMessageBuffer* buffer, int tick) {
  const std::uint8_t c = NetReadU8(buffer);
  if (NetBufferFailed(buffer)) return;
  // The colour indexes the 17-entry colour-machine table: anything else is forged.
  const bool left = c >= kFlagLeftField;
  // A value of kFlagLeftField + 3 means that the owner for colour 3 reports the flag out of play;
  // no position follows it.
  const int colour = left ? c - kFlagLeftField : c;
  if (colour > kNoColour) {
    NetBufferFail(buffer);
    return;
  }
  Vec3 p{};
  if (!left) {
    UnpackPosition(buffer, &p);
    if (NetBufferFailed(buffer)) return;
  }
  if (const std::uint32_t sender = g_tickRecordSender) {
    // A colour the sender may not report fails the buffer, while a report on a flag aboard another
    // machine's vehicle is only ignored. The position has been read by then, so the next record
    // still starts in the right place.
    if (!ColourMachineMayReport(g_colourMachineTable[colour], sender)) {
      NetBufferFail(buffer);
      return;
    }
    if (carrier && !ColourMachineMayReport(OwnerMachine(), sender)) return;
  }
  if (left) {
    lastHeard = Now();
    if (NetSessionHost()) {
      FlagChooseHidingTower(Team());
      // If the flag is in play once the host has picked a tower, it stays there under no colour
      // instead of being removed below.
      if (awake) {
        carrierColour = kNoColour;
        return;
      }
    }
    carrierColour = std::uint8_t(colour);
    if (awake) {
      if (carrier) carrier->DropFlag();
      RemoveFromPlay();
    }
    return;
  }
  lastHeard = Now();
  carrierColour = std::uint8_t(colour);
  if (!awake)
    FlagPlaceInPlay(this, p);
  else
    SetPosition(p);
  if (carrier) carrier->DropFlag();
  GroundCheck();
  // The report is as old as its tick, so the motion is caught up: a tick of 5000 read at 5200
  // gives 0.2 seconds of fall or drift.
  FlagLooseMotion(this, float(Now() - tick) * 0.001f);
}

void FlagManager::ReadRecords(NetMessageBuffer* buffer, int tick) {
  const int n = NetReadU8(buffer);
  for (int i = 0; i < n && !NetBufferFailed(buffer); ++i) {
    const int index = NetReadU8(buffer);
    if (NetBufferFailed(buffer)) return;
    Flag* flag = FlagOfTeam(index);
    if (!flag) {
      // The rest cannot be read in step without a flag to read this record, so the whole buffer is
      // failed.
      NetBufferFail(buffer);
      return;
    }
    flag->ReadState(buffer, tick);
  }
}

void FlagManager::TickAll() {
  for (ListNode* n = active.first(); n->next;) {
    // The next node is fetched first because a capture during the tick takes the flag off the
    // active list.
    ListNode* next = n->next;
    n->Owner<GameObject>()->TickUpdate();
    n = next;
  }
  if (!g_netGame) return;
  const std::int32_t now = Now();
  for (ListNode* n = idle.first(); n->next; n = n->next) {
    auto* f = n->Owner<Flag>();
    // For a while after a capture the owner repeats in each tick that the flag has left play, so
    // one lost record does not matter. Flags removed in other ways have a time of 0 and stay
    // silent.
    if (!f->IsLocal() || f->nextSendTime <= now) continue;
    TickRecordAddObject(f);
    NetWriteU8(&g_GameBuffer, std::uint8_t(f->carrierColour + kFlagLeftField));
  }
}

Result BuildFlags() {
  g_flags.ClearAll();
  // No flags in the jet modes.
  if (!g_currentGame || g_currentGame->Kind() >= kGameKindJetDuel) return kResultOk;
  const int teams = int(g_currentGame->teams.Count());
  return ObjectPoolBuild(
      &g_flags, std::min(teams, 16),
      [](int index, void*) -> GameObject* { return new (std::nothrow) Flag(index, index); }, nullptr);
}

Flag* FlagOfTeam(int team) {
  if (team < 0 || team >= g_flags.count) return nullptr;
  // Flags are built in team order, so the team is also the offset from the pool's first slot.
  const std::uint32_t slot = g_flags.firstSlot + std::uint32_t(team);
  GameObject* o = slot < std::uint32_t(kObjectTableSize) ? g_objectTable.slots[slot] : nullptr;
  return o && o->manager == &g_flags ? static_cast<Flag*>(o) : nullptr;
}

int FlagPlaceInPlay(Flag* flag, const Vec3& point) {
  if (!flag || flag->awake) return 0;
  flag->nextWaveTime = Now();
  const MapData* map = TerrainBoundMap();
  // The given height counts only when no map is bound; otherwise the flag stands on the terrain.
  const Vec3 p{point.x, (map ? TerrainHeight(map, point.x, point.z) : point.y) + s_bottomOffset, point.z};
  flag->SetPosition(p);
  flag->lastDry = p;
  Mat34* m = flag->GetMatrix();
  // Resetting the matrix to upright would also clear the position just set, so it is kept and put
  // back.
  const Vec3 keep = m->Translation();
  *m = kMat34Identity;
  m->SetTranslation(keep);
  flag->dropper = 0;
  flag->GroundCheck();
  ObjectEnterPlay(flag);
  flag->state = kFlagForcedSends;
  return 1;
}

Flag* FlagPlaceForTeam(const Vec3& point, int team) {
  for (int i = 0; i < g_flags.count; ++i)
    if (Flag* f = FlagOfTeam(i); f && f->Team() == team) {
      FlagPlaceInPlay(f, point);
      return f;
    }
  return nullptr;
}

void FlagTakeAboard(Flag* flag, Vehicle* carrier, const float* carryOffset, int carrierColour) {
  if (!flag) return;
  flag->carrier = carrier;
  // Only the pointer is kept, so the offset must outlive the ride. Null puts the flag at the
  // carrier's origin.
  flag->carryOffset = carryOffset;
  if (carrierColour >= 0) flag->carrierColour = std::uint8_t(std::min(carrierColour, int(kNoColour)));
  // The computer player answers a jeep that takes a flag.
  if (carrier && carrier->type == kObjectJeep) StrategyFlagTaken(carrier);
}

void FlagDrop(Flag* flag) {
  if (!flag || !flag->carrier) return;
  Mat34* m = flag->GetMatrix();
  // Only the heading survives the drop; the pitch and roll taken from the vehicle are removed so
  // that the flag stands upright.
  SetTurn(m, std::atan2((*m)[6], (*m)[8]));
  flag->dropLockEnd = Now() + g_worldSettings.obj_flag.droptime;
  // The handle must be taken before the carrier is cleared. TouchTest uses it to keep the same
  // vehicle from taking the flag straight back.
  flag->dropper = flag->carrier->handle;
  flag->carrier = nullptr;
  flag->GroundCheck();
  flag->state = kFlagForcedSends;
}

void FlagLooseMotion(Flag* flag, float seconds) {
  if (!flag) return;
  Vec3 p = flag->Position();
  const float ground = flag->groundLevel, bottom = s_bottomOffset;
  if (p.y <= ground) return;
  const float fall = -g_worldSettings.prefs.gravity;
  // The water surface lies at height 0, so a floating flag's origin is at bottom. With bottom 3,
  // ground 1 and a start at 10, the flag falls to 3 and floats there; with ground 6 it stops at 6.
  if (p.y > bottom) {
    ApproachValue(&p.y, std::max(ground, bottom), fall, seconds);
    flag->SetPosition(p);
    return;
  }
  ApproachValue(&p.y, bottom, fall, seconds);
  flag->SetPosition(p);
  // Drifts only where the water is deep enough for a PT boat's bow.
  if (!(ground < g_worldSettings.obj_ptboat.fronty + bottom)) return;
  const float dx = flag->lastDry.x - p.x, dz = flag->lastDry.z - p.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Stopping close to the target also keeps a length near zero out of the divisions below.
  if (!(length > 0.1f)) return;
  // The step never passes the target: a drift of 0.5 with 0.3 left moves 0.3.
  const float step = std::min(g_worldSettings.obj_flag.drift_speed * seconds, length);
  p.x += dx / length * step;
  p.z += dz / length * step;
  Mat34* m = flag->GetMatrix();
  MatrixFromDirection(m, Vec3{-dx / length, 0.0f, -dz / length});
  flag->SetPosition(p);
  // The new place may have higher ground, which ends the drift and, once dry, becomes lastDry.
  flag->GroundCheck();
}

void FlagCheckCapture(Flag* flag) {
  if (!flag || !flag->awake) return;
  const Vec3 p = flag->Position();
  // The flag's top must be below the box's top: an origin at 12 with a model reaching 9 higher
  // gives 21, too high for a box ending at 20. The flag has to be down in the bunker, not just
  // above it.
  const float top = p.y + ModelBoxOf(ModelHandle(flag->instance.parts[0].model & kModelHandleMask)).max.y;
  for (Participant* q = GameFirstParticipant(); q; q = GameNextParticipant(q)) {
    const float* box = q->bunkerBox;
    if (!q->teamRecord || p.x < box[0] || p.x > box[3] || p.z < box[2] || p.z > box[5] || !(top < box[4]))
      continue;
    // Every machine that sees the capture removes the flag, but only the owner's credits it, so it
    // counts once.
    if (flag->IsLocal()) {
      TeamAddPlayer(q->teamRecord, flag->Team(), q->colour, 1);
      if (q->player && q->player->IsHuman()) MusicCueFlagReturn();
    }
    flag->RemoveFromPlay();
    flag->nextSendTime = Now() + kFlagLeftPlayNoticeMs;
    if (Host()) FlagChooseHidingTower(flag->Team());
    return;
  }
}
