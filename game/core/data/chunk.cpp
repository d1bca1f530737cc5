/*
 * Checks and searches a block of tagged chunks in place, without copying it. ChunkBlockCheck walks
 * the chunk sizes, compares the checksum and only then sets valid, which ChunkFind demands before
 * it follows the same sizes. The block must therefore stay allocated and unchanged as long as the
 * reader is used.
 */
#include "game/core/data/chunk.h"

#include <cstdio>

#include "common/bytes.h"
#include "game/core/console/console_print.h"
#include "game/core/data/crc.h"

void ChunkBlockInit(ChunkBlock* reader) { *reader = ChunkBlock{}; }

int ChunkBlockCheck(ChunkBlock* reader, const void* block, std::size_t size, char* why, std::size_t whySize) {
  // Resetting first means that a failed check leaves valid false, even on a reader that had a good
  // block before.
  ChunkBlockInit(reader);
  reader->data = static_cast<const std::uint8_t*>(block);
  reader->size = size;
  auto damaged = [&](const char* text) {
    if (why && whySize) std::snprintf(why, whySize, "%s", text);
    return int(kChunkBlockDamaged);
  };
  char text[160];
  if (!block) return damaged("no chunk block");
  if (size == 0) return damaged("chunk block of unknown size refused");
  const std::uint8_t* base = reader->data;
  std::size_t at = 0;
  // Walk the chunks; each header and each chunk must lie inside the block.
  while (InRange(size, at, 4) && LoadU32(base + at) != 0) {
    if (!InRange(size, at, 8)) {
      std::snprintf(text, sizeof text, "chunk block: chunk header at %zu runs past the end (%zu bytes)", at, size);
      return damaged(text);
    }
    const std::uint32_t chunkSize = LoadU32(base + at + 4);
    // The size counts the 8 header bytes, so a smaller one is impossible; a size of 0 would keep
    // the walk on the same chunk forever.
    if (chunkSize < 8) {
      std::snprintf(text, sizeof text, "chunk block: chunk at %zu has a bad size %u", at, unsigned(chunkSize));
      return damaged(text);
    }
    if (!InRange(size, at, chunkSize)) {
      std::snprintf(text, sizeof text, "chunk block: chunk at %zu of %u bytes runs past the end (%zu bytes)", at,
                    unsigned(chunkSize), size);
      return damaged(text);
    }
    at += chunkSize;
  }
  if (!InRange(size, at, 8)) {
    std::snprintf(text, sizeof text, "chunk block: no end tag and checksum within %zu bytes", size);
    return damaged(text);
  }
  reader->checksum = LoadU32(base + at + 4);
  // Here at stands on the zero id, which the checksum includes. With a single chunk of 12 bytes,
  // at is 12, the CRC covers 16 bytes and the checksum word is read at 16.
  const std::uint32_t crc = Crc32(base, std::uint32_t(at + 4));
  if (crc != reader->checksum) {
    if (why && whySize)
      std::snprintf(why, whySize, "chunk block: checksum %08X does not match %08X", unsigned(crc),
                    unsigned(reader->checksum));
    return kChunkBlockBadChecksum;
  }
  reader->valid = true;
  return kChunkBlockOk;
}

int ChunkBlockOpen(ChunkBlock* reader, const void* block, std::size_t size) {
  char why[160] = {};
  const int status = ChunkBlockCheck(reader, block, size, why, sizeof why);
  if (status == kChunkBlockOk) return 1;
  // A null block fails without a message.
  if (block) ConsolePrintf("ERROR: %s\n", why);
  return 0;
}

const std::uint8_t* ChunkFind(const ChunkBlock* reader, std::uint32_t id) {
  // Id 0 is the end tag, so it cannot be searched for.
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
