#include "tools/mkdata/smk/smk_writer.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

#include "common/bytes.h"

namespace mkdata {
namespace {

// Block types of the picture's type codes (the low two bits).
constexpr std::uint32_t kBlockFull = 1;
constexpr std::uint32_t kBlockSkip = 2;
constexpr std::uint32_t kBlockSolid = 3;

// The run lengths a type code can give, by the code's 6-bit run field.
constexpr int kRuns[64] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  11,  12,  13,  14,   15,   16,
                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26,  27,  28,  29,  30,   31,   32,
                           33, 34, 35, 36, 37, 38, 39, 40, 41, 42,  43,  44,  45,  46,   47,   48,
                           49, 50, 51, 52, 53, 54, 55, 56, 57, 58,  59,  128, 256, 512,  1024, 2048};

// The header's sound flag: the track holds data (8-bit mono, uncompressed: no other bit).
constexpr std::uint32_t kSoundTrackPresent = 0x40000000;

class BitWriter {
 public:
  void Put(bool bit) {
    if ((count_ & 7) == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= std::uint8_t(1u << (count_ & 7));
    ++count_;
  }
  void PutBits(std::uint32_t value, int n) {
    for (int i = 0; i < n; ++i) Put((value >> i) & 1);
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t count_ = 0;
};

// A leaf's code: its path from the root, the first step in bit 0 (1: the right branch).
struct Code {
  std::uint32_t bits = 0;
  int length = 0;
};

void PutCode(BitWriter& w, const Code& c) { w.PutBits(c.bits, c.length); }

// Values with at least two members, so that every tree has a node and every leaf
// a code of at least one bit.
std::vector<std::uint32_t> AtLeastTwo(const std::set<std::uint32_t>& values, std::uint32_t mask) {
  std::vector<std::uint32_t> v(values.begin(), values.end());
  if (v.empty()) v.push_back(0);
  if (v.size() == 1) v.push_back((v[0] ^ 1) & mask);
  std::sort(v.begin(), v.end());
  return v;
}

// A tree of byte values: a 1 bit per node (its left then its right subtree), a 0 bit
// and the 8-bit value per leaf.
void WriteByteNode(BitWriter& w, const std::vector<std::uint32_t>& v, std::size_t lo, std::size_t hi, Code prefix,
                   std::unordered_map<std::uint32_t, Code>& codes) {
  if (hi - lo == 1) {
    w.Put(false);
    w.PutBits(v[lo], 8);
    codes[v[lo]] = prefix;
    return;
  }
  w.Put(true);
  const std::size_t mid = lo + (hi - lo) / 2;
  WriteByteNode(w, v, lo, mid, Code{prefix.bits, prefix.length + 1}, codes);
  WriteByteNode(w, v, mid, hi, Code{prefix.bits | (1u << prefix.length), prefix.length + 1}, codes);
}

std::unordered_map<std::uint32_t, Code> WriteByteTree(BitWriter& w, const std::set<std::uint32_t>& values) {
  const std::vector<std::uint32_t> v = AtLeastTwo(values, 0xFF);
  std::unordered_map<std::uint32_t, Code> codes;
  w.Put(true);  // the tree is present
  WriteByteNode(w, v, 0, v.size(), Code{}, codes);
  w.Put(false);  // end of the tree
  return codes;
}

// One of the four 16-bit code trees: present bit, the trees of its values' low and
// high bytes, three cache values (chosen among the values no leaf has, so that no
// leaf is a cache leaf), then its shape with each leaf's value as a low-byte code and
// a high-byte code. Returns the codes and the size field of the header.
struct BigTree {
  std::unordered_map<std::uint32_t, Code> codes;
  std::uint32_t sizeField = 0;
};

void WriteBigNode(BitWriter& w, const std::vector<std::uint32_t>& v, std::size_t lo, std::size_t hi, Code prefix,
                  const std::unordered_map<std::uint32_t, Code>& low,
                  const std::unordered_map<std::uint32_t, Code>& high, BigTree& tree) {
  if (hi - lo == 1) {
    w.Put(false);
    PutCode(w, low.at(v[lo] & 0xFF));
    PutCode(w, high.at(v[lo] >> 8));
    tree.codes[v[lo]] = prefix;
    return;
  }
  w.Put(true);
  const std::size_t mid = lo + (hi - lo) / 2;
  WriteBigNode(w, v, lo, mid, Code{prefix.bits, prefix.length + 1}, low, high, tree);
  WriteBigNode(w, v, mid, hi, Code{prefix.bits | (1u << prefix.length), prefix.length + 1}, low, high, tree);
}

BigTree WriteBigTree(BitWriter& w, const std::set<std::uint32_t>& values) {
  const std::vector<std::uint32_t> v = AtLeastTwo(values, 0xFFFF);
  std::set<std::uint32_t> lows, highs;
  for (std::uint32_t x : v) {
    lows.insert(x & 0xFF);
    highs.insert(x >> 8);
  }
  w.Put(true);
  const auto low = WriteByteTree(w, lows);
  const auto high = WriteByteTree(w, highs);
  std::uint32_t escape = 0xFFFF;
  for (int i = 0; i < 3; ++i) {
    while (std::binary_search(v.begin(), v.end(), escape)) --escape;
    w.PutBits(escape, 16);
    --escape;
  }
  BigTree tree;
  WriteBigNode(w, v, 0, v.size(), Code{}, low, high, tree);
  w.Put(false);
  // Entries of the unpacked tree (nodes and leaves) plus the three cache entries,
  // four bytes each.
  tree.sizeField = std::uint32_t((2 * v.size() - 1 + 3) * 4);
  return tree;
}

// What a frame's picture codes: a sequence of type codes, each followed (for full
// blocks) by the pixel pairs of its blocks.
struct Symbol {
  bool full;  // a code of the pixel-pair tree, else of the type tree
  std::uint32_t value;
};

std::vector<Symbol> FrameSymbols(const SmkMovie& m, const std::vector<std::uint8_t>& pixels,
                                 const std::vector<std::uint8_t>* previous) {
  const std::uint32_t bw = m.width / 4, bh = m.height / 4, blocks = bw * bh;
  enum Kind { kSkip, kSolid, kFull };
  struct BlockClass {
    Kind kind;
    std::uint8_t colour;
    bool operator==(const BlockClass& o) const { return kind == o.kind && (kind != kSolid || colour == o.colour); }
  };
  const std::uint8_t* now = pixels.data();
  const std::uint8_t* before = previous ? previous->data() : nullptr;
  auto corner = [&](std::uint32_t b) { return std::size_t((b / bw) * 4) * m.width + (b % bw) * 4; };
  auto at = [&](std::uint32_t b, int x, int y) { return now[corner(b) + std::size_t(y) * m.width + std::size_t(x)]; };
  // Each block's class, found once.
  std::vector<BlockClass> classes(blocks);
  for (std::uint32_t b = 0; b < blocks; ++b) {
    const std::size_t base = corner(b);
    bool same = before != nullptr, solid = true;
    const std::uint8_t first = now[base];
    for (int y = 0; y < 4; ++y) {
      const std::uint8_t* row = now + base + std::size_t(y) * m.width;
      if (row[0] != first || row[1] != first || row[2] != first || row[3] != first) solid = false;
      if (same && std::memcmp(row, before + base + std::size_t(y) * m.width, 4) != 0) same = false;
    }
    classes[b] = same ? BlockClass{kSkip, 0} : solid ? BlockClass{kSolid, first} : BlockClass{kFull, 0};
  }
  std::vector<Symbol> out;
  std::uint32_t b = 0;
  while (b < blocks) {
    const BlockClass c = classes[b];
    std::uint32_t end = b + 1;
    while (end < blocks && classes[end] == c) ++end;
    while (b < end) {
      int run = 63;
      while (kRuns[run] > int(end - b)) --run;
      const std::uint32_t kind = c.kind == kSkip ? kBlockSkip : c.kind == kSolid ? kBlockSolid : kBlockFull;
      out.push_back({false, kind | (std::uint32_t(run) << 2) | (c.kind == kSolid ? std::uint32_t(c.colour) << 8 : 0)});
      for (int i = 0; i < kRuns[run]; ++i, ++b) {
        if (c.kind != kFull) continue;
        for (int y = 0; y < 4; ++y) {
          out.push_back({true, std::uint32_t(at(b, 2, y)) | (std::uint32_t(at(b, 3, y)) << 8)});
          out.push_back({true, std::uint32_t(at(b, 0, y)) | (std::uint32_t(at(b, 1, y)) << 8)});
        }
      }
    }
  }
  return out;
}

// A palette chunk: its length in 4-byte units, then runs of kept entries (0x80 | n-1)
// and new entries (three 6-bit levels), padded to a multiple of 4 bytes.
std::vector<std::uint8_t> PaletteChunk(const SmkPalette& palette, const SmkPalette* previous) {
  std::vector<std::uint8_t> chunk{0};
  int i = 0;
  while (i < 256) {
    if (previous && palette[i] == (*previous)[i]) {
      int n = 1;
      while (i + n < 256 && n < 128 && palette[i + n] == (*previous)[i + n]) ++n;
      chunk.push_back(std::uint8_t(0x80 | (n - 1)));
      i += n;
    } else {
      for (int k = 0; k < 3; ++k) chunk.push_back(std::uint8_t(palette[i][k] & 0x3F));
      ++i;
    }
  }
  while (chunk.size() % 4) chunk.push_back(0);
  chunk[0] = std::uint8_t(chunk.size() / 4);
  return chunk;
}

}  // namespace

bool WriteSmk(const SmkMovie& m, std::vector<std::uint8_t>* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  if (m.frames.empty()) return fail("a video needs at least one frame");
  if (m.width == 0 || m.height == 0 || m.width % 4 || m.height % 4 || m.width > 4096 || m.height > 4096)
    return fail("width and height must be multiples of 4 in 4..4096");
  if (m.framesPerSecond < 1 || m.framesPerSecond > 1000) return fail("the frame rate must lie in 1..1000");
  if (!m.frames[0].palette) return fail("frame 0 must have a palette");
  for (const SmkFrame& f : m.frames) {
    if (f.pixels.size() != std::size_t(m.width) * m.height) return fail("a frame has the wrong number of pixels");
    if (m.soundRate == 0 && !f.sound.empty()) return fail("sound given to a video without a sound track");
    if (!f.sound.empty() && f.sound.size() < 4) return fail("a frame's sound must be 0 or at least 4 samples");
  }

  // The picture codes of every frame, then the trees over the values they use.
  std::vector<std::vector<Symbol>> symbols;
  std::set<std::uint32_t> typeValues, fullValues;
  for (std::size_t i = 0; i < m.frames.size(); ++i) {
    symbols.push_back(FrameSymbols(m, m.frames[i].pixels, i ? &m.frames[i - 1].pixels : nullptr));
    for (const Symbol& s : symbols.back()) (s.full ? fullValues : typeValues).insert(s.value);
  }
  BitWriter trees;
  trees.Put(false);  // no tree of two-colour patterns
  trees.Put(false);  // no tree of two-colour pairs
  BigTree full, type;
  if (fullValues.empty()) {
    trees.Put(false);
  } else {
    full = WriteBigTree(trees, fullValues);
  }
  type = WriteBigTree(trees, typeValues);

  // The frames.
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::uint8_t> types;
  std::uint32_t maxSound = 0;
  const SmkPalette* palette = nullptr;
  for (std::size_t i = 0; i < m.frames.size(); ++i) {
    const SmkFrame& f = m.frames[i];
    ByteWriter w;
    std::uint8_t frameType = 0;
    if (f.palette) {
      const auto chunk = PaletteChunk(*f.palette, palette);
      w.Bytes(chunk.data(), chunk.size());
      palette = &*f.palette;
      frameType |= 1;
    }
    if (!f.sound.empty()) {
      w.U32(std::uint32_t(4 + f.sound.size()));
      w.Bytes(f.sound.data(), f.sound.size());
      maxSound = std::max(maxSound, std::uint32_t(f.sound.size()));
      frameType |= 2;
    }
    BitWriter picture;
    for (const Symbol& s : symbols[i]) PutCode(picture, (s.full ? full : type).codes.at(s.value));
    if (picture.bytes().empty()) picture.Put(false);
    w.Bytes(picture.bytes().data(), picture.bytes().size());
    while (w.size() % 4) w.U8(0);
    frames.push_back(std::move(w.bytes()));
    types.push_back(frameType);
  }

  ByteWriter w;
  w.Text("SMK2");
  w.U32(m.width);
  w.U32(m.height);
  w.U32(std::uint32_t(m.frames.size()));
  w.I32(-std::int32_t(100000 / m.framesPerSecond));  // negative: the frame time in 10 us units
  w.U32(0);                                           // flags: no ring frame, no line doubling
  w.U32(m.soundRate ? maxSound : 0);
  for (int t = 1; t < 7; ++t) w.U32(0);
  w.U32(std::uint32_t(trees.bytes().size()));
  w.U32(0);  // unpacked sizes of the four trees: the two absent ones
  w.U32(0);
  w.U32(full.sizeField);
  w.U32(type.sizeField);
  w.U32(m.soundRate ? (m.soundRate & 0xFFFFFF) | kSoundTrackPresent : 0);
  for (int t = 1; t < 7; ++t) w.U32(0);
  w.U32(0);
  for (std::size_t i = 0; i < frames.size(); ++i) w.U32(std::uint32_t(frames[i].size()) | (i == 0 ? 1u : 0u));
  w.Bytes(types.data(), types.size());
  w.Bytes(trees.bytes().data(), trees.bytes().size());
  for (const auto& f : frames) w.Bytes(f.data(), f.size());
  *out = std::move(w.bytes());
  return true;
}

}  // namespace mkdata
