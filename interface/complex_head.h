// The run-time record of a map complex, as the game builds it from the map file's
// "CPEX" records and as a screen module reads it: the placement head (the model
// instance with the owner colour and team bytes), the complex kind, the bound object,
// the world box and the state flags. The fields keep the order of the file record; the
// pointers are native, so the record is larger than its 84 bytes in the file.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/map_object.h"

class ComplexKind;
class GameObject;

struct Complex {
  MapObject object;          // link, layout, radius, colour, team, instance flags, position,
                             // first building, info offset, parts (the link word)
  ComplexKind* kind;         // set by the kind that accepted the complex
  GameObject* boundObject;   // its bunker, turret, SAM site, gun-tower burst or gate mover
  Complex* nextOfKind;       // link in the kind's lists
  std::int32_t timer;        // the kind's game-time mark (stations, turrets, SAM sites, gun towers)
  ModelBox box;              // world box of all parts
  std::uint8_t cellFlags;    // the kind's cell flags
  std::uint8_t flags;        // state flags (kComplexDestroyed, kMapObjectOwnPart, the kind's bits)
  std::uint16_t seen;        // one bit per team
  union {
    ModelPart* ownMatrix;    // rocks: the matrix record (with kMapObjectOwnPart)
    Complex* supplier;       // stations and gates: the complex that supplies this one
  };
  void* zone;                // stations: their trigger zone; gates: their gate record
};

// The screen module's name for the record it reads.
using ComplexHead = Complex;

// State flag bits. Destroyed complexes are also kept off the HUD radar; the top two
// bits hold a level 0..3 that the complex kind computes (the stations' subtype: fuel
// and ammunition stations show on the map screen at 2).
inline constexpr std::uint8_t kComplexDestroyed = 0x04;
inline constexpr std::uint8_t kComplexOffRadar = kComplexDestroyed;
inline constexpr std::uint8_t kComplexOwnMatrix = kMapObjectOwnPart;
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

inline const ComplexHead* ComplexHeadOf(const Complex* complex) { return complex; }

// The complex record of a map object (every map object heads one).
inline Complex* ComplexOfMapObject(MapObject* object) { return reinterpret_cast<Complex*>(object); }
inline const Complex* ComplexOfMapObject(const MapObject* object) {
  return reinterpret_cast<const Complex*>(object);
}
