// Chunk-block reader over arbitrary bytes: opening must never read past the block,
// and every chunk it then finds must lie inside it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/bytes.h"
#include "game/core/data/chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A private copy of exactly `size` bytes, so that any over-read is caught.
  std::vector<std::uint8_t> block(data, data + size);
  ChunkBlock reader;
  ChunkBlockInit(&reader);
  if (!ChunkBlockOpen(&reader, block.data(), block.size())) return 0;
  for (std::size_t at = 0; InRange(block.size(), at, 8) && LoadU32(block.data() + at) != 0;) {
    const std::uint32_t id = LoadU32(block.data() + at);
    const std::uint8_t* found = ChunkFind(&reader, id);
    if (!found) __builtin_trap();
    const std::size_t offset = std::size_t(found - block.data());
    if (!InRange(block.size(), offset, LoadU32(found + 4))) __builtin_trap();
    at += LoadU32(block.data() + at + 4);
  }
  ChunkFind(&reader, 0x12345678);
  return 0;
}
