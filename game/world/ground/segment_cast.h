// Segment casts, blasts and ground placement against the model parts of game objects
// and building complexes.
//
// - SegmentCast / SegmentCastAll: how far a munition gets along its path this frame and
//   what it hits first.
// - ApplyBlast / ApplyBlastEx: the damage of an explosion to every building and object
//   (vehicles, wrecks, men, carriers, mines) within its radius.
// - SweepObjects: the ground under a small object's footprint and the rotation that
//   lays it on the ground.
// Game thread only; blasts do not nest.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/model.h"

class GameObject;
struct Complex;

inline constexpr int kSegmentLevels = 8;

// The caller's record of one segment cast. The fields after `ignore` are the part
// walk's working storage.
struct SegmentQuery {
  float length;             // shortened to the distance of every hit
  GameObject* object;       // the object hit, else null
  Complex* complex;         // the complex hit, else null
  ModelPart* hitPart;       // the part whose box was hit
  std::int32_t hitPartNumber;  // its number in the part walk (0 the top part)
  Vec3 normal;              // unit outward normal of the face hit, world coordinates
  Vec3 midpoint;            // origin + direction * length / 2
  float halfLength;
  Vec3 boundsMin, boundsMax;  // box of the segment
  const Vec3* origin;       // the caller's storage
  const Vec3* direction;    // unit direction, the caller's storage
  std::int32_t partNumber;
  GameObject* ignore;       // the object that fired (never hit), or null
  Vec3 levelOrigin[kSegmentLevels];     // origin in the frame of each level's last part
  Vec3 levelDirection[kSegmentLevels];  // direction in the same frames
  std::int32_t level;       // deepest level whose frame is up to date
};

// Objects first (vehicles, wrecks, men, carriers, mines; the first object that
// shortens the segment is the answer), then, while some length is left and no object
// was hit or 1.0 or more remains, the complexes near the segment until one is hit.
// 1 when an object or a complex was hit.
int SegmentCast(SegmentQuery* query, GameObject* ignore, const Vec3& origin,
                const Vec3& direction, float length);

// Every complex near the segment first (each hit shortens it), then every vehicle,
// wreck, the men until an object is hit, every carrier and the mines until an object
// is hit: the nearest hit wins; an object hit clears the complex.
int SegmentCastAll(SegmentQuery* query, GameObject* ignore, const Vec3& origin,
                   const Vec3& direction, float length);

// The damage at distance d from a blast with inner radius a, outer radius b, inner
// damage D and edge damage E: 0 beyond b, D inside a, else falling linearly from D to E.
int BlastDamage(float d, float innerRadius, float outerRadius, int innerDamage, int edgeDamage);

// The working record of one blast walk.
struct BlastBuffer {
  float distance[32];
  std::uint8_t walkNumber[32];
  int count;
  int capacity;           // 32 for complexes, 1 for objects
  float radius;           // the outer radius
  Vec3 levelCentre[kSegmentLevels];
  int level;
  int walkCounter;
  const Vec3* centre;
};

// The object the next blasts leave out (set around a mortar shell's own blast), or null.
extern GameObject* g_blastExemptObject;

// Damages the buildings of the complexes and the objects within the outer radius,
// charging the damage to colour (16 none) through g_lastAttackerColour. 0.
int ApplyBlast(const Vec3& centre, float innerRadius, float outerRadius, int innerDamage,
               int edgeDamage, std::uint8_t colour);

// As ApplyBlast for a mine: the complexes, wrecks and men only when local is non-zero;
// the vehicles, carriers and mines whenever they answer IsLocal (the exempt object is
// not consulted for them). 0.
int ApplyBlastEx(const Vec3& centre, float innerRadius, float outerRadius, int innerDamage,
                 int edgeDamage, int local, std::uint8_t colour);

// The ground height under the position for an object with the given box; out gets the
// rotation that lays the box on the ground (identity on a building) and the position.
float SweepObjects(const Vec3& position, const ModelBox* box, float out[12]);
