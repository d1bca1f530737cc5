// Ground and surface queries: how high the support under a point or a body is, which
// building part or carrier hull box a body touches, and which way a body is pushed out
// of what it touches.
//
// A body is a world matrix (rows right, up, forward; translation in elements 9-11)
// with a ModelBox in its own frame. The world is the bound map's terrain, the complexes
// of the complex grid with their parts' model boxes, the carrier hull table and other
// game objects' model parts. The complex parts are walked with their combined world
// matrices; parts with model handle 0 are skipped, and the complex queries also skip
// model part indices of 3 and more. Game thread only; no state survives a call.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/map_data.h"
#include "interface/model.h"

class GameObject;
struct Complex;

// What a query found.
enum GroundKind : std::uint32_t {
  kGroundTerrain = 0,       // terrain only, or nothing hit
  kGroundComplex = 1,       // a part of a complex
  kGroundHull = 2,          // a box of a carrier's hull
  kGroundObjectPart = 3,    // a model part box of another object
  kGroundRunOver = 4,       // written by the vehicles: a building they drove through
  kGroundBridgeLast = 6,    // the last box of a bridge part's box list (resting on it)
  kGroundBridgeRising = 7,  // a bridge box touched while moving upwards
  kGroundBridge = 8,        // a bridge box other than the last one
};

// The result record of the ground and contact queries (the caller's).
struct GroundInfo {
  std::uint32_t kind;
  float terrainHeight;      // terrain height under the body (GroundContact only)
  Vec3 normal;              // support normal: (0, 1, 0) on a building top, else the terrain's
  std::uint8_t surface;     // terrain surface kind under the point (4 outside the map)
  GameObject* object;       // the carrier whose hull was hit
  Complex* complex;         // the complex whose part was stood on or hit
  std::int32_t part;        // that part's index in the complex's walk; -1 when none
  Mat34 partMatrix;         // world matrix of the part or hull box hit
  ModelBox box;             // the box hit, in partMatrix's frame
};

// The box that stands in for every part of a "dewlaA1" complex in
// CollideBodyWithComplexes, turned by 135 degrees about the part's up axis.
extern const ModelBox FixedPartBox;

// One carrier hull box: a matrix in the ship's frame and a box in that matrix's frame.
struct CarrierHullBox {
  Mat34 matrix;
  ModelBox box;
};
// Entries 0..6 are the hull proper, 7..10 the superstructure. The rotations are used
// as stored.
inline constexpr int kCarrierHullBoxCount = 11;
inline constexpr int kCarrierHullProper = 7;
extern const CarrierHullBox CarrierHullBoxes[kCarrierHullBoxCount];

// The ground height under the point: the terrain's, or the top of a complex part box
// that the point's column meets (reaching below point.y + reach, or within
// reach - bottomOffset above the best so far). With info: kind 1 and the complex when
// a complex gave the height; normal (0, 1, 0) then, else the terrain normal as the
// terrain query gives it (not normalised on subdivided cells); the surface kind.
float GroundHeightAt(const Vec3& point, float bottomOffset, float reach, GroundInfo* info);

// The height at which the body's bottom rests: the terrain, complex part tops and
// bridge boxes within the body's vertical extent, never below the body's own bottom.
// recordLast makes a bridge's last box record its complex and part; with crush, parts
// of crushable buildings are damaged (2, no attacker) and give no support.
float GroundContact(const Mat34& matrix, const ModelBox* ownBox, GroundInfo* info,
                    int recordLast, int crush);

// The highest support (terrain raised to the water surface, complex part tops) within
// point.y + below .. point.y + above; never below point.y + below.
float SupportHeightAt(const Vec3& point, float below, float above);

// 1 when the body touches a part of a complex (see GroundKind for what hit gets).
int CollideBodyWithComplexes(const Mat34& matrix, const ModelBox* box, const Vec3& velocity,
                             GroundInfo* hit, int crush);

// 1 when the point lies in one of the object's part boxes.
int PointInObjectParts(const Vec3& point, GameObject* object);

// 1 when the body's box overlaps a part box of the object displaced by offset; hit gets
// kind 3, the box and the moved part matrix (its object stays null).
int SegmentHitsObjectParts(const Mat34& matrix, const ModelBox* box, GameObject* object,
                           GroundInfo* hit, const Vec3& offset);

// 1 when the point lies in one of the carrier's hull boxes (superstructure included).
int PointInShipHull(const Vec3& point, GameObject* carrier);

// 1 when the body's box overlaps one of the hull proper's boxes; hit gets kind 2, the
// carrier, the box and its world matrix.
int SegmentHitsShipHull(const Mat34& matrix, const ModelBox* box, GameObject* carrier,
                        GroundInfo* hit);

// Unit direction, in A's frame, from A's origin to the contact of the two boxes (pushed
// to where A's motion leaves A when A moves). Zero for a contact at A's origin.
Vec3 ObjectBoxesOverlap(const Mat34& matrixA, const ModelBox* boxA, const Vec3& velocityA,
                        const Mat34& matrixB, const ModelBox* boxB);

// --- Helpers shared with the segment casts and blasts -------------------------------------

// 1 when the complex's name (its info's) equals name, ignoring ASCII case.
int ComplexNameIs(const Complex* complex, const char* name);
// 1 when the complex is a bridge: its name begins with "brtopA1" or "brbasA".
int ComplexIsBridge(const Complex* complex);
// The building of the complex's part with walk index partIndex: building partIndex - 1,
// or the first building for part 0, an index beyond the complex's building count or a
// complex without info. Null when the map's building table does not hold it.
Building* ComplexPartBuilding(const MapData* map, Complex* complex, int partIndex);
