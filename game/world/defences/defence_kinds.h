// The complex kinds of the map's defences: turret emplacements ("detwsA1", and
// "dewldA1" which never raises a turret), SAM emplacements ("desbsA1") and gun towers
// ("demgtA1" four-sided, "demgnA1" six-sided). Each examines its complexes in turn,
// every target_time ms a complex, and binds an object of its pool to a complex that
// has an enemy in reach; a destroyed complex goes to the kind's second list and drops
// its object at the object's next tick.
#pragma once

#include <cstdint>

#include "game/world/complexes/complex_kinds.h"

class TurretKind : public ComplexKind {
 public:
  int KindId() const override { return kKindTurret; }
  std::uint8_t KindCellFlags() const override { return kCellComplex | kCellTurret; }
  bool KindRemovedWithoutOwner() const override { return true; }
  int ComplexScoreValue(const Complex*) const override;
  // The base reset; the manager's squared range and per-colour pauses start again.
  void KindReset() override;
  // The base attach; a "dewldA1" goes straight to the second list with state flag 0x02.
  Result KindAttach(Complex* complex) override;
  Result KindStart() override;
  void KindTick() override;
  // The walls beside it fall; then marked, scored and moved to the second list once.
  void ComplexDestroyed(Complex* complex, int code, int destroyerColour) override;
};

class SamKind : public ComplexKind {
 public:
  int KindId() const override { return kKindSam; }
  std::uint8_t KindCellFlags() const override { return kCellComplex | kCellSam; }
  bool KindRemovedWithoutOwner() const override { return true; }
  int ComplexScoreValue(const Complex*) const override;
  Result KindStart() override;
  void KindTick() override;
  void ComplexDestroyed(Complex* complex, int code, int destroyerColour) override;
};

class GunTowerKind : public ComplexKind {
 public:
  int KindId() const override { return kKindGunTower; }
  bool KindRemovedWithoutOwner() const override { return true; }
  int ComplexScoreValue(const Complex*) const override;
  Result KindStart() override;
  void KindTick() override;
  void ComplexDestroyed(Complex* complex, int code, int destroyerColour) override;
};

// State flag of a turret complex that never raises a turret ("dewldA1").
inline constexpr std::uint8_t kComplexNeverRaises = 0x02;
