/*
 * Serialises a map description into a chunked map file. Each chunk is collected in its own buffer,
 * and records refer to one another by byte offsets counted from the target chunk's header, with 0
 * for no target. Records that others point to are therefore written first: tiles before tile
 * entries, building infos before complex infos, and those before complexes. Since the offsets do
 * not depend on the place in the file, the chunks are joined only at the end, followed by an end
 * word and the checksum.
 */
#include "common/writers/map_writer.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "common/bytes.h"

namespace {

// The first letter lands in the low byte, so a little-endian word shows the letters in reading
// order: "AB" gives 0x4241. Shorter tags are filled up with zeros.
constexpr std::uint32_t Tag(const char* tag) {
  std::uint32_t id = 0;
  for (int i = 0; i < 4 && tag[i]; ++i) id |= std::uint32_t(std::uint8_t(tag[i])) << (8 * i);
  return id;
}

// The data of one chunk under construction; offsets into it count from its header.
struct Chunk {
  ByteWriter data;
  // The 8 stands for the tag and size words that emit puts before the data. Take the offset before
  // appending the record it should point to.
  std::uint32_t Offset() const { return std::uint32_t(8 + data.size()); }
  // Runs just before a chunk is emitted; the filling goes behind the data, so offsets already
  // handed out stay right.
  void Pad() {
    while (data.size() % 4) data.U8(0);
  }
};

// Zero-ended texts, each written once; answers the offset of the text in its chunk.
class TextPool {
 public:
  // Keeps a reference, so the chunk must outlive the pool. Texture, tile, model and complex names
  // share one pool, and equal texts get the same offset.
  explicit TextPool(Chunk& chunk) : chunk_(chunk) {}
  std::uint32_t Add(const std::string& text) {
    auto it = offsets_.find(text);
    if (it != offsets_.end()) return it->second;
    const std::uint32_t at = chunk_.Offset();
    chunk_.data.Text(text);
    chunk_.data.U8(0);
    offsets_[text] = at;
    return at;
  }

 private:
  Chunk& chunk_;
  std::map<std::string, std::uint32_t> offsets_;
};

void WritePart(ByteWriter& w, const ModelPart& part) {
  w.U32(part.model);
  for (float f : part.rot) w.F32(f);
  for (float f : part.pos) w.F32(f);
}

}  // namespace

// Puts the byte 1 before the text: "ab" gives 1, 'a', 'b'. The ending zero is left out because
// WriteMapFile adds one behind each effect.
std::vector<std::uint8_t> MapLiteralEffect(const std::string& text) {
  std::vector<std::uint8_t> bytes(text.size() + 1);
  bytes[0] = 1;
  std::copy(text.begin(), text.end(), bytes.begin() + 1);
  return bytes;
}

std::vector<std::uint8_t> WriteMapFile(const MapFile& map, MapChecksumFn checksum) {
  Chunk chunks[kMapChunkCount];
  TextPool text(chunks[kMapChunkText]);

  // Altitudes.
  for (float a : map.altitudes) chunks[kMapChunkAlt0].data.F32(a);

  // Shared effect texts.
  for (const std::string& s : map.substitutions) {
    // Written one after another without the pool, so duplicates are kept and the order of the list
    // is preserved.
    chunks[kMapChunkSubs].data.Text(s);
    chunks[kMapChunkSubs].data.U8(0);
  }

  // Textures.
  for (const std::string& name : map.textures) chunks[kMapChunkTxid].data.U32(text.Add(name));

  // Texture coordinates: the shared ones, then each plain tile's six.
  ByteWriter& tcrd = chunks[kMapChunkTcrd].data;
  // Going first keeps the shared pairs at fixed places: pair i lies at offset 8 + 8 * i, whatever
  // the tiles append later.
  for (const TexCoord& c : map.texCoords) {
    tcrd.F32(c.u);
    tcrd.F32(c.v);
  }

  // Tiles, with their trees, vertices and triangle lists.
  Chunk& bsp = chunks[kMapChunkBsp];
  Chunk& vert = chunks[kMapChunkVert];
  Chunk& rtri = chunks[kMapChunkRtri];
  std::vector<std::uint32_t> tileOffsets;
  for (const MapFileTile& tile : map.tiles) {
    // The tree: leaves 8 bytes, nodes 16, in list order.
    std::vector<std::uint32_t> at(tile.regions.size());
    // A node may refer to regions further down the list, so all offsets are worked out before
    // anything is written. In an empty chunk a node followed by two leaves gets 8, 24 and 32. The
    // sizes here must match the writes below.
    std::uint32_t next = bsp.Offset();
    for (std::size_t i = 0; i < tile.regions.size(); ++i) {
      at[i] = next;
      next += tile.regions[i].leaf ? 8 : 16;
    }
    auto child = [&](int index) -> std::uint32_t {
      // An index outside the list becomes 0, which cannot be a real offset because the first
      // record starts at 8.
      return index >= 0 && std::size_t(index) < at.size() ? at[std::size_t(index)] : 0;
    };
    for (const MapFileRegion& r : tile.regions) {
      if (r.leaf) {
        // The zero word stands where a node has the offset of its first child, which is non-zero
        // when that child exists.
        bsp.data.U32(0);
        bsp.data.U8(r.kind);
        for (std::uint8_t v : r.vertex) bsp.data.U8(v);
      } else {
        bsp.data.U32(child(r.childA));
        bsp.data.U32(child(r.childB));
        bsp.data.F32(r.slope);
        bsp.data.F32(r.offset);
      }
    }
    // The first region of the list is the root of the tree.
    const std::uint32_t root = at.empty() ? 0 : at[0];

    tileOffsets.push_back(chunks[kMapChunkTile].Offset());
    ByteWriter& t = chunks[kMapChunkTile].data;
    t.U32(text.Add(tile.name));
    // Points at the texture's word in its chunk, not at the name: texture 3 gives 8 + 12 = 20.
    t.U32(tile.texture >= 0 ? std::uint32_t(8 + 4 * tile.texture) : 0);
    t.U8(tile.kind);
    t.U8(tile.attribute);
    t.U16(0);
    // Both forms share the first 12 bytes, and the next byte is the vertex count, 0 for a plain
    // tile. Behind the four count bytes the layouts differ: the tree root lies at byte 20 of a
    // plain record but at byte 16 of a subdivided one.
    if (tile.vertices.empty()) {
      t.U8(0);
      t.U8(0);
      t.U8(0);
      t.U8(tile.diagonal);
      std::uint32_t coords = 0;
      if (!tile.texCoords.empty()) {
        // The same sum as Chunk::Offset, written out because tcrd refers to the bare writer.
        coords = std::uint32_t(8 + tcrd.size());
        for (const TexCoord& c : tile.texCoords) {
          tcrd.F32(c.u);
          tcrd.F32(c.v);
        }
      }
      t.U32(coords);
      t.U32(root);
      t.Zeros(8);
    } else {
      // The counts take one byte each, so a tile needs fewer than 256 vertices and fewer than 256
      // triangles per list.
      t.U8(std::uint8_t(tile.vertices.size()));
      t.U8(tile.reducedVertexCount);
      t.U8(std::uint8_t(tile.triangles[0].size()));
      t.U8(std::uint8_t(tile.triangles[1].size()));
      t.U32(root);
      for (const auto& list : tile.triangles) {
        if (list.empty()) {
          t.U32(0);
          continue;
        }
        // Each corner takes 4 bytes, so a triangle takes 12; the list's length is known only from
        // the count byte above.
        t.U32(rtri.Offset());
        for (const MapFileTriangle& tri : list)
          for (int k = 0; k < 3; ++k) {
            rtri.data.U8(0);
            rtri.data.U8(tri.vertex[k]);
            rtri.data.U16(tri.coord[k]);
          }
      }
      t.U32(vert.Offset());
      for (const TileVertex& v : tile.vertices) {
        vert.data.F32(v.x);
        vert.data.F32(v.y);
        vert.data.F32(v.z);
      }
    }
  }

  // Tile entries with their extra heights and light.
  Chunk& yinf = chunks[kMapChunkYinf];
  Chunk& lght = chunks[kMapChunkLght];
  for (const MapFileTileEntry& e : map.entries) {
    ByteWriter& w = chunks[kMapChunkTiin].data;
    // The tile index becomes the offset recorded above, or 0 when it names no tile.
    w.U32(e.tile >= 0 && std::size_t(e.tile) < tileOffsets.size() ? tileOffsets[std::size_t(e.tile)] : 0);
    if (e.heights.empty()) {
      w.U32(0);
    } else {
      // Only the offset is stored; the number of heights is not written with them.
      w.U32(yinf.Offset());
      for (std::int16_t h : e.heights) yinf.data.I16(h);
    }
    if (e.light.empty()) {
      w.U32(0);
    } else {
      w.U32(lght.Offset());
      lght.data.Bytes(e.light.data(), e.light.size());
    }
  }

  // Cells.
  for (const MapCell& c : map.cells) {
    ByteWriter& w = chunks[kMapChunkMcel].data;
    w.U16(c.tileEntry);
    w.U8(c.level);
    w.U8(c.light);
  }

  // Building infos and their effect strings.
  Chunk& toke = chunks[kMapChunkToke];
  std::vector<std::uint32_t> infoOffsets;
  for (const MapFileBuildingInfo& b : map.buildingInfos) {
    infoOffsets.push_back(chunks[kMapChunkBinf].Offset());
    ByteWriter& w = chunks[kMapChunkBinf].data;
    w.U32(text.Add(b.model));
    w.U32(0);
    for (const auto& effect : b.effects) {
      // An effect slot without bytes stores 0 and adds nothing to the effect chunk.
      if (effect.empty()) {
        w.U32(0);
        continue;
      }
      w.U32(toke.Offset());
      toke.data.Bytes(effect.data(), effect.size());
      toke.data.U8(0);
    }
    w.U8(b.hitPoints);
    w.U8(b.damagedHitPoints);
    w.U8(0);
    w.U8(b.firstDestruction);
  }

  // Complex infos and their parts.
  std::vector<std::uint32_t> complexInfoOffsets;
  for (const MapFileComplexInfo& c : map.complexInfos) {
    complexInfoOffsets.push_back(chunks[kMapChunkCinf].Offset());
    std::uint32_t parts = 0;
    if (!c.parts.empty()) {
      // The parts of one complex info lie next to each other, so the offset of the first is enough
      // to find them.
      parts = chunks[kMapChunkEnnd].Offset();
      for (const ModelPart& p : c.parts) WritePart(chunks[kMapChunkEnnd].data, p);
    }
    ByteWriter& w = chunks[kMapChunkCinf].data;
    w.U32(text.Add(c.name));
    w.F32(c.height);
    w.F32(c.radius);
    w.U8(std::uint8_t(c.buildingCount));
    w.Zeros(3);
    // Uses the offsets gathered in the building info loop, which must have run before; an index
    // outside the list gives 0.
    w.U32(c.firstBuildingInfo >= 0 && std::size_t(c.firstBuildingInfo) < infoOffsets.size()
              ? infoOffsets[std::size_t(c.firstBuildingInfo)]
              : 0);
    w.U32(c.layout.empty() ? 0 : text.Add(c.layout));
    w.U32(parts);
  }

  for (int info : map.buildings) {
    ByteWriter& w = chunks[kMapChunkBldg].data;
    w.U32(0);
    w.U8(0);
    w.U8(0);
    // Here the info goes in as a 16-bit index, while complex infos refer to building infos by
    // offset.
    w.U16(std::uint16_t(info));
  }

  for (const MapFileComplex& c : map.complexes) {
    ByteWriter& w = chunks[kMapChunkCpex].data;
    w.Zeros(12);
    w.U8(c.colour);
    w.U8(0);
    w.U8(c.flags);
    w.U8(0);
    w.I16(c.x);
    w.I16(c.z);
    // The height starts at bit 8 and the heading keeps its low three bits: height 2 with heading 5
    // gives 0x205.
    w.U32((std::uint32_t(c.height) << 8) | (c.heading & 7u));
    w.U16(std::uint16_t(c.firstBuilding));
    const std::uint32_t info = c.info >= 0 && std::size_t(c.info) < complexInfoOffsets.size()
                                   ? complexInfoOffsets[std::size_t(c.info)]
                                   : 0;
    w.U16(std::uint16_t(info));
    // The fields above take 28 bytes; the zeros fill the record to 84.
    w.Zeros(84 - 28);
  }

  for (const Buoy& b : map.buoys) {
    ByteWriter& w = chunks[kMapChunkBouy].data;
    w.I16(b.x);
    w.I16(b.z);
    w.U8(b.flags);
    w.U8(b.next);
    w.U8(b.owner);
    w.U8(0);
  }

  // The header, with the title behind it.
  ByteWriter& h = chunks[kMapChunkMap].data;
  h.I32(map.version);
  h.U32(std::uint32_t(kMapHeaderBytes));
  h.U32(0);
  h.U32(0);
  h.I16(std::int16_t(map.width));
  h.I16(std::int16_t(map.height));
  h.F32(map.cellSize);
  h.Zeros(16);
  h.U32(map.flags);
  h.Bytes(map.params, sizeof map.params);
  h.Bytes(map.colours, sizeof map.colours);
  h.U16(0);
  h.I8(map.playerCount);
  h.U8(map.teamOrder);
  h.U32(0);
  h.Text(map.title);
  h.U8(0);

  // The file: the header first, then the others in table order.
  ByteWriter file;
  auto emit = [&](int index) {
    // Leaving a chunk out drops only its bytes: it was still built, and offsets into it stay in
    // the other chunks. A chunk that is empty but not left out is written as a bare 8-byte header.
    if (map.omitChunks & (1u << index)) return;
    if (index == kMapChunkBldg && !map.writeBuildings) return;
    if (index == kMapChunkCpex && !map.writeComplexes) return;
    if (index == kMapChunkBouy && !map.writeBuoys) return;
    chunks[index].Pad();
    file.U32(Tag(kMapChunkTags[index]));
    // The size counts the header and the padding, so adding it to a chunk's start gives the start
    // of the next.
    file.U32(std::uint32_t(8 + chunks[index].data.size()));
    file.Bytes(chunks[index].data.bytes().data(), chunks[index].data.size());
  };
  emit(kMapChunkMap);
  for (int i = 0; i < kMapChunkCount; ++i)
    if (i != kMapChunkMap) emit(i);
  // A zero word where the next tag would stand closes the list of chunks.
  file.U32(0);
  // The checksum covers everything before it, including the zero word; without a function 0 is
  // stored.
  file.U32(checksum ? checksum(file.bytes().data(), std::uint32_t(file.size())) : 0);
  return file.bytes();
}
