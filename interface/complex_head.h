// What a screen module reads of a map complex, which it otherwise knows only as an
// opaque record: the complex begins with its placement head (the model instance with
// the owner colour and team bytes), followed by its flag byte.
#pragma once

#include <cstdint>

#include "interface/map_object.h"

struct Complex;

struct ComplexHead {
  MapObject object;
  std::uint8_t flags;
};

// Flag bits: kept off the HUD radar; the top two bits hold a level 0..3 that the
// complex kind computes (fuel and ammunition stations show on the map screen at 2).
inline constexpr std::uint8_t kComplexOffRadar = 0x04;
inline int ComplexLevel(std::uint8_t flags) { return flags >> 6; }

// Complex kinds the screen module asks for.
enum ComplexKindNumber : int {
  kComplexBunker = 4,
  kComplexSam = 8,
  kComplexFlagTower = 9,
  kComplexBridge = 10,
  kComplexFuel = 13,
  kComplexAmmo = 14,
};

inline const ComplexHead* ComplexHeadOf(const Complex* complex) {
  return reinterpret_cast<const ComplexHead*>(complex);
}
