/*
 * Keeps a map as an editable description and turns it into linked map records or into map file
 * terms. The setters change the cells, and the Add methods append to lists and return the index by
 * which tiles, buildings and triangles refer to one another. Build resolves these indices into
 * pointers, partly to fresh copies and partly straight into the builder's own lists, while
 * Describe leaves them as indices.
 */
#include "tests/support/map_builder.h"

#include <cstring>
#include <string>

#include "common/terrain.h"

MapBuilder::MapBuilder(int width, int height, float cellSize)
    : width_(width), height_(height), cellSize_(cellSize) {
  for (int l = 0; l < 256; ++l) altitudes[l] = float(l);
  cells_.assign(std::size_t(CellCount()), MapCell{0, 0, 0});
  AddPlainTile(0);
}

// Corners outnumber cells by one along z, so a height of 16 holds 17 rows; a height that already
// fills the grid gets no extra row. Rows are kMapGridSize wide whatever the map's width.
int MapBuilder::CellCount() const {
  const int rows = height_ + 1 < kMapGridSize ? height_ + 1 : kMapGridSize;
  return rows * kMapGridSize;
}

// Corners outside the held grid are ignored. x is checked on its own because an x past the row's
// end would otherwise give the index of a cell in the next row.
void MapBuilder::SetLevel(int x, int z, std::uint8_t level) {
  const std::size_t index = std::size_t(z) * kMapGridSize + std::size_t(x);
  if (x >= 0 && x < kMapGridSize && z >= 0 && index < cells_.size()) cells_[index].level = level;
}

void MapBuilder::FillLevels(std::uint8_t level) {
  for (MapCell& c : cells_) c.level = level;
}

// Each level is cut to a byte, so a ramp from 250 rising by 2 reaches 254 after two corners and
// wraps to 0 at the third.
void MapBuilder::SetLevelRamp(int x0, int z0, int x1, int z1, std::uint8_t level, int riseX, int riseZ) {
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) SetLevel(x, z, std::uint8_t(level + riseX * (x - x0) + riseZ * (z - z0)));
}

// The entry is not checked against the tiles added so far, so a cell may name a tile that is added
// later, before Build.
void MapBuilder::SetTile(int x, int z, int entry) {
  const std::size_t index = std::size_t(z) * kMapGridSize + std::size_t(x);
  if (x >= 0 && x < kMapGridSize && z >= 0 && index < cells_.size()) {
    cells_[index].tileEntry = std::uint16_t(entry);
  }
}

void MapBuilder::SetLight(int x, int z, std::uint8_t light) {
  const std::size_t index = std::size_t(z) * kMapGridSize + std::size_t(x);
  if (x >= 0 && x < kMapGridSize && z >= 0 && index < cells_.size()) cells_[index].light = light;
}

void MapBuilder::FillLight(std::uint8_t light) {
  for (MapCell& c : cells_) c.light = light;
}

// The index also holds in the built table, because Build puts these entries ahead of the plain
// tiles' own.
int MapBuilder::AddTexCoord(float u, float v) {
  texCoords_.push_back({u, v});
  return int(texCoords_.size()) - 1;
}

int MapBuilder::AddPlainTile(std::uint8_t surfaceKind, std::uint8_t diagonal,
                             std::uint8_t terrainKind, std::uint8_t attribute) {
  TileDesc t;
  t.kind = terrainKind;
  t.attribute = attribute;
  t.diagonal = diagonal;
  t.regions.push_back(RegionDesc::Leaf(surfaceKind));
  return AddTile(t);
}

int MapBuilder::AddTile(const TileDesc& tile) {
  tiles_.push_back(tile);
  return int(tiles_.size()) - 1;
}

int MapBuilder::AddBuildingInfo(std::uint8_t hitPoints, std::uint8_t damagedHitPoints) {
  BuildingInfo info{};
  info.hitPoints = hitPoints;
  info.damagedHitPoints = damagedHitPoints;
  buildingInfos_.push_back(info);
  return int(buildingInfos_.size()) - 1;
}

// Hit points are copied from the info at this moment, so the info has to be added first. With an
// index outside the list the building is still added, with 0 hit points.
int MapBuilder::AddBuilding(std::uint32_t model, int infoIndex, std::uint8_t state) {
  Building b{};
  b.model = model;
  b.state = state;
  b.infoIndex = std::uint16_t(infoIndex);
  if (infoIndex >= 0 && std::size_t(infoIndex) < buildingInfos_.size()) {
    b.hitPoints = buildingInfos_[std::size_t(infoIndex)].hitPoints;
  }
  buildings_.push_back(b);
  return int(buildings_.size()) - 1;
}

// Each call replaces the MapData, so a pointer from an earlier call dangles. Cells, altitudes,
// buildings and building infos are not copied: changes made to them through the map land in the
// builder and show up in the next Build or Describe.
MapData* MapBuilder::Build() {
  map_ = std::make_unique<MapData>();
  std::memset(map_.get(), 0, sizeof(MapData));
  MapData& m = *map_;
  m.loaded = 1;
  m.width = width_;
  m.height = height_;
  m.cellSize = cellSize_;
  m.cellSizeInt = int(cellSize_);
  m.inverseCellSize = 1.0f / cellSize_;
  // Ten above the altitude of the top level, but at least 512: the default table gives 265 and so
  // 512, while a top altitude of 600 gives 610.
  m.ceiling = altitudes[255] + 10.0f < 512.0f ? 512.0f : altitudes[255] + 10.0f;
  m.altitudes = altitudes;

  // The texture-coordinate table: the entries added, then each plain tile's six.
  builtTexCoords_ = texCoords_;
  // Offsets are kept here instead of pointers because the table may move while it grows. With 4
  // entries added beforehand, the first tile with six coordinates starts at 4 and the next such
  // tile at 10; -1 marks a tile without any.
  std::vector<int> plainCoords(tiles_.size(), -1);
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    if (tiles_[i].texCoords.empty()) continue;
    plainCoords[i] = int(builtTexCoords_.size());
    builtTexCoords_.insert(builtTexCoords_.end(), tiles_[i].texCoords.begin(), tiles_[i].texCoords.end());
  }
  m.texCoords = builtTexCoords_.empty() ? nullptr : builtTexCoords_.data();
  m.texCoordCount = int(builtTexCoords_.size());

  // Tile shapes and entries: one shape per entry, trees resolved from indices.
  nodes_.clear();
  vertices_.clear();
  // All outer lists get their final size before the loop, since the records keep pointers to their
  // elements. Clearing the bytes also stops a second Build from appending the triangles twice.
  triangleBytes_.assign(tiles_.size() * 2, {});
  lights_.assign(tiles_.size(), {});
  shapes_.assign(tiles_.size(), TileShape{});
  entries_.assign(tiles_.size(), TileEntry{});
  nodes_.resize(tiles_.size());
  vertices_.resize(tiles_.size());
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const TileDesc& t = tiles_[i];
    std::vector<TerrainRegionNode>& nodes = nodes_[i];
    nodes.assign(t.regions.size(), TerrainRegionNode{});
    for (std::size_t n = 0; n < t.regions.size(); ++n) {
      const RegionDesc& r = t.regions[n];
      TerrainRegionNode& node = nodes[n];
      node.kind = r.kind;
      std::memcpy(node.vertex, r.vertex, 3);
      node.slope = r.slope;
      node.offset = r.offset;
      // The node list already has its full length, so a parent can point to a child further down
      // that is not filled in yet. -1 or an index outside the list gives null.
      auto child = [&](int index) -> const TerrainRegionNode* {
        return index >= 0 && std::size_t(index) < nodes.size() ? &nodes[std::size_t(index)] : nullptr;
      };
      node.childA = r.leaf ? nullptr : child(r.childA);
      node.childB = r.leaf ? nullptr : child(r.childB);
    }
    vertices_[i] = t.vertices;
    TileShape& s = shapes_[i];
    s.kind = t.kind;
    s.attribute = t.attribute;
    s.diagonal = t.diagonal;
    s.vertexCount = std::uint8_t(t.vertices.size());
    s.regions = nodes.empty() ? nullptr : nodes.data();
    s.vertices = vertices_[i].empty() ? nullptr : vertices_[i].data();
    entries_[i].shape = &s;
    // Points into the tile description itself, unlike the vertices and light, which are copied.
    entries_[i].heights = t.heights.empty() ? nullptr : tiles_[i].heights.data();
    s.texture = t.texture;
    s.reducedVertexCount = t.reducedVertexCount;
    if (plainCoords[i] >= 0) s.texCoords = m.texCoords + plainCoords[i];
    for (int list = 0; list < 2; ++list) {
      // Four bytes per triangle corner: a zero, the vertex number, then the coordinate index with
      // its low byte first. Index 300 becomes 44, 1, and a whole triangle takes 12 bytes.
      std::vector<std::uint8_t>& bytes = triangleBytes_[i * 2 + std::size_t(list)];
      for (const TriangleDesc& tri : t.triangles[list])
        for (int k = 0; k < 3; ++k) {
          bytes.push_back(0);
          bytes.push_back(tri.vertex[k]);
          bytes.push_back(std::uint8_t(tri.coord[k] & 0xFF));
          bytes.push_back(std::uint8_t(tri.coord[k] >> 8));
        }
      s.triangles[list] = bytes.empty() ? nullptr : bytes.data();
    }
    // For a subdivided tile the diagonal field carries the length of the second, reduced triangle
    // list, replacing the value set above.
    if (!t.vertices.empty()) {
      s.triangleCount = std::uint8_t(t.triangles[0].size());
      s.diagonal = std::uint8_t(t.triangles[1].size());
    }
    lights_[i] = t.light;
    entries_[i].light = lights_[i].empty() ? nullptr : lights_[i].data();
  }
  m.tiles = shapes_.data();
  m.tileCount = int(shapes_.size());
  m.tileEntries = entries_.data();
  m.tileEntryCount = int(entries_.size());
  m.cells = cells_.data();
  m.cellCount = int(cells_.size());
  m.buildingInfos = buildingInfos_.empty() ? nullptr : buildingInfos_.data();
  m.buildingInfoCount = int(buildingInfos_.size());
  m.buildings = buildings_.empty() ? nullptr : buildings_.data();
  m.buildingCount = int(buildings_.size());
  m.lastNormal = {0.0f, 1.0f, 0.0f};

  // Cells whose tile rises above its corners, marked as the loader marks them.
  for (int z = 0; z < height_ && z < kMapGridSize; ++z) {
    for (int x = 0; x < width_ && x < kMapGridSize; ++x) {
      if (TerrainCellFlag(&m, x, z)) m.cellFlags[z * kMapGridSize + x] |= kCellRaised;
    }
  }
  return map_.get();
}

// Works without a prior Build. Plain tiles keep their coordinates on the tile instead of in the
// shared table, so the triangles' indices into that table stay right.
MapFile MapBuilder::Describe() const {
  MapFile f;
  f.title = "Built";
  f.width = width_;
  f.height = height_;
  f.cellSize = cellSize_;
  std::memcpy(f.altitudes, altitudes, sizeof f.altitudes);
  f.texCoords = texCoords_;
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const TileDesc& t = tiles_[i];
    MapFileTile tile;
    tile.name = "T" + std::to_string(i);
    tile.kind = t.kind;
    tile.attribute = t.attribute;
    // Stays the diagonal even for a subdivided tile, where Build stores a triangle count in its
    // place.
    tile.diagonal = t.diagonal;
    tile.vertices = t.vertices;
    tile.reducedVertexCount = t.reducedVertexCount;
    tile.texCoords = t.texCoords;
    for (const RegionDesc& r : t.regions) {
      MapFileRegion region;
      region.leaf = r.leaf;
      region.kind = r.kind;
      std::memcpy(region.vertex, r.vertex, 3);
      region.slope = r.slope;
      region.offset = r.offset;
      region.childA = r.childA;
      region.childB = r.childB;
      tile.regions.push_back(region);
    }
    for (int list = 0; list < 2; ++list)
      for (const TriangleDesc& d : t.triangles[list]) {
        MapFileTriangle tri;
        std::memcpy(tri.vertex, d.vertex, 3);
        std::memcpy(tri.coord, d.coord, sizeof tri.coord);
        tile.triangles[list].push_back(tri);
      }
    f.tiles.push_back(tile);
    MapFileTileEntry entry;
    entry.tile = int(i);
    entry.heights = t.heights;
    entry.light = t.light;
    f.entries.push_back(entry);
  }
  f.cells = cells_;
  for (std::size_t i = 0; i < buildingInfos_.size(); ++i) {
    MapFileBuildingInfo info;
    info.model = "B" + std::to_string(i);
    info.hitPoints = buildingInfos_[i].hitPoints;
    info.damagedHitPoints = buildingInfos_[i].damagedHitPoints;
    info.firstDestruction = buildingInfos_[i].firstDestruction;
    f.buildingInfos.push_back(info);
  }
  // Only the info index of a building goes into the description; its model, state and current hit
  // points are left out.
  for (const Building& b : buildings_) f.buildings.push_back(b.infoIndex);
  return f;
}
