#include "game/world/complex.h"

ComplexGrid g_complexGrid;

int ComplexBuildingDamage(Complex* complex, Building* building, int damage, int attackerColour) {
  if (complex && complex->kind && building) {
    complex->kind->BuildingDamage(complex, building, damage, attackerColour);
  }
  return 0;
}

namespace {

Complex* Chain(ComplexGrid* grid, Complex* chain, float minX, float minZ, float maxX, float maxZ) {
  if (!grid) return chain;
  // Put the found complexes in front of the chain, keeping their registered order.
  Complex* head = chain;
  for (auto it = grid->complexes.rbegin(); it != grid->complexes.rend(); ++it) {
    Complex* c = *it;
    const float m = grid->margin;
    if (c->box.min.x - m <= maxX && c->box.max.x + m >= minX && c->box.min.z - m <= maxZ &&
        c->box.max.z + m >= minZ) {
      c->object.next = reinterpret_cast<ModelInstance*>(head);
      head = c;
    }
  }
  return head;
}

}  // namespace

Complex* ComplexGridQueryPoint(ComplexGrid* grid, Complex* chain, const Vec3& point) {
  return Chain(grid, chain, point.x, point.z, point.x, point.z);
}

Complex* ComplexGridQueryBox(ComplexGrid* grid, Complex* chain, const ModelBox* box) {
  if (!box) return Chain(grid, chain, -kFloatMax, -kFloatMax, kFloatMax, kFloatMax);
  return Chain(grid, chain, box->min.x, box->min.z, box->max.x, box->max.z);
}
