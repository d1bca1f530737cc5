// The complex kinds: the behaviour classes of the map's complexes, chosen by the
// complex name. Each kind is one static object; it keeps its complexes in two lists
// (as they came from the map, and those it is finished with), prepares them at game
// start, runs per tick, answers their cell flags and score, and decides what damage
// and destruction do to them. The registry runs every kind in one fixed order.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/result.h"
#include "interface/complex_head.h"

// Kind ids; the id table holds the kind registered under each.
enum ComplexKindId : int {
  kKindDefault = 1,
  kKindNature = 2,
  kKindRocks = 3,
  kKindBunker = 4,
  kKindBuoy = 5,
  kKindTurret = 6,
  kKindWall = 7,
  kKindSam = 8,
  kKindFlagTower = 9,
  kKindBridge = 10,
  kKindGate = 11,
  kKindGunTower = 12,
  kKindFuel = 13,
  kKindAmmo = 14,
  kKindPower = 15,
  kKindRadar = 16,
  kKindIdCount = 17,
};
inline constexpr int kComplexKindBunker = kKindBunker;
inline constexpr int kComplexKindRadar = kKindRadar;

// Cell flags the kinds OR into the map's cell-flag grid.
inline constexpr std::uint8_t kCellComplex = 0x01;
inline constexpr std::uint8_t kCellBunkerOrBridge = 0x02;
inline constexpr std::uint8_t kCellTurret = 0x04;
inline constexpr std::uint8_t kCellSam = 0x08;
inline constexpr std::uint8_t kCellGate = 0x10;

class ComplexKind {
 public:
  ComplexKind();
  virtual ~ComplexKind();
  ComplexKind(const ComplexKind&) = delete;
  ComplexKind& operator=(const ComplexKind&) = delete;

  virtual int KindId() const { return kKindDefault; }
  // Empties both lists and registers the kind in the id table under its id.
  virtual void KindReset();
  // Appends the complex to the first list and sets its kind: 0, or a failure that
  // stops the map load.
  virtual Result KindAttach(Complex* complex);
  // Once per game tick.
  virtual void KindTick() {}
  // At map unload.
  virtual void KindClear() { KindReset(); }
  virtual std::uint8_t KindCellFlags() const { return kCellComplex; }
  // At game start: every complex of both lists into the complex grid with bounds.
  virtual Result KindStart();
  // The complex fell (code: the number its effect string gives): marks it destroyed
  // once and scores its destroyer when that is another colour than the owner.
  virtual void ComplexDestroyed(Complex* complex, int code, int destroyerColour);
  // Whether the game tears the kind's complexes down when nobody joined their colour.
  virtual bool KindRemovedWithoutOwner() const { return false; }
  // Points for destroying the complex.
  virtual int ComplexScoreValue(const Complex*) const { return 0; }
  virtual Complex* ComplexKindFirst() const { return first; }
  virtual Complex* ComplexNext(const Complex* complex) const { return complex ? complex->nextOfKind : nullptr; }
  // Damage to building number `building` (0-based) of the complex, charged to the
  // attacker colour (16 none): the hit points fall, and a building brought down starts
  // its effect string. 0.
  virtual int ComplexBuildingDamage(Complex* complex, int building, int damage, int attackerColour);

  // Moves a complex of the first list to the head of the second.
  void MoveToSecondList(Complex* complex);
  // Unlinks a complex from the first list (its link is left as it was): false when it
  // is not in it.
  bool TakeFromFirstList(Complex* complex);
  // True when the complex is the last of the first list.
  bool IsLastOfFirstList(const Complex* complex) const { return complex && tail == &complex->nextOfKind; }

  ListNode registryLink;
  std::int32_t count = 0;        // complexes attached
  Complex* first = nullptr;      // the first list, as the map gave them
  Complex** tail = &first;       // the link that ends the first list
  Complex* second = nullptr;     // the second list, pushed at its head

 protected:
  // The hit itself; `remoteTest` leaves out hits while a vehicle simulated elsewhere
  // is replayed, `report` tells the network game about the building.
  int DamageBuilding(Complex* complex, int building, int damage, int attackerColour, bool remoteTest,
                     bool report);
};

// The kind registered under the id (1..16), else null.
ComplexKind* ComplexKindById(int id);
// The kind of a complex name (any case): the first row of the name table that holds
// it, else the default kind.
ComplexKind* ComplexKindForName(const char* name);

// At the start of every map load: rebuilds the terrain heading matrices, links the 16
// kinds into the registry in their order and resets each.
void ComplexKindsRegister();
// KindClear on every kind (map unload; games without complexes).
void ComplexKindsReset();
// KindStart on every kind, in registry order: 0, or the first kind's failure.
Result ComplexKindsStart();
// KindTick on every kind, once per game tick.
void ComplexKindsTick();

// Building damage through the complex's kind (nothing for a complex without one);
// building is the 0-based number within the complex. 0.
int ComplexBuildingDamage(Complex* complex, int building, int damage, int attackerColour);
