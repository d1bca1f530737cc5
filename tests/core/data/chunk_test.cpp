/*
 * Tests the reader of checksummed chunk blocks on blocks built in memory. MakeBlock writes tag,
 * size and payload for each chunk, then a zero tag and a checksum; the tests open the result, look
 * chunks up by id and compare the returned pointers with offsets into the buffer. Damaged variants
 * are mostly cut or patched copies of one good block, and opening them has to fail.
 */
#include "game/core/data/chunk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/bytes.h"
#include "game/core/data/crc.h"

namespace {

struct Chunk {
  const char* tag;
  std::string data;
};

// A well-formed block: the chunks, the zero end tag and the checksum.
std::vector<std::uint8_t> MakeBlock(const std::vector<Chunk>& chunks) {
  ByteWriter w;
  for (const auto& c : chunks) {
    w.U32(ChunkId(c.tag));
    // The size counts the 8-byte header as well: a 20-byte payload is stored as 28, which is also
    // the distance to the next tag.
    w.U32(std::uint32_t(8 + c.data.size()));
    w.Text(c.data);
  }
  w.U32(0);
  // Computed before the word is appended, so the checksum covers the zero tag but not itself.
  w.U32(Crc32(w.bytes().data(), std::uint32_t(w.size())));
  return w.bytes();
}

int Open(ChunkBlock& r, const std::vector<std::uint8_t>& b) { return ChunkBlockOpen(&r, b.data(), b.size()); }

TEST(ChunkId, PadsShortTags) {
  EXPECT_EQ(ChunkId("MAP"), 0x0050414Du);
  EXPECT_EQ(ChunkId("ALT0"), 0x30544C41u);
}

TEST(ChunkBlock, TerminatorOnlyIsWellFormed) {
  auto block = MakeBlock({});
  ASSERT_EQ(block.size(), 8u);
  EXPECT_EQ(LoadU32(block.data() + 4), ~0x2144DF1Cu) << "the checksum covers 4 zero bytes";
  ChunkBlock r;
  EXPECT_EQ(Open(r, block), 1);
  EXPECT_EQ(r.checksum, LoadU32(block.data() + 4));
  EXPECT_EQ(ChunkFind(&r, ChunkId("MAP")), nullptr);
}

TEST(ChunkBlock, FindsChunks) {
  auto block = MakeBlock({{"MAP", std::string(20, 'm')}, {"ALT0", "abcd"}, {"MAP", "second"}});
  ChunkBlock r;
  ASSERT_EQ(Open(r, block), 1);
  EXPECT_EQ(ChunkFind(&r, ChunkId("MAP")), block.data()) << "the first chunk is the block start";
  const std::uint8_t* alt = ChunkFind(&r, ChunkId("ALT0"));
  ASSERT_EQ(alt, block.data() + 28);
  EXPECT_EQ(LoadU32(alt + 4), 12u);
  EXPECT_EQ(ChunkFind(&r, ChunkId("TILE")), nullptr);
  EXPECT_EQ(ChunkFind(&r, 0), nullptr);
}

TEST(ChunkBlock, EveryChangedByteBeforeTheTerminatorIsCaught) {
  const auto good = MakeBlock({{"MAP", "0123456789"}, {"LGHT", "xyz"}});
  const std::size_t checked = good.size() - 4;  // through the terminator
  for (std::size_t i = 0; i < checked; ++i) {
    auto bad = good;
    bad[i] ^= 0x01;
    ChunkBlock r;
    EXPECT_EQ(Open(r, bad), 0) << "byte " << i;
    EXPECT_EQ(ChunkFind(&r, ChunkId("MAP")), nullptr) << "a refused block finds nothing";
  }
  auto trailing = good;
  trailing.push_back(0xAA);  // bytes behind the checksum are not part of the block
  ChunkBlock r;
  EXPECT_EQ(Open(r, trailing), 1);
  trailing.back() ^= 0xFF;
  EXPECT_EQ(Open(r, trailing), 1);
}

struct Damage {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

class DamagedBlocks : public ::testing::TestWithParam<Damage> {};

// Each damaged block sits in a buffer of exactly its size, so that the sanitizer
// catches any read past it.
TEST_P(DamagedBlocks, AreRefusedWithoutReadingPastTheEnd) {
  const auto& d = GetParam();
  // Shrinking with resize may keep the old capacity, so a cut vector could still own the removed
  // bytes; the copy gets storage of its own.
  std::vector<std::uint8_t> exact(d.bytes);
  ChunkBlock r;
  EXPECT_EQ(ChunkBlockOpen(&r, exact.empty() ? nullptr : exact.data(), exact.size()), 0) << d.what;
}

// Takes its own copy, so kGood stays whole. n must not exceed the size, or the unsigned
// subtraction wraps.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> b, std::size_t n) {
  b.resize(b.size() - n);
  return b;
}

// Overwrites the 4-byte word at offset at; that word has to lie inside the block.
std::vector<std::uint8_t> WithSize(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t size) {
  StoreU32(b.data() + at, size);
  return b;
}

// 34 bytes: MAP at 0 (8 + 8), TILE at 16 (8 + 2), the zero tag at 26 and the checksum at 30. The
// cuts and the patched size words at 4 and 20 depend on this layout.
const auto kGood = MakeBlock({{"MAP", "payload!"}, {"TILE", "tt"}});

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedBlocks,
    ::testing::Values(Damage{"empty", {}}, Damage{"three bytes", {1, 2, 3}},
                      Damage{"no checksum", Cut(kGood, 4)}, Damage{"no end tag", Cut(kGood, 8)},
                      Damage{"half a header", Cut(kGood, 22)},
                      Damage{"chunk runs past the end", WithSize(kGood, 4, 0x7FFFFFF0)},
                      Damage{"chunk size 0", WithSize(kGood, 4, 0)},
                      Damage{"chunk size below its header", WithSize(kGood, 4, 3)},
                      Damage{"second chunk runs past", WithSize(kGood, 20, 1000)},
                      Damage{"size word cut", {'M', 'A', 'P', 0, 9, 0}}),
    [](const auto& info) { return "d" + std::to_string(info.index); });

TEST(ChunkBlock, NullOrUnknownSizeIsRefused) {
  auto block = MakeBlock({});
  ChunkBlock r;
  EXPECT_EQ(ChunkBlockOpen(&r, nullptr, 8), 0);
  EXPECT_EQ(ChunkBlockOpen(&r, block.data(), 0), 0);
  ChunkBlockInit(&r);
  EXPECT_EQ(r.data, nullptr);
  EXPECT_EQ(r.checksum, 0u);
}

}  // namespace
