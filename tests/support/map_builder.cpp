#include "tests/support/map_builder.h"

#include <cstring>

#include "common/terrain.h"

MapBuilder::MapBuilder(int width, int height, float cellSize)
    : width_(width), height_(height), cellSize_(cellSize) {
  for (int l = 0; l < 256; ++l) altitudes[l] = float(l);
  cells_.assign(std::size_t(CellCount()), MapCell{0, 0, 0});
  AddPlainTile(0);
}

int MapBuilder::CellCount() const {
  const int rows = height_ + 1 < kMapGridSize ? height_ + 1 : kMapGridSize;
  return rows * kMapGridSize;
}

void MapBuilder::SetLevel(int x, int z, std::uint8_t level) {
  const std::size_t index = std::size_t(z) * kMapGridSize + std::size_t(x);
  if (x >= 0 && x < kMapGridSize && z >= 0 && index < cells_.size()) cells_[index].level = level;
}

void MapBuilder::FillLevels(std::uint8_t level) {
  for (MapCell& c : cells_) c.level = level;
}

void MapBuilder::SetTile(int x, int z, int entry) {
  const std::size_t index = std::size_t(z) * kMapGridSize + std::size_t(x);
  if (x >= 0 && x < kMapGridSize && z >= 0 && index < cells_.size()) {
    cells_[index].tileEntry = std::uint16_t(entry);
  }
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
  m.ceiling = altitudes[255] + 10.0f < 512.0f ? 512.0f : altitudes[255] + 10.0f;
  m.altitudes = altitudes;

  // Tile shapes and entries: one shape per entry, trees resolved from indices.
  nodes_.clear();
  vertices_.clear();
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
    entries_[i].heights = t.heights.empty() ? nullptr : tiles_[i].heights.data();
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
