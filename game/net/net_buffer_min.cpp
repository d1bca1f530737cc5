/*
 * Sets up and releases message buffers and reads plain fields from them. Each reader has ReaderAt
 * build a temporary ByteReader at the cursor, takes one value and passes both to Finish, which
 * stores the new cursor or sets the failed flag. That flag outlasts the call, so later reads fail
 * too until NetBufferInit or NetBufferAttach clears it.
 */
#include "game/net/net_buffer_min.h"

#include <algorithm>
#include <cstdlib>

#include "common/bytes.h"

Result NetBufferInit(NetMessageBuffer* buffer, std::uint32_t capacity) {
  // calloc may answer null for zero bytes, which would pass for out of memory, so at least one is
  // requested.
  auto* data = static_cast<std::uint8_t*>(std::calloc(capacity ? capacity : 1, 1));
  if (!data) return kResultOutOfMemory;
  buffer->begin = buffer->cursor = data;
  buffer->end = data + capacity;
  buffer->bitByte = nullptr;
  buffer->bitMask = 0;
  buffer->ownsData = 1;
  buffer->size = 0;
  buffer->failed = 0;
  ListNodeUnlink(&buffer->link);
  return kResultOk;
}

// Frees nothing, so owned data has to go through NetBufferFree first; a queued buffer stays
// queued.
void NetBufferAttach(NetMessageBuffer* buffer, std::uint8_t* data, std::uint32_t length) {
  buffer->begin = buffer->cursor = data;
  buffer->end = data + length;
  buffer->size = length;
  buffer->ownsData = 0;
  buffer->bitByte = nullptr;
  buffer->bitMask = 0;
  buffer->failed = 0;
}

void NetBufferFree(NetMessageBuffer* buffer) {
  if (buffer->ownsData & 1) std::free(buffer->begin);
  buffer->begin = buffer->end = buffer->cursor = nullptr;
  // Cleared so that a second call frees nothing.
  buffer->ownsData = 0;
  buffer->size = 0;
  ListNodeUnlink(&buffer->link);
}

namespace {

// A reader over the buffer's readable bytes (its message length, never more than its
// capacity), positioned at its cursor; a failed reader when the buffer failed before
// or the cursor stands outside them.
ByteReader ReaderAt(NetMessageBuffer* buffer) {
  const std::size_t capacity = std::size_t(buffer->end - buffer->begin);
  ByteReader reader(buffer->begin, buffer->begin ? std::min<std::size_t>(buffer->size, capacity) : 0);
  const std::uintptr_t at = std::uintptr_t(buffer->cursor) - std::uintptr_t(buffer->begin);
  // The cursor is compared before Seek because one before begin would wrap to a huge offset. No
  // buffer can meet this Need, so the reader fails.
  if (buffer->failed || buffer->cursor < buffer->begin || !reader.Seek(at)) reader.Need(~std::size_t(0));
  return reader;
}

// Moves the cursor past what the reader took, or fails the buffer.
template <class T>
T Finish(NetMessageBuffer* buffer, ByteReader& reader, T value) {
  // With size 6 and the cursor at 4, a u32 lacks two bytes: the answer is 0, the cursor stays at
  // 4, and a following u8 fails too.
  if (!reader.ok()) {
    buffer->failed = 1;
    return T(0);
  }
  buffer->cursor = buffer->begin + reader.position();
  return value;
}

}  // namespace

std::uint8_t NetReadU8(NetMessageBuffer* buffer) {
  ByteReader r = ReaderAt(buffer);
  const std::uint8_t v = r.U8();
  return Finish(buffer, r, v);
}

std::uint16_t NetReadU16(NetMessageBuffer* buffer) {
  ByteReader r = ReaderAt(buffer);
  const std::uint16_t v = r.U16();
  return Finish(buffer, r, v);
}

std::uint32_t NetReadU32(NetMessageBuffer* buffer) {
  ByteReader r = ReaderAt(buffer);
  const std::uint32_t v = r.U32();
  return Finish(buffer, r, v);
}

float NetReadF32(NetMessageBuffer* buffer) {
  ByteReader r = ReaderAt(buffer);
  const float v = r.F32();
  return Finish(buffer, r, v);
}
