// The buoy complexes' kind.
#include "game/world/carriers/buoy_kind.h"

#include "game/world/map/complex.h"

BuoyKind g_buoyKind;

Result BuoyKind::KindAttach(Complex* complex) {
  complex->flags |= kComplexBuoyMarked;
  complex->nextOfKind = nullptr;
  *tail = complex;
  // The tail now points at this buoy's link, so the list keeps the order of attachment.
  tail = &complex->nextOfKind;
  ++count;
  return kResultOk;
}
