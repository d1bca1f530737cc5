/*
 * Builds and reads network messages in a byte block through one moving cursor, with single bits
 * packed into bytes of their own. Writing starts with NetBufferBegin, reading after
 * NetBufferReceived or NetBufferAttach. All access passes a range check, and the first overrun
 * sets a failure mark that turns later writes into nothing and later reads into zeros. Callers can
 * therefore run a whole series of calls and test once at the end. Starting, receiving, copying or
 * attaching a message clears the mark.
 */
#include "game/net/transport/net_buffer.h"

#include <cstring>
#include <new>

#include "common/bytes.h"
#include "game/core/console/console_print.h"

NetMessageBuffer g_SendBuffer;
NetMessageBuffer g_GameBuffer;

NetMessageBuffer::~NetMessageBuffer() { NetBufferFree(this); }

Result NetMessageBuffersInit() {
  // If the second allocation fails, the first is released too, so the pair exists together or not
  // at all.
  if (NetBufferInit(&g_SendBuffer, kSendBufferCapacity) != kResultOk ||
      NetBufferInit(&g_GameBuffer, kGameBufferCapacity) != kResultOk) {
    NetMessageBuffersFree();
    return kResultOutOfMemory;
  }
  return kResultOk;
}

void NetMessageBuffersFree() {
  NetBufferFree(&g_GameBuffer);
  NetBufferFree(&g_SendBuffer);
}

namespace {

// With no open byte, the next bit takes a fresh one at the cursor.
void CloseBitByte(NetMessageBuffer* buffer) {
  buffer->bitByte = nullptr;
  buffer->bitMask = 0;
}

// `failed` stops further access; `failureReported` limits the console line to one per message.
void ResetMarks(NetMessageBuffer* buffer) {
  buffer->failed = 0;
  buffer->failureReported = 0;
}

// Bit number of a single-bit mask: 0x01 -> 0 ... 0x80 -> 7.
std::uint8_t BitNumber(std::uint8_t mask) {
  std::uint8_t n = 0;
  while (mask > 1) {
    mask >>= 1;
    ++n;
  }
  return n;
}

// A cursor may stand at the end, where everything is used up, but a bit byte has to be a real byte
// of the block.
bool InsideData(const NetMessageBuffer* buffer, const std::uint8_t* p, bool endAllowed) {
  return p >= buffer->begin && (p < buffer->end || (endAllowed && p == buffer->end));
}

}  // namespace

// Releases any earlier block first, so the buffer must already be constructed. Capacity 0 succeeds
// without memory, and any later write of a byte then fails.
Result NetBufferInit(NetMessageBuffer* buffer, std::uint32_t capacity) {
  NetBufferFree(buffer);
  buffer->link.owner = buffer;
  std::uint8_t* data = capacity ? new (std::nothrow) std::uint8_t[capacity]() : nullptr;
  if (capacity && !data) return kResultOutOfMemory;
  buffer->begin = buffer->cursor = data;
  buffer->end = data ? data + capacity : nullptr;
  buffer->ownsData = data ? 1 : 0;
  buffer->size = capacity;
  return kResultOk;
}

// Borrows the caller's memory: it is not freed here and has to outlive its use. A block the buffer
// owned before is deleted.
void NetBufferAttach(NetMessageBuffer* buffer, std::uint8_t* data, std::uint32_t length) {
  if (buffer->ownsData & 1) delete[] buffer->begin;
  buffer->ownsData = 0;
  buffer->link.owner = buffer;
  if (!data) length = 0;
  buffer->begin = buffer->cursor = data;
  buffer->end = data ? data + length : nullptr;
  buffer->size = length;
  CloseBitByte(buffer);
  buffer->bitPosition = 0;
  ResetMarks(buffer);
}

// Clears the pointers and the ownership mark, so calling it again, as the destructor may, does not
// delete the block twice.
void NetBufferFree(NetMessageBuffer* buffer) {
  if (buffer->ownsData & 1) delete[] buffer->begin;
  buffer->begin = buffer->end = buffer->cursor = nullptr;
  buffer->ownsData = 0;
  buffer->size = 0;
  CloseBitByte(buffer);
  buffer->bitPosition = 0;
  ResetMarks(buffer);
  ListNodeUnlink(&buffer->link);
}

// Leaves `size` alone; while writing, the message length is the distance from begin to cursor.
void NetBufferBegin(NetMessageBuffer* buffer, std::uint8_t type) {
  buffer->cursor = buffer->begin;
  CloseBitByte(buffer);
  ResetMarks(buffer);
  NetWriteU8(buffer, type);
}

// Copies everything or, if the destination is too small, nothing and marks it failed. `count` is
// cut to the source's capacity and the new size to the source's size: capacity 64, size 40 and
// count 100 copy 64 bytes and give size 40.
void NetBufferCopy(NetMessageBuffer* buffer, const NetMessageBuffer* source, std::uint32_t count) {
  const std::uint32_t sourceCapacity = NetBufferCapacity(source);
  const std::uint32_t n = count < sourceCapacity ? count : sourceCapacity;
  buffer->cursor = buffer->begin;
  CloseBitByte(buffer);
  ResetMarks(buffer);
  buffer->sender = source->sender;
  buffer->receiver = source->receiver;
  if (n > NetBufferCapacity(buffer)) {
    buffer->size = 0;
    buffer->failed = 1;
    return;
  }
  if (n) std::memmove(buffer->begin, source->begin, n);
  buffer->size = source->size < n ? source->size : n;
}

// For bytes already placed in the block. A length above the capacity is cut and marks the message
// failed, so its reads return zeros.
void NetBufferReceived(NetMessageBuffer* buffer, std::uint32_t length, std::uint32_t sender,
                       std::uint32_t receiver) {
  buffer->cursor = buffer->begin;
  CloseBitByte(buffer);
  ResetMarks(buffer);
  buffer->sender = sender;
  buffer->receiver = receiver;
  const std::uint32_t capacity = NetBufferCapacity(buffer);
  if (length > capacity) {
    length = capacity;
    buffer->failed = 1;
  }
  buffer->size = length;
}

void NetBufferSaveCursor(NetMessageBuffer* buffer, NetCursorState* state) {
  state->cursor = buffer->cursor;
  state->bitByte = buffer->bitByte;
  // The mask is kept as a bit number: 0x20 is saved as 5, and restoring turns 5 back into 0x20.
  if (buffer->bitByte) buffer->bitPosition = BitNumber(buffer->bitMask);
  state->bitPosition = buffer->bitPosition;
}

void NetBufferRestoreCursor(NetMessageBuffer* buffer, const NetCursorState& state) {
  if (buffer->failed) return;
  // The saved state may come from other contents, so it is checked before use. An open bit byte
  // has to lie before the cursor, since it was taken from there. A bad state fails the buffer and
  // moves nothing.
  if (!InsideData(buffer, state.cursor, true) || (state.bitByte && !InsideData(buffer, state.bitByte, false)) ||
      (state.bitByte && state.bitByte >= state.cursor) || state.bitPosition > 7) {
    buffer->failed = 1;
    return;
  }
  buffer->cursor = state.cursor;
  buffer->bitByte = state.bitByte;
  if (state.bitByte) {
    buffer->bitPosition = state.bitPosition;
    buffer->bitMask = std::uint8_t(1u << state.bitPosition);
  } else {
    buffer->bitMask = 0;
  }
}

bool NetBufferReadyToSend(NetMessageBuffer* buffer) {
  if (!buffer->failed) return true;
  if (!buffer->failureReported) {
    buffer->failureReported = 1;
    ConsolePrintf("ERROR: Net: message 0x%02x too long", unsigned(NetBufferType(buffer)));
  }
  return false;
}

// Reserves `count` bytes or none, so a value is not written in part. An open bit byte stays open:
// a bit packed after whole bytes still goes into the earlier byte, and reading follows the same
// rule.
std::uint8_t* NetBufferWriteAt(NetMessageBuffer* buffer, std::uint32_t count) {
  if (buffer->failed) return nullptr;
  // Compares the room left with `count`; adding `count` to the cursor first could overflow the
  // pointer.
  if (!InsideData(buffer, buffer->cursor, true) || std::size_t(buffer->end - buffer->cursor) < count) {
    buffer->failed = 1;
    return nullptr;
  }
  std::uint8_t* at = buffer->cursor;
  buffer->cursor += count;
  return at;
}

// Like NetBufferWriteAt, but bounded by the read limit instead of the end of the block.
const std::uint8_t* NetBufferReadAt(NetMessageBuffer* buffer, std::uint32_t count) {
  if (buffer->failed) return nullptr;
  const std::uint8_t* limit = NetBufferReadLimit(buffer);
  if (buffer->cursor < buffer->begin || buffer->cursor > limit || std::size_t(limit - buffer->cursor) < count) {
    buffer->failed = 1;
    return nullptr;
  }
  const std::uint8_t* at = buffer->cursor;
  buffer->cursor += count;
  return at;
}

void NetWriteU8(NetMessageBuffer* buffer, std::uint8_t value) {
  if (std::uint8_t* p = NetBufferWriteAt(buffer, 1)) *p = value;
}
void NetWriteU16(NetMessageBuffer* buffer, std::uint16_t value) {
  if (std::uint8_t* p = NetBufferWriteAt(buffer, 2)) StoreU16(p, value);
}
// The top 8 bits are dropped: 0x12345678 is sent as 0x345678.
void NetWriteU24(NetMessageBuffer* buffer, std::uint32_t value) {
  if (std::uint8_t* p = NetBufferWriteAt(buffer, 3)) {
    StoreU16(p, std::uint16_t(value));
    p[2] = std::uint8_t(value >> 16);
  }
}
void NetWriteU32(NetMessageBuffer* buffer, std::uint32_t value) {
  if (std::uint8_t* p = NetBufferWriteAt(buffer, 4)) StoreU32(p, value);
}
void NetWriteF32(NetMessageBuffer* buffer, float value) {
  std::uint32_t bits;
  // Sends the float's bit pattern unchanged; memcpy avoids reading it through a pointer of another
  // type.
  std::memcpy(&bits, &value, 4);
  NetWriteU32(buffer, bits);
}
void NetWriteBytes(NetMessageBuffer* buffer, const void* data, std::uint32_t count) {
  if (std::uint8_t* p = NetBufferWriteAt(buffer, count)) {
    if (count) std::memcpy(p, data, count);
  }
}
void PackString(NetMessageBuffer* buffer, const char* text) {
  if (!text) text = "";
  const std::size_t length = std::strlen(text);
  // Adding the ending zero to a longer text would wrap the 32-bit count.
  if (length >= 0xFFFFFFFFu) {
    buffer->failed = 1;
    return;
  }
  NetWriteBytes(buffer, text, std::uint32_t(length + 1));
}

std::uint8_t NetReadU8(NetMessageBuffer* buffer) {
  const std::uint8_t* p = NetBufferReadAt(buffer, 1);
  return p ? *p : 0;
}
std::uint16_t NetReadU16(NetMessageBuffer* buffer) {
  const std::uint8_t* p = NetBufferReadAt(buffer, 2);
  return p ? LoadU16(p) : 0;
}
std::uint32_t NetReadU24(NetMessageBuffer* buffer) {
  const std::uint8_t* p = NetBufferReadAt(buffer, 3);
  return p ? std::uint32_t(LoadU16(p)) | (std::uint32_t(p[2]) << 16) : 0;
}
std::uint32_t NetReadU32(NetMessageBuffer* buffer) {
  const std::uint8_t* p = NetBufferReadAt(buffer, 4);
  return p ? LoadU32(p) : 0;
}
float NetReadF32(NetMessageBuffer* buffer) {
  const std::uint32_t bits = NetReadU32(buffer);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}
void NetReadBytes(NetMessageBuffer* buffer, void* out, std::uint32_t count) {
  const std::uint8_t* p = NetBufferReadAt(buffer, count);
  if (!count) return;
  // A failed read fills the output with zeros, so the caller does not see uninitialised bytes.
  if (p)
    std::memcpy(out, p, count);
  else
    std::memset(out, 0, count);
}
// The text stays inside the buffer: the pointer holds only until the block is overwritten or
// released. A missing zero before the read limit is a failure.
const char* UnpackString(NetMessageBuffer* buffer) {
  if (buffer->failed) return "";
  const std::uint8_t* limit = NetBufferReadLimit(buffer);
  if (buffer->cursor < buffer->begin || buffer->cursor >= limit) {
    buffer->failed = 1;
    return "";
  }
  const void* zero = std::memchr(buffer->cursor, 0, std::size_t(limit - buffer->cursor));
  if (!zero) {
    buffer->failed = 1;
    return "";
  }
  const char* text = reinterpret_cast<const char*>(buffer->cursor);
  buffer->cursor = static_cast<std::uint8_t*>(const_cast<void*>(zero)) + 1;
  return text;
}

// Fills each byte from the top: the bits 1, 0, 1 give 0xA0. A new byte is set to zero first
// because the block may still hold an older message and bits are only ORed in.
void PackBit(NetMessageBuffer* buffer, std::uint32_t bit) {
  if (buffer->failed) return;
  if (!buffer->bitByte) {
    std::uint8_t* p = NetBufferWriteAt(buffer, 1);
    if (!p) return;
    *p = 0;
    buffer->bitByte = p;
    buffer->bitMask = 0x80;
  }
  if (bit) *buffer->bitByte |= buffer->bitMask;
  buffer->bitMask >>= 1;
  // After the eighth bit the mask is 0, and the next bit opens a new byte.
  if (!buffer->bitMask) buffer->bitByte = nullptr;
}

std::uint32_t UnpackBit(NetMessageBuffer* buffer) {
  if (buffer->failed) return 0;
  if (!buffer->bitByte) {
    const std::uint8_t* p = NetBufferReadAt(buffer, 1);
    if (!p) return 0;
    // The cast only lets reading share the field with PackBit; the byte is not changed.
    buffer->bitByte = const_cast<std::uint8_t*>(p);
    buffer->bitMask = 0x80;
  }
  const std::uint32_t bit = (*buffer->bitByte & buffer->bitMask) ? 1 : 0;
  buffer->bitMask >>= 1;
  if (!buffer->bitMask) buffer->bitByte = nullptr;
  return bit;
}

// The lowest bit of `value` goes first. Value 6 with count 3 packs 0, 1, 1, which is 0x60 in a
// fresh byte; a count above 8 adds zeros.
void PackBits(NetMessageBuffer* buffer, std::uint8_t value, std::uint8_t count) {
  // All or nothing: a run of bits that does not fit leaves the buffer as it was.
  std::uint8_t* startCursor = buffer->cursor;
  std::uint8_t* startBitByte = buffer->bitByte;
  const std::uint8_t startMask = buffer->bitMask;
  // Bits may already have gone into a byte that was open before the call, so its contents are
  // saved along with the position.
  const std::uint8_t startBits = startBitByte ? *startBitByte : 0;
  std::uint32_t v = value;
  for (std::uint32_t i = 0; i < count && !buffer->failed; ++i) {
    PackBit(buffer, v & 1);
    v >>= 1;
  }
  // Position and byte go back, but the failure mark stays, so the message still counts as too
  // long.
  if (buffer->failed && count) {
    buffer->cursor = startCursor;
    buffer->bitByte = startBitByte;
    buffer->bitMask = startMask;
    if (startBitByte) *startBitByte = startBits;
  }
}

// Puts the first bit read into bit 0, matching PackBits: 0, 1, 1 gives 6. On failure it returns 0
// with the position restored and the mark left set.
std::uint32_t UnpackBits(NetMessageBuffer* buffer, std::uint8_t count) {
  std::uint8_t* startCursor = buffer->cursor;
  std::uint8_t* startBitByte = buffer->bitByte;
  const std::uint8_t startMask = buffer->bitMask;
  std::uint32_t result = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Bits past the 32nd are read but dropped, since a shift by 32 or more is undefined.
    if (UnpackBit(buffer) && i < 32) result |= 1u << i;
  }
  if (buffer->failed) {
    buffer->cursor = startCursor;
    buffer->bitByte = startBitByte;
    buffer->bitMask = startMask;
    return 0;
  }
  return result;
}
