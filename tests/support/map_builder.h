// Builds small maps in memory: corner height levels, an altitude table, plain and
// subdivided tiles with their surface trees, buildings. The description is kept in the
// map file's terms (levels, tile shapes, tile entries, tree nodes by index), so that a
// writer of map chunk files can later serialise the same description; Build() turns
// it into the loaded records the terrain queries read. No test framework is used here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/writers/map_writer.h"
#include "interface/map_data.h"

// One node of a surface tree, children by index into the same list (-1 none). A leaf
// has its surface kind and, for subdivided tiles, its triangle's vertex numbers.
struct RegionDesc {
  bool leaf = true;
  std::uint8_t kind = 0;
  std::uint8_t vertex[3] = {0, 0, 0};
  float slope = 0.0f;
  float offset = 0.0f;
  int childA = -1;
  int childB = -1;

  static RegionDesc Leaf(std::uint8_t kind, std::uint8_t v0 = 0, std::uint8_t v1 = 0,
                         std::uint8_t v2 = 0) {
    RegionDesc r;
    r.kind = kind;
    r.vertex[0] = v0;
    r.vertex[1] = v1;
    r.vertex[2] = v2;
    return r;
  }
  static RegionDesc Split(float slope, float offset, int childA, int childB) {
    RegionDesc r;
    r.leaf = false;
    r.slope = slope;
    r.offset = offset;
    r.childA = childA;
    r.childB = childB;
    return r;
  }
};

// A triangle of a subdivided tile's drawing lists: vertex numbers and indices into
// the map's texture-coordinate table.
struct TriangleDesc {
  std::uint8_t vertex[3] = {0, 0, 0};
  std::uint16_t coord[3] = {0, 0, 0};
};

struct TileDesc {
  std::uint8_t kind = 0;
  std::uint8_t attribute = 0;
  std::uint8_t diagonal = 0;
  std::vector<TileVertex> vertices;     // empty for a plain tile; else corners first
  std::vector<std::int16_t> heights;    // extra vertices' heights, 1/256 units
  std::vector<RegionDesc> regions;      // root first; may be empty
  // Drawing: the texture, a plain tile's six texture coordinates (two triangles, in
  // the file's units), a subdivided tile's full and reduced triangle lists with the
  // reduced mesh's vertex count, and the extra vertices' light (normal indices).
  Texture* texture = nullptr;
  std::vector<TexCoord> texCoords;
  std::vector<TriangleDesc> triangles[2];
  std::uint8_t reducedVertexCount = 0;
  std::vector<std::uint8_t> light;
};

class MapBuilder {
 public:
  // A map of width x height cells; every corner level 0, every cell tile entry 0 (a
  // plain tile with surface kind 0, added here), altitude of level l = l.
  MapBuilder(int width, int height, float cellSize);

  float altitudes[256];

  // The level of corner (x, z) (0 <= x, z <= 255; corners beyond are not held).
  void SetLevel(int x, int z, std::uint8_t level);
  // Levels of every corner of the held grid.
  void FillLevels(std::uint8_t level);
  // Levels of the corners x0..x1, z0..z1 (inclusive): a plane rising by riseX levels
  // per corner along x and riseZ along z from `level` at (x0, z0); flat by default.
  void SetLevelRamp(int x0, int z0, int x1, int z1, std::uint8_t level, int riseX = 0, int riseZ = 0);
  void SetTile(int x, int z, int entry);
  // The light byte (a normal index in the file) of corner (x, z), or of every corner.
  void SetLight(int x, int z, std::uint8_t light);
  void FillLight(std::uint8_t light);
  // An entry of the map's texture-coordinate table; its index.
  int AddTexCoord(float u, float v);

  // A tile entry of a plain tile whose surface tree is one leaf.
  int AddPlainTile(std::uint8_t surfaceKind, std::uint8_t diagonal = 0, std::uint8_t terrainKind = 0,
                   std::uint8_t attribute = 0);
  // A tile entry with a full description.
  int AddTile(const TileDesc& tile);

  int AddBuildingInfo(std::uint8_t hitPoints, std::uint8_t damagedHitPoints);
  int AddBuilding(std::uint32_t model, int infoIndex, std::uint8_t state = 0);

  // The loaded map (owned by the builder; valid while it lives). Call after every Add
  // and Set; the map may then be changed in place.
  MapData* Build();

  // The same description in the map file's terms, for WriteMapFile: tile i is tile
  // entry i, named "T<i>"; building info i has the model "B<i>"; every corner the
  // builder holds is a cell of the file; no textures (tiles without one).
  MapFile Describe() const;

  // Cells the map holds: a row beyond the last one when it fits the 256-row grid.
  int CellCount() const;

 private:
  int width_, height_;
  float cellSize_;
  std::vector<MapCell> cells_;
  std::vector<TileDesc> tiles_;
  std::vector<BuildingInfo> buildingInfos_;
  std::vector<Building> buildings_;
  std::vector<TexCoord> texCoords_;

  // Built records.
  std::unique_ptr<MapData> map_;
  std::vector<std::vector<TerrainRegionNode>> nodes_;
  std::vector<std::vector<TileVertex>> vertices_;
  std::vector<TileShape> shapes_;
  std::vector<TileEntry> entries_;
  std::vector<TexCoord> builtTexCoords_;
  std::vector<std::vector<std::uint8_t>> triangleBytes_;
  std::vector<std::vector<std::uint8_t>> lights_;
};
