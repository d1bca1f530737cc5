/*
 * Validates a block of tagged chunks once, then looks chunks up by id. Opening walks the chunks to
 * the zero end tag and compares the checksum behind it; only success sets the valid flag, without
 * which lookups return null. The reader keeps the caller's pointer, so the block must outlive it.
 */
#include "game/core/chunk.h"

#include "common/bytes.h"
#include "game/core/console_print.h"
#include "game/core/crc.h"

void ChunkBlockInit(ChunkBlock* reader) { *reader = ChunkBlock{}; }

int ChunkBlockOpen(ChunkBlock* reader, const void* block, std::size_t size) {
  ChunkBlockInit(reader);
  reader->data = static_cast<const std::uint8_t*>(block);
  reader->size = size;
  if (!block) return 0;
  if (size == 0) {
    ConsolePrintf("ERROR: chunk block of unknown size refused\n");
    return 0;
  }
  const std::uint8_t* base = reader->data;
  std::size_t at = 0;
  // Walk the chunks; each header and each chunk must lie inside the block.
  while (InRange(size, at, 4) && LoadU32(base + at) != 0) {
    if (!InRange(size, at, 8)) {
      ConsolePrintf("ERROR: chunk block: chunk header at %zu runs past the end (%zu bytes)\n", at, size);
      return 0;
    }
    const std::uint32_t chunkSize = LoadU32(base + at + 4);
    // The size counts the 8-byte header too; a size of 0 would keep the walk on the same chunk
    // forever.
    if (chunkSize < 8) {
      ConsolePrintf("ERROR: chunk block: chunk at %zu has a bad size %u\n", at, unsigned(chunkSize));
      return 0;
    }
    if (!InRange(size, at, chunkSize)) {
      ConsolePrintf("ERROR: chunk block: chunk at %zu of %u bytes runs past the end (%zu bytes)\n", at,
                    unsigned(chunkSize), size);
      return 0;
    }
    at += chunkSize;
  }
  // The walk also stops when fewer than 4 bytes remain, so the end tag is not certain yet.
  if (!InRange(size, at, 8)) {
    ConsolePrintf("ERROR: chunk block: no end tag and checksum within %zu bytes\n", size);
    return 0;
  }
  reader->checksum = LoadU32(base + at + 4);
  // The sum includes the end tag: after a single 12-byte chunk it covers 16 bytes, and the
  // checksum sits at 16.
  const std::uint32_t crc = Crc32(base, std::uint32_t(at + 4));
  if (crc != reader->checksum) {
    ConsolePrintf("ERROR: chunk block: checksum %08X does not match %08X\n", unsigned(crc),
                  unsigned(reader->checksum));
    return 0;
  }
  reader->valid = true;
  return 1;
}

// Returns the chunk's header, not its payload; among duplicate ids the first wins.
const std::uint8_t* ChunkFind(const ChunkBlock* reader, std::uint32_t id) {
  if (!reader->data || !reader->valid || id == 0) return nullptr;
  std::size_t at = 0;
  // The block was walked when it was opened: every header below lies inside it.
  while (InRange(reader->size, at, 8)) {
    const std::uint32_t chunkId = LoadU32(reader->data + at);
    const std::uint32_t chunkSize = LoadU32(reader->data + at + 4);
    if (chunkId == 0 || chunkSize == 0) return nullptr;
    if (chunkId == id) return reader->data + at;
    at += chunkSize;
  }
  return nullptr;
}
