// Objects the map places (complexes, buildings): their packed position and heading and
// the placement head that precedes their parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/model.h"

// A placed object's position in eight bytes: whole world units x and z, and a word
// whose bits 0-2 are the heading octant (octant k faces k * pi/4), bits 3-7 zero, and
// bits 8-31 the signed height in 1/256 units.
struct PackedPosition {
  std::int16_t x;
  std::int16_t z;
  std::uint32_t word;
};
static_assert(sizeof(PackedPosition) == 8);

// Map-object state flag bit (the state-flag byte of the complex record, see
// interface/complex_head.h): the object has a matrix of its own (ownPart).
inline constexpr std::uint8_t kMapObjectOwnPart = 0x08;

// The placement head of a map object's model instance. It begins with the fields of a
// ModelInstance head, so that the layout walkers take it as the instance; its parts are
// reached through the link (a layout's '>'). The model index selects the object's
// first entry of the map's model table (its buildings). Every map object is the head
// of a complex record (interface/complex_head.h), which carries further on the state
// flags and the pointer to the object's own matrix.
struct MapObject {
  ModelInstance* next;
  const char* layout;
  float radius;
  std::uint8_t colour;
  std::uint8_t team;
  std::uint8_t flags;
  std::uint8_t reserved;
  PackedPosition position;
  std::uint16_t modelIndex;
  std::uint16_t info;       // offset of the complex's info record in the map file's "CINF" chunk
  ModelPart* link;          // the part block a layout's '>' follows

  ModelInstance* instance() { return reinterpret_cast<ModelInstance*>(this); }
  const ModelInstance* instance() const { return reinterpret_cast<const ModelInstance*>(this); }
};

static_assert(offsetof(MapObject, layout) == offsetof(ModelInstance, layout));
static_assert(offsetof(MapObject, flags) == offsetof(ModelInstance, flags));
static_assert(offsetof(MapObject, position) == offsetof(ModelInstance, parts));
// A layout's '$' or '#c' steps four bytes from the model index; '>' then reads the
// pointer at the next pointer-aligned address: the link.
static_assert(offsetof(MapObject, link) ==
              (offsetof(MapObject, modelIndex) + 4 + alignof(void*) - 1) / alignof(void*) * alignof(void*));
