// Minimal complexes, complex kinds and the complex grid: what the engine's collision
// queries, segment casts and blasts read of a map complex, until the complexes are
// built with the world objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/math_types.h"
#include "common/result.h"
#include "interface/complex_head.h"
#include "interface/map_data.h"
#include "interface/map_object.h"

class GameObject;
struct Complex;

class ComplexKind {
 public:
  virtual ~ComplexKind() = default;
  // Subtracts damage from one building of a complex of this kind, charged to the
  // attacker colour (16 none); see ComplexBuildingDamage.
  virtual int BuildingDamage(Complex* complex, Building* building, int damage,
                             int attackerColour) = 0;
};

// A map complex: its placement head (the model instance the layout walkers read; its
// model index is the complex's first building), its world box, its info record, its
// kind and the game object attached to it (turret, SAM site, gun tower; or null).
// The head and the flag byte are laid out as the screen modules read them.
struct Complex {
  MapObject object;
  std::uint8_t flags;  // kComplexOffRadar; the level in the top two bits
  ModelBox box;
  const ComplexInfo* info;
  ComplexKind* kind;
  GameObject* attached;
};

static_assert(offsetof(Complex, object) == offsetof(ComplexHead, object));
static_assert(offsetof(Complex, flags) == offsetof(ComplexHead, flags));

// Damages a building of the complex through its kind; 0. Nothing happens for a
// complex without a kind.
int ComplexBuildingDamage(Complex* complex, Building* building, int damage, int attackerColour);

// The next complex of a query chain (linked through the instances' first word).
inline Complex* ComplexChainNext(const Complex* complex) {
  return reinterpret_cast<Complex*>(complex->object.next);
}

// The complex grid: which complexes stand near a point or a box. This minimal version
// keeps a plain list and answers every complex whose box, widened by the margin,
// reaches the point or box in x and z.
struct ComplexGrid {
  std::vector<Complex*> complexes;
  float margin = 64.0f;
};
extern ComplexGrid g_complexGrid;

// The complexes near the point, in front of the given chain; the chain's head.
Complex* ComplexGridQueryPoint(ComplexGrid* grid, Complex* chain, const Vec3& point);
// The complexes near the box (the whole map for null), in front of the given chain.
Complex* ComplexGridQueryBox(ComplexGrid* grid, Complex* chain, const ModelBox* box);

// Sets the grid up for the map being loaded (the minimal grid forgets its complexes;
// the map's complexes join it as they are created).
void ComplexGridInit(const MapData* map);
// Empties the grid (map unload).
void ComplexGridClear();

// Prepares one complex of the map being loaded, whose info, first building and
// placement the loader has set: layout and parts from its info, instance flags 0x02
// and 0x40, its height (a bunker's: the altitude of its cell's level; any other: the
// ground under it) plus the info's height, its radius (a zero info radius is computed
// here once and written back into the info), its world box. 0.
Result ComplexCreate(MapData* map, Complex* complex);
