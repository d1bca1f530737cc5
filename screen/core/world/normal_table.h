// The unit-normal table: maps store the surface normal of every terrain vertex as a
// one-byte index into it, so the order of its entries is part of the map format and
// identical in every screen module. Entries 0..161 are the vertices of an icosahedron
// subdivided twice (unit vectors, six decimals held); 162..255 are zero vectors.
// Constant-initialised: ready before any export can run, never changed.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"

using MVVERTEX = Vec3;

// (The map format's name for the table's record carries no leading underscore here:
// C++ reserves such names.)
struct MVNORMALBYTE {
  static const MVVERTEX m_NormalTable[256];
  // Entries in use; consumers read only the first m_NormalTableCount.
  static const std::int32_t m_NormalTableCount;
};
