// The drawable records the game hands to the screen module: model handles, model
// parts and model instances.
#pragma once

#include <cstddef>
#include <cstdint>

// A render model reference: the model index in bits 0-15 and the part index in bits
// 16-23. In a ModelPart's model word bits 24-31 carry the part's translucency (0
// opaque, 255 invisible) or its scroll phase; 0 means "nothing drawn".
using ModelHandle = std::int32_t;

inline constexpr std::uint32_t kModelIndexMask = 0x0000FFFF;
inline constexpr std::uint32_t kModelPartMask = 0x00FF0000;
inline constexpr std::uint32_t kModelHandleMask = 0x00FFFFFF;
constexpr int ModelIndexOf(std::uint32_t word) { return int(word & kModelIndexMask); }
constexpr int ModelPartOf(std::uint32_t word) { return int((word & kModelPartMask) >> 16); }
constexpr int ModelAlphaOf(std::uint32_t word) { return int(word >> 24); }

// One part of a model instance: the model word, then a 3x3 rotation (rows right, up,
// forward) and the translation. Part 0's matrix is the world matrix; every further
// part's matrix is relative to the part it hangs from.
struct ModelPart {
  std::uint32_t model;
  float rot[9];
  float pos[3];
};
static_assert(sizeof(ModelPart) == 52);

// Instance flag bits read by the screen module.
enum ModelInstanceFlags : std::uint8_t {
  kInstanceMarked = 0x01,         // set and cleared by the layout walker at '^' and 'v'; colour by owner
  kInstanceSortEach = 0x02,       // sort each translucent triangle on its own
  kInstanceNoPartCull = 0x04,     // no per-part visibility test (scaled billboards)
  kInstanceKeepFarAxes = 0x08,    // keep the far detail's own orientation
  kInstanceFixedDetail = 0x10,    // fixed near-detail distance, no terrain occlusion test
  kInstanceDecalPass = 0x20,      // drawn in the early (decal) pass only
  kInstanceDecalPart3 = 0x40,     // part 3 of each model in the decal pass
  kInstanceForeground = 0x80,     // drawn in a last pass after the translucent triangles
};

// The drawable record of an object or complex: a link in a draw chain, the layout
// string that says how its parts hang together, its bounding radius, owner colour
// (0..15, 16 none), team and flags, then its parts. The parts follow the head
// directly; records with more than one part are declared with ModelInstanceOf<N>.
struct ModelInstance {
  ModelInstance* next;
  const char* layout;
  float radius;
  std::uint8_t colour;
  std::uint8_t team;
  std::uint8_t flags;
  std::uint8_t reserved;
  ModelPart parts[1];

  ModelPart* part(int i) { return parts + i; }
  const ModelPart* part(int i) const { return parts + i; }
};

// A model instance with room for N parts: the same head, with the parts in one
// array, so that part(i) of the ModelInstance view addresses parts[i] here.
template <int N>
struct ModelInstanceOf {
  static_assert(N >= 1);
  ModelInstance* next;
  const char* layout;
  float radius;
  std::uint8_t colour;
  std::uint8_t team;
  std::uint8_t flags;
  std::uint8_t reserved;
  ModelPart parts[N];

  ModelInstance* instance() { return reinterpret_cast<ModelInstance*>(this); }
  const ModelInstance* instance() const { return reinterpret_cast<const ModelInstance*>(this); }
};

static_assert(offsetof(ModelInstanceOf<3>, parts) == offsetof(ModelInstance, parts));
static_assert(offsetof(ModelInstanceOf<3>, flags) == offsetof(ModelInstance, flags));
