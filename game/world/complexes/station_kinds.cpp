// The station kinds' common behaviour (subtypes, suppliers, pad zones, the cascade of
// destruction) and the fuel, ammunition and power kinds.
#include "game/world/complexes/station_kinds.h"

#include <cmath>
#include <string_view>

#include "common/ascii.h"
#include "common/bytes.h"
#include "common/terrain.h"
#include "common/math/vector_ops.h"
#include "game/core/console/console_output.h"
#include "game/core/data/db_schema.h"
#include "game/core/sound/sound_manager.h"
#include "game/net/player_roster.h"
#include "game/players/session/game_session.h"
#include "game/world/map/complex.h"
#include "game/world/map/map_load.h"
#include "game/world/complexes/gate_kind.h"
#include "game/world/objects/trigger_zones.h"
#include "interface/vehicle.h"

namespace {

// Offsets in the map's parameter block.
constexpr std::size_t kParamRadarRadius = 0x0A;
constexpr std::size_t kParamExtraMines = 0x0C;

// The radar cover radius the stations took from the map at game start (negative: none).
float s_coverRadius = -1.0f;

// A signed 16-bit word of the loaded map's parameter block, else the fallback.
int MapParam16(std::size_t offset, int fallback) {
  // The word is read as signed, so 0xFFFF gives -1. As a radar radius that counts as none, and
  // RadarCoverRadius falls back to the setting.
  return g_mapParams ? int(std::int16_t(LoadU16(g_mapParams + offset))) : fallback;
}

// The subtype of a name by a kind's table: row s holds the names of subtype s.
int SubtypeByName(const Complex* complex, const char* const (&rows)[3][2]) {
  const char* name = ComplexName(complex);
  // The row number is the subtype. Null entries only fill up rows with a single name, and -1 for
  // an unknown name makes KindStart fail.
  for (int s = 0; s < 3; ++s)
    for (const char* candidate : rows[s])
      if (candidate && EqualsIgnoringCase(name, candidate)) return s;
  return -1;
}

Vec3 PositionOf(const Complex* complex) {
  Vec3 p;
  MapObjectPosition(&complex->object, &p);
  return p;
}

float DistanceSq(const Vec3& a, const Vec3& b) {
  // Left squared, which is enough to find the nearest and saves the root.
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

void PlayAt(Sound* sound, const Complex* complex) {
  if (!sound) return;
  const Vec3 p = PositionOf(complex);
  const float at[3] = {p.x, p.y, p.z};
  g_soundManager.PlaySoundAtPoint(sound, at);
}

std::int32_t GameTime() { return std::int32_t(g_worldSettings.gameTimeMs); }

// The vehicle an object is, for objects of the vehicle types 13..18; else null.
Vehicle* AsVehicle(GameObject* object) {
  // The cast holds only while the vehicle types form one unbroken range from kObjectHeli to
  // kObjectAsv.
  if (!object || object->type < kObjectHeli || object->type > kObjectAsv) return nullptr;
  return static_cast<Vehicle*>(object);
}

// Sets building k of the complex to state D, shown and logical; nothing when the
// complex has no building k.
void ShowDestroyed(Complex* complex, int k) {
  if (Building* b = ComplexBuilding(complex, k)) {
    // State and model are changed together so that what the game reckons with and what is drawn
    // agree; the model bits outside the part mask are kept.
    b->state = 3;
    b->model = (b->model & ~kModelPartMask) | (3u << 16);
  }
}

int ZoneCallback(void* owner, void* context, std::uint8_t flags) {
  auto* complex = static_cast<Complex*>(owner);
  // The kind is looked up from the complex, so one callback serves all station kinds and the
  // virtual call picks the fuel or ammunition behaviour.
  StationKind* kind = complex ? StationKindOf(complex) : nullptr;
  return kind ? kind->StationZoneEnter(complex, static_cast<GameObject*>(context), flags) : 0;
}

using S = WorldFields_score;

}  // namespace

// ---- The station base ----------------------------------------------------------------

void StationKind::DropZone(Complex* complex) {
  // zoneCount is not lowered here, so the share of extra mines of the remaining pads does not grow
  // when one is lost.
  TriggerZoneRemove(StationZone(complex));
  complex->zone = nullptr;
}

void StationKind::KindClear() {
  // The zones have to go while the lists still exist, since KindReset empties both and the
  // complexes could no longer be reached through them.
  for (Complex* c = first; c; c = c->nextOfKind) DropZone(c);
  for (Complex* c = second; c; c = c->nextOfKind) DropZone(c);
  zoneCount = 0;
  nesting = 0;
  s_coverRadius = -1.0f;
  KindReset();
}

Result StationKind::KindStart() {
  // The radius is shared by all station kinds; each start stores the same map value.
  s_coverRadius = float(MapParam16(kParamRadarRadius, g_worldSettings.map.radar_radius));
  for (Complex* c = ComplexFirstOfKind(KindId()); c; c = ComplexNextOfKind(c)) {
    const int subtype = StationSubtype(c);
    if (subtype < 0) {
      ConsolePrintf("ERROR: Internal program error\n");
      return kResultFail;
    }
    // The subtype goes into the top two bits of the flags, 2 becoming 0x80, and the other flags
    // are kept. The second pass and the later scoring and pad code read it from there.
    c->flags = std::uint8_t((c->flags & ~kStationSubtypeMask) | (subtype << 6));
  }
  for (Complex* c = ComplexFirstOfKind(KindId()); c; c = ComplexNextOfKind(c)) {
    // Subtype 0 gets no supplier; the others get one a step higher in the chain.
    c->supplier = StationSupplier(c, StationStoredSubtype(c));
    ModelBox box;
    if (!StationZoneBox(c, &box)) continue;
    TriggerZone* zone = TriggerZoneAdd(c, box, ZoneCallback, kStationZoneRequired, 0, 0);
    if (!zone) return kResultOutOfMemory;
    // The ammunition kind counts in it the extra mines this pad has handed out.
    zone->counter = 0;
    c->zone = zone;
    // Counts only complexes that have a pad, which makes it the divisor for sharing out the extra
    // mines.
    ++zoneCount;
  }
  return ComplexKind::KindStart();
}

int StationKind::ComplexScoreValue(const Complex* complex) const {
  const int subtype = complex ? StationStoredSubtype(complex) : 0;
  // Two bits can also hold 3, which has no score key.
  return subtype < 3 ? g_worldSettings.score.*keys_[subtype] : 0;
}

int StationKind::StationZoneEnter(Complex*, GameObject*, std::uint8_t) { return 1; }

bool StationKind::StationZoneBox(Complex*, ModelBox*) const { return false; }

// Finds the nearest complex of this kind with the same colour and the next lower subtype: a
// subtype 2 station gets a subtype 1 depot. A gate passes 3 to get a subtype 2 power complex. Null
// when there is none; at equal distance the first one walked wins.
Complex* StationKind::StationSupplier(const Complex* complex, int subtype) const {
  if (!complex || subtype < 1) return nullptr;
  const Vec3 at = PositionOf(complex);
  Complex* best = nullptr;
  float bestDistance = 1.0e20f;
  for (Complex* c = ComplexFirstOfKind(KindId()); c; c = ComplexNextOfKind(c)) {
    // By the name: a gate asks the power kind before the power kind has started.
    if (c == complex || c->object.colour != complex->object.colour || StationSubtype(c) != subtype - 1) continue;
    const float d = DistanceSq(at, PositionOf(c));
    if (d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

void StationKind::ComplexDestroyed(Complex* complex, int, int destroyerColour) {
  // A complex already down is passed over, so neither a second hit nor the cascade can score it
  // twice.
  if (!complex || (complex->flags & kComplexDestroyed)) return;
  // The range test also protects the roster index, as 16 stands for no attacker.
  if (destroyerColour != complex->object.colour && destroyerColour >= 0 && destroyerColour < 16) {
    if (g_currentGame) g_currentGame->GameSessionAddTeamStat(destroyerColour, ComplexScoreValue(complex));
    // The colour's count of plants destroyed (the statistics' primary buildings).
    if (StationStoredSubtype(complex) == 0) ++g_playerRoster[destroyerColour].counters[1];
  }
  // Counts the depth of the cascade. A plant supplying two depots with two stations each makes
  // seven calls, each scoring its own complex, but only the outermost goes on to rearrange the
  // lists.
  ++nesting;
  // Set before the cascade; the list pass below and the gates' check of their supplier both rely
  // on it.
  complex->flags |= kComplexDestroyed;
  DropZone(complex);
  // The lists stay as they are until the outermost call: the walk may go on.
  for (Complex* c = ComplexFirstOfKind(KindId()); c; c = ComplexNextOfKind(c))
    if (c->supplier == complex && c->kind) c->kind->ComplexDestroyed(c, 2, destroyerColour);
  // Only the team is cleared. The colour stays, and the supplier search and the scoring go by
  // colour.
  complex->object.team = kNoColour;
  if (--nesting != 0) return;
  // One pass collects everything the cascade brought down. The next complex is read first because
  // the move rewrites the link.
  for (Complex *c = first, *next = nullptr; c; c = next) {
    next = c->nextOfKind;
    if (c->flags & kComplexDestroyed) MoveToSecondList(c);
  }
  // Runs once the whole cascade is marked, so gates whose power complex fell along with its
  // supplier are found too.
  if (KindId() == kKindPower)
    if (GateKind* gates = Gates()) gates->GateKindPowerLost();
}

ModelBox StationKind::PadWorldBox(Complex* complex, const float min[3], const float max[3]) {
  const Mat34& m = *MapObjectMatrix(&complex->object);
  // The four corners pair each x limit with each z limit, and both y limits occur, so the box is
  // exact for a placement turned about the y axis. A pad from -2 to 2 in x and -1 to 1 in z,
  // turned by 90 degrees, spans -1 to 1 in x and -2 to 2 in z.
  const Vec3 corners[4] = {{min[0], min[1], min[2]},
                           {max[0], max[1], max[2]},
                           {max[0], min[1], min[2]},
                           {min[0], max[1], max[2]}};
  ModelBox box;
  box.min = box.max = Vec3Transform(corners[0], m);
  for (int i = 1; i < 4; ++i) {
    const Vec3 p = Vec3Transform(corners[i], m);
    box.min = {std::fmin(box.min.x, p.x), std::fmin(box.min.y, p.y), std::fmin(box.min.z, p.z)};
    box.max = {std::fmax(box.max.x, p.x), std::fmax(box.max.y, p.y), std::fmax(box.max.z, p.z)};
  }
  return box;
}

StationKind* StationKindById(int id) {
  // The cast depends on the fuel, ammunition, power and radar ids standing next to each other in
  // the enum.
  return id >= kKindFuel && id <= kKindRadar ? static_cast<StationKind*>(ComplexKindById(id)) : nullptr;
}

StationKind* StationKindOf(const Complex* complex) {
  return complex && complex->kind ? StationKindById(complex->kind->KindId()) : nullptr;
}

float RadarCoverRadius() {
  // A radius of 0 from the map counts as a real value; only a negative one gives way to the
  // setting.
  return s_coverRadius >= 0.0f ? s_coverRadius : float(g_worldSettings.map.radar_radius);
}

float RadarCoverRadiusSq() {
  const float r = RadarCoverRadius();
  return r * r;
}

// ---- Fuel -------------------------------------------------------------------------------

namespace {
// The rows run down the supply chain: row 0 supplies row 1, and row 1 supplies row 2. In the fuel
// and ammunition tables row 2 holds the stations with pads.
const char* const kFuelNames[3][2] = {{"furefAC1", "pwoilA1"}, {"fudepAC2", nullptr}, {"fudckSC1", "fustaSC1"}};
const char* const kAmmoNames[3][2] = {{"amfacAC3", nullptr}, {"amdepAC2", nullptr}, {"amstaSC", nullptr}};
const char* const kPowerNames[3][2] = {{"pwpltAC2", nullptr}, {"pwstaA1", nullptr}, {"pwswbAC1", nullptr}};
}  // namespace

FuelKind::FuelKind() : StationKind(kKindFuel, &S::fuel_t, &S::fuel_s, &S::fuel_p) {}

Result FuelKind::KindAttach(Complex* complex) {
  // Building numbers count from 0, so this is the third building.
  if (EqualsIgnoringCase(ComplexName(complex), "fustaSC1")) ShowDestroyed(complex, 2);
  return StationKind::KindAttach(complex);
}

int FuelKind::StationSubtype(const Complex* complex) const { return SubtypeByName(complex, kFuelNames); }

bool FuelKind::StationZoneBox(Complex* complex, ModelBox* box) const {
  if (StationStoredSubtype(complex) != 2) return false;
  const char* name = ComplexName(complex);
  // The third letter tells "fudckSC1" from "fustaSC1". "fudepAC2" has a d there too, but as
  // subtype 1 it has already been turned away.
  const bool dock = std::string_view(name).size() >= 3 && (name[2] == 'd' || name[2] == 'D');
  const auto& fuel = g_worldSettings.fuel;
  *box = dock ? PadWorldBox(complex, fuel.pad_d_min, fuel.pad_d_max) : PadWorldBox(complex, fuel.pad_s_min, fuel.pad_s_max);
  return true;
}

int FuelKind::StationZoneEnter(Complex* complex, GameObject* object, std::uint8_t) {
  Vehicle* vehicle = AsVehicle(object);
  if (!vehicle) return 1;
  // Fuel flows on every call, in proportion to the step: an amount of 50 with a step of 0.02 s
  // gives 1. The timer below only spaces out the sound.
  const int wasNotFull = vehicle->AddFuel(g_worldSettings.stepSeconds * g_worldSettings.fuel.amount);
  if (wasNotFull && GameTime() >= complex->timer) {
    complex->timer = GameTime() + g_worldSettings.fuel.ding_time;
    PlayAt(g_worldSettings.sfx.ding, complex);
  }
  return 1;
}

// ---- Ammunition ---------------------------------------------------------------------------

AmmoKind::AmmoKind() : StationKind(kKindAmmo, &S::ammo_t, &S::ammo_s, &S::ammo_p) {}

Result AmmoKind::KindAttach(Complex* complex) {
  if (EqualsIgnoringCase(ComplexName(complex), "amstaSC")) ShowDestroyed(complex, 7);
  return StationKind::KindAttach(complex);
}

int AmmoKind::StationSubtype(const Complex* complex) const { return SubtypeByName(complex, kAmmoNames); }

bool AmmoKind::StationZoneBox(Complex* complex, ModelBox* box) const {
  if (StationStoredSubtype(complex) != 2) return false;
  *box = PadWorldBox(complex, g_worldSettings.ammo.pad_min, g_worldSettings.ammo.pad_max);
  return true;
}

int AmmoKind::StationZoneEnter(Complex* complex, GameObject* object, std::uint8_t) {
  Vehicle* vehicle = AsVehicle(object);
  // Unlike with fuel, the timer holds back the supply itself, and it belongs to the complex, so
  // vehicles sharing a pad also share its pace.
  if (!vehicle || GameTime() < complex->timer) return 1;
  const int boxTime = g_worldSettings.ammo.box_time;
  // The box time is in milliseconds and is passed on in seconds, 500 as 0.5.
  bool given = vehicle->Rearm(float(boxTime) / 1000.0f, 0) != 0;
  if (!given) {
    // Nothing else to give: the pad's share of the map's extra mines.
    TriggerZone* zone = StationZone(complex);
    // Whole-number division: 10 extra mines over 3 pads give 3 each, and the odd one is not handed
    // out. The test avoids dividing by zero.
    const int share = zoneCount ? MapParam16(kParamExtraMines, g_worldSettings.map.extra_mines) / int(zoneCount) : 0;
    // The counter is a byte: it stops at 255 whatever the share.
    if (zone && int(zone->counter) < share && zone->counter < 255 && vehicle->Rearm(0.0f, 1)) {
      ++zone->counter;
      given = true;
    }
  }
  if (given) {
    // Only a successful delivery starts the wait; after a refusal the next call tries again at
    // once.
    complex->timer = GameTime() + boxTime;
    PlayAt(g_worldSettings.sfx.ding, complex);
  }
  return 1;
}

// ---- Power ----------------------------------------------------------------------------------

PowerKind::PowerKind() : StationKind(kKindPower, &S::power_t, &S::power_s, &S::power_p) {}

int PowerKind::StationSubtype(const Complex* complex) const { return SubtypeByName(complex, kPowerNames); }
