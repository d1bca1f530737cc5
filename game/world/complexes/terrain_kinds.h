// The complex kinds whose behaviour is geometric: bridges fitted between their end
// tiles that bring each other down, walls that fall over beside a destroyed turret or
// gate, rocks that lean with the ground, and nature that a detail setting thins.
#pragma once

#include <cstdint>

#include "game/world/complexes/complex_kinds.h"
#include "game/world/map/map_load.h"
#include "interface/game_object.h"

class BridgeKind : public ComplexKind {
 public:
  int KindId() const override { return kKindBridge; }
  std::uint8_t KindCellFlags() const override { return kCellComplex | kCellBunkerOrBridge; }
  // Snaps every piece to its cell's centre, turns it along x or z, finds its two end
  // tiles ("RB", else "Road") and raises it to the lower end: 0, or 0x80004005 for a
  // piece without an end tile.
  Result KindStart() override;
  // Marks and scores the complex once, then brings down every bridge piece whose box
  // touches its box grown by 2.
  void ComplexDestroyed(Complex* complex, int code, int destroyerColour) override;
  int ComplexScoreValue(const Complex*) const override;
};

class WallKind : public ComplexKind {
 public:
  int KindId() const override { return kKindWall; }
  Result KindAttach(Complex* complex) override;
  bool KindRemovedWithoutOwner() const override { return true; }
  int ComplexScoreValue(const Complex*) const override;
  // A wall that is not falling is brought down as its first destruction says only
  // for this hit: damage number 1.
  int ComplexBuildingDamage(Complex* complex, int building, int damage, int attackerColour) override;

  std::uint32_t falling = 0;  // 1 while WallsFallNear runs
};

class RockKind : public ComplexKind {
 public:
  int KindId() const override { return kKindRocks; }
  // Leans the rock with the ground under it (its own matrix record).
  Result KindAttach(Complex* complex) override;
  // Frees the matrix records.
  void KindClear() override;
  int ComplexBuildingDamage(Complex* complex, int building, int damage, int attackerColour) override;
  // Whether the rock blocks every vehicle (a "drroc" rock), not only jeeps.
  virtual bool RockBlocksAll(const Complex* complex) const;
};

class NatureKind : public ComplexKind {
 public:
  int KindId() const override { return kKindNature; }
  Result KindAttach(Complex* complex) override;
  int ComplexBuildingDamage(Complex* complex, int building, int damage, int attackerColour) override;
};

// State flag of a wall complex: it has fallen.
inline constexpr std::uint8_t kWallFallen = 0x40;

// Knocks over the walls whose boxes overlap the box (a destroyed turret or gate
// complex's), away from it.
void WallsFallNear(const ModelBox& box);

// Takes each nature complex out of the complex grid with `percent` chance (0..100)
// and puts the others (back) in; answers how many were taken out. The game start and
// the "detail" command pass 100 minus the object detail, so that detail percent of the
// nature stays.
int NatureThin(int percent);
// When set, NatureThin hands its argument to this hook instead (tests observe the
// calls through it).
extern int (*g_natureThinHook)(int percent);

// Walks the map's cells from the point's cell by (stepX, stepZ) until a cell whose
// tile has the name (any case): that cell, with its centre in *outX, *outZ; null when
// the walk leaves the map first.
const MapCell* FindTileAlong(const MapData* map, const Vec3& point, const char* tileName, int stepX, int stepZ,
                             float* outX, float* outZ);

// The built-in effect strings of the bridge bases' two buildings, given to the maps'
// "brbasA1".."brbasA3" complexes when a map is loaded; *rows their number.
const BuildingEffectRow* BridgeBaseEffects(int* rows);
