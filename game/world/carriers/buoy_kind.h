// The buoy complexes (the markers of the carriers' chains): the kind counts and lists
// them and marks each with state flag 0x01, without taking it as its own (the complex
// keeps no kind) and without putting it into the complex grid.
#pragma once

#include "game/world/complexes/complex_kinds.h"

inline constexpr std::uint8_t kComplexBuoyMarked = 0x01;

class BuoyKind : public ComplexKind {
 public:
  int KindId() const override { return kKindBuoy; }
  std::uint8_t KindCellFlags() const override { return 0x00; }
  // Flag 0x01, counted and listed; the complex's kind stays unset. Always accepted.
  Result KindAttach(Complex* complex) override;
  // Buoys never enter the grid.
  Result KindStart() override { return kResultOk; }
};
extern BuoyKind g_buoyKind;
