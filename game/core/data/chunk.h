// Chunk blocks: the container of map files. A block is a run of chunks, each
// {u32 id, u32 size including these 8 bytes, data}, closed by a zero id and the
// CRC-32 (no final inversion) of every byte from the block's start through that zero.
#pragma once

#include <cstddef>
#include <cstdint>

struct ChunkBlock {
  const std::uint8_t* data = nullptr;  // the block, null when none
  std::uint32_t checksum = 0;          // the checksum word read from the block
  std::size_t size = 0;                // bytes of the block as opened
  bool valid = false;                  // set by a successful ChunkBlockOpen
};

// The id of a tag of up to four characters, shorter tags padded with zeros
// ("MAP" is 0x0050414D).
constexpr std::uint32_t ChunkId(const char* tag) {
  std::uint32_t id = 0;
  for (int i = 0; i < 4 && tag[i]; ++i) id |= std::uint32_t(std::uint8_t(tag[i])) << (8 * i);
  return id;
}

void ChunkBlockInit(ChunkBlock* reader);

// What ChunkBlockCheck found.
enum ChunkBlockStatus : int {
  kChunkBlockOk = 0,
  kChunkBlockDamaged = 1,      // a chunk, the end tag or the checksum word lies outside the block
  kChunkBlockBadChecksum = 2,  // well formed, but the checksum does not match
};

// Opens the block as ChunkBlockOpen does, printing nothing: the status, and for a
// damaged block the reason in `why` (`whySize` bytes, may be 0).
int ChunkBlockCheck(ChunkBlock* reader, const void* block, std::size_t size, char* why, std::size_t whySize);

// 1 when the block of `size` bytes is well formed (every chunk inside it, the end tag
// and the checksum word there) and its checksum matches, else 0 with an "ERROR: "
// line saying why. A block of unknown size (0) cannot be walked safely and is refused.
int ChunkBlockOpen(ChunkBlock* reader, const void* block, std::size_t size);

// The header of the first chunk with this id (id, size, then its data), or null.
const std::uint8_t* ChunkFind(const ChunkBlock* reader, std::uint32_t id);
