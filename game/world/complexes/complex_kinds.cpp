/*
 * Assigns each complex name a kind and gives the kinds their shared behaviour: lists of their
 * complexes, entry into the grid, building damage and scoring. ComplexKindsRegister must run
 * first, because it empties the lists that KindAttach then fills; ComplexKindsStart afterwards
 * puts the listed complexes into the grid. Damage runs from the free ComplexBuildingDamage through
 * the complex's kind to DamageBuilding, which lowers the hit points or starts a destruction
 * effect.
 */
#include "game/world/complexes/complex_kinds.h"

#include "common/ascii.h"
#include "common/math/random.h"
#include "common/terrain.h"
#include "game/core/data/db_schema.h"
#include "game/net/net_session.h"
#include "game/players/session/game_session.h"
#include "game/vehicles/vehicle_services.h"
#include "game/world/bases/flag_tower.h"
#include "game/world/carriers/buoy_kind.h"
#include "game/world/complexes/terrain_kinds.h"
#include "game/world/defences/defence_kinds.h"
#include "game/world/effects/strings/effect_strings.h"
#include "game/world/map/complex.h"
#include "game/world/complexes/gate_kind.h"
#include "game/world/complexes/station_kinds.h"

namespace {

// The registry and the id table come before the kinds, so that they outlive them.
ListHead s_registry;
// Filled by KindReset, so a lookup by id finds nothing before the first registration.
ComplexKind* s_byId[kKindIdCount] = {};

}  // namespace

// ---- The base kind ----------------------------------------------------------------

ComplexKind::ComplexKind() { registryLink.owner = this; }

ComplexKind::~ComplexKind() {
  ListNodeUnlink(&registryLink);
  for (ComplexKind*& k : s_byId)
    if (k == this) k = nullptr;
}

// Drops the lists without touching the complexes in them. The tail must point back at first, so
// that the next attached complex becomes the head.
void ComplexKind::KindReset() {
  count = 0;
  first = nullptr;
  tail = &first;
  second = nullptr;
  const int id = KindId();
  if (id >= 1 && id < kKindIdCount) s_byId[id] = this;
}

// The tail holds the address of the link that ends the first list, so appending needs no walk and
// no special case for an empty list. The complex must not be in a list already, since its link is
// cleared, and it must not move in memory afterwards.
Result ComplexKind::KindAttach(Complex* complex) {
  complex->nextOfKind = nullptr;
  *tail = complex;
  tail = &complex->nextOfKind;
  ++count;
  complex->kind = this;
  return kResultOk;
}

Result ComplexKind::KindStart() {
  for (Complex* c = first; c; c = c->nextOfKind) ComplexGridInsertBounded(c);
  for (Complex* c = second; c; c = c->nextOfKind) ComplexGridInsertBounded(c);
  return kResultOk;
}

// The flag lets a complex score once, however often this is called. Destroying a complex of one's
// own colour sets the flag but scores nothing.
void ComplexKind::ComplexDestroyed(Complex* complex, int, int destroyerColour) {
  if (!complex || (complex->flags & kComplexDestroyed)) return;
  complex->flags |= kComplexDestroyed;
  // Colour 16 is nobody: only a player colour is scored.
  if (destroyerColour != complex->object.colour && destroyerColour >= 0 && destroyerColour < 16 && g_currentGame)
    g_currentGame->GameSessionAddTeamStat(destroyerColour, ComplexScoreValue(complex));
}

int ComplexKind::ComplexBuildingDamage(Complex* complex, int building, int damage, int attackerColour) {
  return DamageBuilding(complex, building, damage, attackerColour, true, true);
}

// With remoteTest, the call does nothing while remote state is being applied. With report, the
// result is queued for the other machines in a network game. The return value is 0 in every case
// and tells nothing about the outcome.
int ComplexKind::DamageBuilding(Complex* complex, int building, int damage, int attackerColour, bool remoteTest,
                                bool report) {
  Building* b = ComplexBuilding(complex, building);
  if (!b || (remoteTest && g_applyingRemoteState) || b->hitPoints == 0) return 0;
  // Negative damage counts as zero, so it can't raise the hit points or wrap the byte they are
  // stored in.
  if (damage < 0) damage = 0;
  const bool network = report && g_netGame != nullptr;
  // Only damage below the hit points leaves the building standing: with 30 points, a hit of 29
  // leaves 1 and a hit of 30 destroys. The queued -1 means that no destruction was chosen.
  if (damage < b->hitPoints) {
    b->hitPoints = std::uint8_t(b->hitPoints - damage);
    if (network) NetQueueBuildingChange(complex, building, -1);
    return 0;
  }
  int number;
  switch (b->state) {
    case 0: {
      const BuildingInfo* info = BuildingInfoOf(b);
      number = info ? info->firstDestruction : 0;
      // A firstDestruction of 5 picks 0 or 1 at random. The draw comes before the test for heavy
      // damage, so a random number is used up even when 2 then replaces it.
      if (number == 5) number = Random() % 2;
      // Damage beyond the hit points must exceed damagedHitPoints to skip to number 2. With 40 hit
      // points and damagedHitPoints 50, a hit of 90 leaves an excess of 50 and keeps the first
      // number, while 91 gives 2.
      if (info && damage - int(b->hitPoints) > int(info->damagedHitPoints)) number = 2;
      break;
    }
    case 1:
      number = 3;
      break;
    case 2:
      number = 4;
      break;
    // In any other state the hit points are cleared with no effect and no network message.
    default:
      b->hitPoints = 0;
      return 0;
  }
  // Cleared before the effect starts, so a further hit on this building stops at the zero test
  // while the points stay at 0, instead of choosing a second destruction.
  b->hitPoints = 0;
  if (network) NetQueueBuildingChange(complex, building, number);
  BuildingEffectStart(complex, building, number, attackerColour, nullptr);
  return 0;
}

// Walks by the address of each link, so the head and later entries are unlinked the same way.
// Returns false for a complex not in the first list, including one already moved to the second.
// The count is left as it was.
bool ComplexKind::TakeFromFirstList(Complex* complex) {
  Complex** link = &first;
  Complex* prev = nullptr;
  while (*link && *link != complex) {
    prev = *link;
    link = &(*link)->nextOfKind;
  }
  if (!*link) return false;
  *link = complex->nextOfKind;
  // Removing the last entry must pull the tail back: from A, B, C, taking C moves it to B's link,
  // and taking a lone A moves it to first. Otherwise the next attached complex would hang on the
  // removed one and be lost from the list.
  if (tail == &complex->nextOfKind) tail = prev ? &prev->nextOfKind : &first;
  return true;
}

// Pushes to the front, so the second list runs from the latest move to the earliest.
void ComplexKind::MoveToSecondList(Complex* complex) {
  if (!TakeFromFirstList(complex)) return;
  complex->nextOfKind = second;
  second = complex;
}

int ComplexBuildingDamage(Complex* complex, int building, int damage, int attackerColour) {
  if (complex && complex->kind) complex->kind->ComplexBuildingDamage(complex, building, damage, attackerColour);
  return 0;
}

// ---- The kinds that later work gives their own behaviour ---------------------------

namespace {

using ScoreKey = std::uint8_t WorldFields_score::*;

// A kind that behaves as the base kind under its id, with its cell flags, score key
// and answer for colours nobody joined.
class PlainKind : public ComplexKind {
 public:
  PlainKind(int id, std::uint8_t cellFlags, bool removed, ScoreKey score)
      : id_(id), cellFlags_(cellFlags), removed_(removed), score_(score) {}
  int KindId() const override { return id_; }
  std::uint8_t KindCellFlags() const override { return cellFlags_; }
  bool KindRemovedWithoutOwner() const override { return removed_; }
  // A null key scores 0, as for the bunkers. Otherwise the value is read from the world settings
  // at each call.
  int ComplexScoreValue(const Complex*) const override { return score_ ? g_worldSettings.score.*score_ : 0; }

 private:
  int id_;
  std::uint8_t cellFlags_;
  bool removed_;
  ScoreKey score_;
};

using S = WorldFields_score;

ComplexKind s_default;
NatureKind s_nature;
RockKind s_rocks;
PlainKind s_bunker(kKindBunker, kCellComplex | kCellBunkerOrBridge, false, nullptr);
TurretKind s_turret;
WallKind s_wall;
SamKind s_sam;

}  // namespace

// The flag towers keep each team's hiding tower (game/world/bases/flag_tower.h).
FlagTowerKind g_flagTowerKind;

namespace {

BridgeKind s_bridge;
GunTowerKind s_gunTower;
GateKind s_gate;
FuelKind s_fuel;
AmmoKind s_ammo;
PowerKind s_power;
RadarKind s_radar;

// The registry order.
ComplexKind* const kRegistryOrder[] = {&s_default, &s_nature, &s_rocks,     &s_bunker, &g_buoyKind, &s_turret,
                                       &s_wall,    &s_sam,    &g_flagTowerKind, &s_bridge, &s_gunTower, &s_gate,
                                       &s_fuel,    &s_ammo,   &s_power,     &s_radar};

// The name table, searched in order; any other name takes the default kind.
struct NameRow {
  const char* name;
  ComplexKind* kind;
};
const NameRow kNameTable[] = {
    {"buxtlC1", &s_bunker},   {"buxtlC1psx", &s_bunker}, {"detwsA1", &s_turret},  {"dewldA1", &s_turret},
    {"desbsA1", &s_sam},      {"deftwA1", &g_flagTowerKind}, {"brbasA1", &s_bridge},  {"brbasA2", &s_bridge},
    {"brbasA3", &s_bridge},   {"brtopA1", &s_bridge},    {"mibuyA1", &g_buoyKind}, {"mibuyA2", &g_buoyKind},
    {"dewlsA1", &s_wall},     {"dewlaA1", &s_wall},      {"demgnA1", &s_gunTower}, {"demgtA1", &s_gunTower},
    {"fudckSC1", &s_fuel},    {"fustaSC1", &s_fuel},     {"fudepAC2", &s_fuel},   {"furefAC1", &s_fuel},
    {"amstaSC", &s_ammo},     {"amdepAC2", &s_ammo},     {"amfacAC3", &s_ammo},   {"pwswbAC1", &s_power},
    {"pwstaA1", &s_power},    {"pwpltAC2", &s_power},    {"rarapSC1", &s_radar},  {"rarshAC1", &s_radar},
    {"rarbcA1", &s_radar},    {"degatA1", &s_gate},      {"nacacA1", &s_nature},  {"nacacA2", &s_nature},
    {"nactrA1", &s_nature},   {"napinA1", &s_nature},    {"napinA2", &s_nature},  {"naplmA1", &s_nature},
    {"naplmA2", &s_nature},   {"narokA1", &s_rocks},     {"narokA2", &s_rocks},   {"narokA3", &s_rocks},
    {"drrocA1", &s_rocks},    {"drrocA2", &s_rocks},     {"drwalA1", &s_rocks},   {"nashbA1", &s_nature},
    {"nashbA2", &s_nature},   {"nashbA3", &s_nature},    {"natreA1", &s_nature},  {"natreA2", &s_nature},
    {"natreA3", &s_nature},
};
// Stops the build when a row is added or lost without changing this count; a lost name would
// silently take the default kind.
static_assert(sizeof kNameTable / sizeof kNameTable[0] == 49);

}  // namespace

// ---- Registry -----------------------------------------------------------------------

ComplexKind* ComplexKindById(int id) { return id >= 1 && id < kKindIdCount ? s_byId[id] : nullptr; }

// Letter case is ignored and a null name also takes the default kind, so the result is never null.
ComplexKind* ComplexKindForName(const char* name) {
  if (name)
    for (const NameRow& row : kNameTable)
      if (EqualsIgnoringCase(name, row.name)) return row.kind;
  return &s_default;
}

// Each link is taken out before it is added again, so registering for a further map doesn't put a
// kind in the list twice.
void ComplexKindsRegister() {
  TerrainBuildHeadingMatrices();
  for (ComplexKind* k : kRegistryOrder) ListNodeUnlink(&k->registryLink);
  for (ComplexKind* k : kRegistryOrder) s_registry.AddTail(&k->registryLink);
  for (ListNode* n = s_registry.first(); n->next; n = n->next) n->Owner<ComplexKind>()->KindReset();
}

void ComplexKindsReset() {
  for (ListNode* n = s_registry.first(); n->next; n = n->next) n->Owner<ComplexKind>()->KindClear();
}

// The first failure ends the start. If a bridge piece lacks an end tile, the kinds after the
// bridges, from gun towers to radar, are not started, while those before them already are.
Result ComplexKindsStart() {
  for (ListNode* n = s_registry.first(); n->next; n = n->next)
    if (const Result r = n->Owner<ComplexKind>()->KindStart(); r != kResultOk) return r;
  return kResultOk;
}

// Kinds tick in the registry order, the default kind first and radar last.
void ComplexKindsTick() {
  for (ListNode* n = s_registry.first(); n->next; n = n->next) n->Owner<ComplexKind>()->KindTick();
}

