// The flag towers (complex kind 9): the kind's first list holds the towers still
// standing (the intact list), its second the fallen ones (the destroyed list). Per team
// number it keeps the tower that hides the team's flag. A team's flag is hidden only
// once the share of its towers still standing, in whole percent, is at most the map's
// flag percent; when the hiding tower falls the flag comes out there.
#pragma once

#include "game/world/complexes/complex_kinds.h"

class FlagTowerKind : public ComplexKind {
 public:
  int KindId() const override { return kKindFlagTower; }
  std::uint8_t KindCellFlags() const override { return kCellComplex; }
  bool KindRemovedWithoutOwner() const override { return true; }
  int ComplexScoreValue(const Complex* complex) const override;
  // Forgets every hiding tower, then the base reset.
  void KindReset() override;
  // Scores the destroyer, lets the host choose or expose the flag of the tower's team,
  // and moves the tower to the head of the destroyed list.
  void ComplexDestroyed(Complex* complex, int code, int destroyerColour) override;

  // The team's towers in the intact list / in the destroyed list.
  int CountIntact(int team) const;
  int CountDestroyed(int team) const;
  // The n-th (from 0) of the team's towers, intact list first; null when fewer.
  Complex* Pick(int team, int n) const;
  // Chooses the team's hiding tower (no host check); a chosen tower that already fell
  // puts the flag on the field there at once.
  void ChooseHidingTower(int team);

  Complex* hidingTower[16] = {};

 private:
  // hidingTower[team] = a random tower when `standing` of `total` is within the flag
  // percent.
  void ChooseAmong(int team, int standing, int intact, int total);
};

extern FlagTowerKind g_flagTowerKind;

// The team's hiding tower is chosen (by the host, or in a game without network):
// when a participant joins the team, and after a capture or return of its flag.
void FlagChooseHidingTower(int team);
// The number of the team's towers still standing / the n-th tower (intact first).
int FlagTowerCountIntact(int team);
struct Complex;
Complex* FlagTowerPick(int team, int n);
