// Terrain geometry and map objects: the height, normal and surface kind of the ground
// under a point, where a segment first meets the ground or the water, how high a cell
// reaches, and where a map object stands and which way it faces.
//
// The library keeps one bound map, height table and heading table per program or
// screen module that links it: the game's map loader binds the loaded map, and a screen
// module binds the same record again in its own copy when it opens the map.
//
// The queries take the map first and never change it, except that a subdivided cell
// writes its vertex heights into its tile's vertex array and every cell query leaves
// its normal in map->lastNormal. A point outside the map (or over a damaged cell: a
// tile entry index beyond the table, a missing shape) answers kTerrainOutsideHeight and
// surface kind kSurfaceOutside. Corners beyond the stored grid (the last column of a
// 256-wide map, the row after the last one held) take the height of the nearest corner
// held. Single-threaded: the bound state and the scratch vertex heights are shared.
#pragma once

#include <cstdint>

#include "common/math/math_types.h"
#include "interface/map_data.h"
#include "interface/map_object.h"

inline constexpr float kTerrainOutsideHeight = -10.0f;
inline constexpr std::uint8_t kSurfaceOutside = 4;

// --- Binding ------------------------------------------------------------------------

// Remembers the map whose model table the layout walkers and MapObjectModel use; null
// unbinds.
void TerrainSetMap(const MapData* map);
const MapData* TerrainBoundMap();

// Binds the height table (256 floats; the map's altitudes, which the queries read
// through the map they are given) or unbinds it (null). With a table it also
// records the water level: the first level whose height is above 0, kept from the
// previous table when none is (0 initially).
void TerrainSetHeightTable(const float* table);
const float* TerrainBoundHeightTable();
int TerrainWaterLevel();

// --- Heights, normals and surfaces -----------------------------------------------------

// The ground height at world (x, z); *surface (when given) the surface kind there.
float TerrainHeight(const MapData* map, float x, float z, std::uint8_t* surface = nullptr);

// As TerrainHeight with x and z in cells (u, v).
float TerrainHeightInCells(const MapData* map, float u, float v, std::uint8_t* surface = nullptr);

// The height, the normal of the triangle under the point and a point on that triangle
// in world coordinates. The normal is unit length on plain cells but the raw cross
// product of two triangle edges on subdivided cells: callers that need a unit normal
// normalise it. Outside the map point and normal are left as they were.
float TerrainHeightNormal(const MapData* map, float x, float z, std::uint8_t* surface,
                          Vec3* point, Vec3* normal);

// The height inside one cell at fractions (fx, fz) with corner heights h00 (x, z), h10
// (x+1, z), h11 (x+1, z+1) and h01 (x, z+1). *normal and *point (cell-local: x and z
// from 0 to cellSize) when given. A tile whose surface tree gives no usable triangle
// (a damaged map) is answered as a plain cell.
float TerrainCellHeight(const MapData* map, const TileEntry* entry, float fx, float fz,
                        float h00, float h10, float h11, float h01, std::uint8_t* surface,
                        Vec3* normal = nullptr, Vec3* point = nullptr);

// The surface kind of the region of the cell under the point (from its surface tree;
// 0 when it has none); kSurfaceOutside outside the map.
std::uint8_t TerrainSurfaceKind(const MapData* map, float x, float z);

// The terrain kind of the cell's tile shape, its terrain attribute through *attribute;
// kSurfaceOutside outside the map (*attribute untouched).
std::uint8_t TerrainSurface(const MapData* map, float x, float z, std::uint8_t* attribute = nullptr);

// 1 when the cell is subdivided and one of its extra vertices rises above its highest
// corner, else 0 (also outside the map).
int TerrainCellFlag(const MapData* map, int cellX, int cellZ);

// 1 when height lies below the cell's top, else 0; 0 outside the map with the outputs
// untouched. *cell and *entry are set first; corners (h00, h10, h11, h01) are filled
// whenever the result is 1. A cell marked kCellRaised takes its top from its highest
// extra vertex.
int TerrainCellBelowTop(const MapData* map, float height, int cellX, int cellZ,
                        const MapCell** cell, const TileEntry** entry, float* top,
                        float corners[4]);

// The distance from origin along the unit direction to where the segment of the given
// length meets the ground or the water surface (height 0), found by `steps` + 1
// bisections; length + 1.0 when the segment does not cross it.
float TerrainSegmentHit(const MapData* map, const Vec3& origin, const Vec3& direction,
                        float length, int steps, std::uint8_t* surface = nullptr);

// --- Map objects ------------------------------------------------------------------------

// Builds the eight heading matrices (rotation about y by k * pi/4) that map objects
// without a part of their own are placed by.
void TerrainBuildHeadingMatrices();

// The object's own part when it has one, else its octant's heading-table entry with the
// translation set to its position. The entry stays valid until the next call for an
// object of the same octant.
ModelPart* ObjectMatrix(MapObject* object);
// The octant's entry with the translation set, without looking for an own part.
ModelPart* HeadingMatrixAt(const MapObject* object);
// The matrix of the part ObjectMatrix gives.
Mat34* MapObjectMatrix(MapObject* object);
// The bound map's model table entry (building) of the object's model index; null when
// no map is bound or the index lies beyond the table.
Building* MapObjectModel(const MapObject* object);

ModelPart* MapObjectGetLink(const MapObject* object);
void MapObjectSetLink(MapObject* object, ModelPart* link);

// The heading of the stored octant in -pi..pi (octant 4 gives pi, 5..7 negative).
float MapObjectHeadingAngle(const MapObject* object);
// Stores the octant of the angle (not the nearest: see the .cpp) in the low byte.
void MapObjectSetHeading(MapObject* object, float angle);

void MapObjectPosition(const MapObject* object, Vec3* out);
float MapObjectX(const MapObject* object);
float MapObjectY(const MapObject* object);
float MapObjectZ(const MapObject* object);
// x and z truncated towards zero to whole units (limited to the int16 range), y to
// 1/256 units; an own part takes the position unrounded.
void MapObjectSetPosition(MapObject* object, const Vec3& position);

// The 3x4 matrix inside a model part.
inline Mat34* ModelPartMatrix(ModelPart* part) { return reinterpret_cast<Mat34*>(part->rot); }
inline const Mat34* ModelPartMatrix(const ModelPart* part) {
  return reinterpret_cast<const Mat34*>(part->rot);
}
static_assert(sizeof(ModelPart::rot) + sizeof(ModelPart::pos) == sizeof(Mat34));
